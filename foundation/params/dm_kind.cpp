/*
 * Holds two queries on one kind, its own row and its field definitions, which callers move to
 * another kind by number. The constructor does not set dm_Kind; whoever creates the module assigns
 * it.
 */
#include "dm_kind.h"

Tdm_Kind* dm_Kind = nullptr;

namespace {

void Open_Kind_Row(TDRXQVQuery& q, int kind_id)
{
    q.Close();
    q.SQL.Clear();
    q.SQL.Add(QStringLiteral("select * from ZUKIND"));
    q.SQL.Add(QStringLiteral("where (ZUKIND.KINDID=:KINDID)"));
    q.ParamByName(QStringLiteral("KINDID")).SetAsInteger(kind_id);
    q.Open();
}

void Open_Kind_Fields(TDRXQVQuery& q, int kind_id)
{
    q.Close();
    q.SQL.Clear();
    q.SQL.Add(QStringLiteral("select * from ZUKNFLDDEF"));
    q.SQL.Add(QStringLiteral(" where KINDID=:KINDID"));
    q.SQL.Add(QStringLiteral(" order by GRIDP,FIELDID "));
    q.ParamByName(QStringLiteral("KINDID")).SetAsInteger(kind_id);
    q.Open();
}

}  // namespace

Tdm_Kind::Tdm_Kind(QObject* owner) : QObject(owner)
{
    QryKind.Name = QStringLiteral("QryKind");
    QryKnFld.Name = QStringLiteral("QryKnFld");
}

Tdm_Kind::~Tdm_Kind()
{
    // Clears the shared pointer only if it refers to this instance, so destroying a second module
    // leaves the current one reachable.
    if (dm_Kind == this) dm_Kind = nullptr;
    QryKind.Close();
    QryKnFld.Close();
}

void Tdm_Kind::ExecQryKind(int kind_id)
{
    Open_Kind_Row(QryKind, kind_id);
    Open_Kind_Fields(QryKnFld, kind_id);
}

void Tdm_Kind::ExecQryKindNoDATA(int kind_id)
{
    // QryKnFld is left as it was and may still show the fields of an earlier kind.
    Open_Kind_Row(QryKind, kind_id);
}

void Tdm_Kind::RefreshQryKind()
{
    for (TDRXQVQuery* q : {&QryKind, &QryKnFld}) {
        if (q->SQL.Text().trimmed().isEmpty()) continue;
        q->Close();
        q->Open();
    }
}
