/*
 * Reads and draws numbers from ZU_COUNTERS, one row per branch and counter type. Drawing first
 * looks for the row, inserts it with value 1 if it is missing, and otherwise lets the connection's
 * dialect increment and read it in one call. The overloads without a connection use the main one.
 */
#include "counters.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/util/drx_error.h"


int Get_Counter(TDRXCustomConnection& conn, int branch, int counter_type)
{
    TDRXQVQuery q;
    q.SetConnection(&conn);
    q.SQL.SetText(QStringLiteral("select COUNTER_VALUE from ZU_COUNTERS where BRANCH = :BRANCH and COUNTER_TYPE = :TYPE"));
    q.ParamByName(QStringLiteral("BRANCH")).SetAsInteger(branch);
    q.ParamByName(QStringLiteral("TYPE")).SetAsInteger(counter_type);
    q.Open();
    if (q.IsEmpty()) return -1;
    return q.FieldByName(QStringLiteral("COUNTER_VALUE")).AsInteger();
}

int Get_Counter(int branch, int counter_type)
{
    return Get_Counter(Main_Connection(), branch, counter_type);
}

int Next_Counter(TDRXCustomConnection& conn, int branch, int counter_type)
{
    const QVariantList key{branch, counter_type};
    // The placeholders are positional, so the values in key must stay in the order branch, counter
    // type.
    const QString where = QStringLiteral("BRANCH = ? AND COUNTER_TYPE = ?");
    int value = -1;
    // The value read serves only to tell whether the row exists. The number returned comes from
    // the increment, since another process may draw between the two steps.
    if (Get_Counter(conn, branch, counter_type) == -1) {
        TDRXQVQuery ins;
        ins.SetConnection(&conn);
        ins.SQL.SetText(QStringLiteral("insert into ZU_COUNTERS (BRANCH, COUNTER_TYPE, COUNTER_VALUE) "
                                       "values (:BRANCH, :TYPE, :VALUE)"));
        ins.ParamByName(QStringLiteral("BRANCH")).SetAsInteger(branch);
        ins.ParamByName(QStringLiteral("TYPE")).SetAsInteger(counter_type);
        ins.ParamByName(QStringLiteral("VALUE")).SetAsInteger(1);
        try {
            ins.ExecSQL();
            return 1;
        } catch (const EDrxError&) {
            // Another process created the row since the read (the key is unique): draw from
            // it. Without a row the insert failed for another reason.
            if (conn.Dialect().Increment_And_Read(conn, QStringLiteral("ZU_COUNTERS"), QStringLiteral("COUNTER_VALUE"),
                                                  where, key, value))
                return value;
            // Passes on the insert's own error, as there was no row to increment.
            throw;
        }
    }
    if (!conn.Dialect().Increment_And_Read(conn, QStringLiteral("ZU_COUNTERS"), QStringLiteral("COUNTER_VALUE"), where,
                                           key, value))
        return -1;
    return value;
}

int Peek_Next_Counter(int branch, int counter_type)
{
    const int current = Get_Counter(branch, counter_type);
    // Adding 1 to the missing-row mark -1 would give 0, while the first draw gives 1.
    return current == -1 ? 1 : current + 1;
}

int Next_Counter(int branch, int counter_type)
{
    return Next_Counter(Main_Connection(), branch, counter_type);
}
