/*
 * Keeps one list of named connections to queries for the whole process. Create_Rep_Connection adds
 * an entry and returns a serial number, lookups go by name, and a TRep_Connection_Scope remembers
 * the serials it made and frees just those. The queries stay owned by others: an entry holds a
 * guarded pointer that turns null when its query is destroyed.
 */
#include "reports/runs/rep_connections.h"

#include "reports/runs/report_runs.h"

#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct TRep_Connection {
    qint64 Serial = 0;
    QString Name;
    QPointer<TDRXQVQuery> Query;
};

struct TRegistry {
    std::vector<std::unique_ptr<TRep_Connection>> Items;
    qint64 Next_Serial = 1;
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

}  // namespace

QString Rep_Connection_Name(int n)
{
    return Rep_Connection_Prefix + QString::number(n);
}

qint64 Create_Rep_Connection(const QString& name, TDRXQVQuery* query)
{
    TRegistry& r = Registry();
    // Checked first, so a refused name leaves the registry unchanged.
    for (const auto& c : r.Items)
        if (c->Name.compare(name, Qt::CaseInsensitive) == 0)
            throw EDrxError(u"A component named "_s + name + u" already exists"_s);
    auto c = std::make_unique<TRep_Connection>();
    // Serials are not reused, so freeing an old one cannot hit a later connection of the same
    // name.
    c->Serial = r.Next_Serial++;
    c->Name = name;
    c->Query = query;
    const qint64 serial = c->Serial;
    r.Items.push_back(std::move(c));
    return serial;
}

void Free_Rep_Connection(qint64 serial)
{
    auto& items = Registry().Items;
    std::erase_if(items, [serial](const auto& c) { return c->Serial == serial; });
}

void Free_Rep_Connections()
{
    auto& items = Registry().Items;
    // From the back, so that an erase moves only entries already looked at. name refers into the
    // erased entry, so the inner loop must stop at once.
    for (qsizetype i = static_cast<qsizetype>(items.size()) - 1; i >= 0; --i) {
        const QString& name = items[i]->Name;
        for (int n = 1; n <= 3; ++n) {
            if (name.compare(Rep_Connection_Name(n), Qt::CaseInsensitive) == 0) {
                items.erase(items.begin() + i);
                break;
            }
        }
    }
}

QStringList Rep_Connection_Names()
{
    QStringList names;
    for (const auto& c : Registry().Items) names << c->Name;
    return names;
}

QHash<QString, TDRXQVQuery*> Rep_Connection_Queries()
{
    QHash<QString, TDRXQVQuery*> queries;
    for (const auto& c : Registry().Items)
        if (c->Query) queries.insert(c->Name, c->Query.data());
    return queries;
}

TDRXQVQuery* Rep_Connection_Query(const QString& name)
{
    // A connection whose query is gone also gives nullptr, just like an unknown name.
    for (const auto& c : Registry().Items)
        if (c->Name.compare(name, Qt::CaseInsensitive) == 0) return c->Query.data();
    return nullptr;
}

void TRep_Connection_Scope::Bind(const QString& name, TDRXQVQuery* query)
{
    made_.push_back(Create_Rep_Connection(name, query));
}

void TRep_Connection_Scope::Free()
{
    for (const qint64 serial : made_) Free_Rep_Connection(serial);
    // Leaves nothing for the destructor's own call of Free after an explicit one.
    made_.clear();
}
