/*
 * Keeps one row per ticket whose print is still due and moves it through its states by single
 * statements on plant and number. A mark is added with no failed tries, carries the job name of
 * the run being sent, records an accepted original, counts failures, and is deleted at the end.
 * Callers hold copies of the marks, and the updates here don't refresh those copies.
 */
#include "ship_dock_print_marks.h"

#include "foundation/db/query.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

using namespace Qt::StringLiterals;

namespace {

// The declared sizes of SPP_PRINTER and SPP_LAST_ERROR, and of SPP_JOB_NAME.
constexpr int Text_Size = 250;
constexpr int Job_Name_Size = 80;

// Begins with a blank so that it can be appended directly to a statement, which must then bind
// both PL and NO.
const QString Key_Condition = u" where SPP_PLANT = :PL and SPP_NUMBER = :NO"_s;

// Reads only Plant and Number of the mark, so a mark built from just those two serves as a key.
void Exec_On_Mark(const QString& sql, const TPrint_Mark& mark)
{
    TSql_Statement(sql + Key_Condition).Int(u"PL"_s, mark.Plant).Int(u"NO"_s, mark.Number).Exec();
}

}  // namespace

void Add_Print_Mark(int plant, int number, const QString& printer_key)
{
    // A mark left for a ticket of that number that is gone: the new ticket's print is the one due.
    Remove_Print_Mark({.Plant = plant, .Number = number});
    TDRXQVQuery q;
    q.SQL.SetText(u"insert into ZU_SHD_PRINT_PENDING (SPP_PLANT, SPP_NUMBER, SPP_PRINTER_KEY, SPP_CREATED, SPP_TRIES, "
                  "SPP_ORIGINAL_DONE) values (:PL, :NO, :KEY, :NOW, 0, 0)"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(plant);
    q.ParamByName(u"NO"_s).SetAsInteger(number);
    q.ParamByName(u"KEY"_s).SetAsString(printer_key);
    q.ParamByName(u"NOW"_s).SetAsDateTime(Now());
    q.ExecSQL();
}

// With Print_Tries at 3, marks with 0, 1 or 2 failures are returned; one with 3 stays in the table
// but is no longer picked up.
std::vector<TPrint_Mark> Print_Marks_To_Try()
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select SPP_PLANT, SPP_NUMBER, SPP_PRINTER_KEY, SPP_TRIES, SPP_ORIGINAL_DONE, SPP_JOB_NAME "
                  "from ZU_SHD_PRINT_PENDING where SPP_TRIES < :TRIES order by SPP_CREATED, SPP_PLANT, SPP_NUMBER"_s);
    q.ParamByName(u"TRIES"_s).SetAsInteger(Print_Tries);
    q.Open();
    std::vector<TPrint_Mark> marks;
    for (q.First(); !q.Eof(); q.Next())
        marks.push_back({.Plant = Field_Int(q, u"SPP_PLANT"_s),
                         .Number = Field_Int(q, u"SPP_NUMBER"_s),
                         .Printer_Key = Trim_Right(q.FieldByName(u"SPP_PRINTER_KEY"_s).AsString()),
                         .Tries = Field_Int(q, u"SPP_TRIES"_s),
                         .Original_Done = Field_Int(q, u"SPP_ORIGINAL_DONE"_s) != 0,
                         .Job_Name = Trim_Right(q.FieldByName(u"SPP_JOB_NAME"_s).AsString())});
    return marks;
}

void Set_Print_In_Flight(const TPrint_Mark& mark, const QString& job_name)
{
    // cut short, it would be looked for under another name
    if (job_name.size() > Job_Name_Size)
        throw EDrxError(u"job name longer than %1 characters: "_s.arg(Job_Name_Size) + job_name);
    TDRXQVQuery q;
    q.SQL.SetText(u"update ZU_SHD_PRINT_PENDING set SPP_JOB_NAME = :JOB"_s + Key_Condition);
    q.ParamByName(u"JOB"_s).SetAsString(job_name);
    q.ParamByName(u"PL"_s).SetAsInteger(mark.Plant);
    q.ParamByName(u"NO"_s).SetAsInteger(mark.Number);
    q.ExecSQL();
}

void Set_Original_Printed(const TPrint_Mark& mark)
{
    // Both columns change in one statement, so the original's job name can't remain on a mark that
    // already has its original done.
    Exec_On_Mark(u"update ZU_SHD_PRINT_PENDING set SPP_ORIGINAL_DONE = 1, SPP_JOB_NAME = NULL"_s, mark);
}

void Remove_Print_Mark(const TPrint_Mark& mark)
{
    Exec_On_Mark(u"delete from ZU_SHD_PRINT_PENDING"_s, mark);
}

// The result comes from the caller's copy, not from the table: a mark read with Tries 2 returns 3.
// The job name is left as it is.
int Count_Failed_Print(const TPrint_Mark& mark, const QString& printer, const QString& reason)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"update ZU_SHD_PRINT_PENDING set SPP_TRIES = SPP_TRIES + 1, SPP_PRINTER = :PRINTER, "
                  "SPP_LAST_ERROR = :REASON"_s +
                  Key_Condition);
    // These texts only describe the failure, so they are cut to the column size, whereas an
    // overlong job name is refused.
    q.ParamByName(u"PRINTER"_s).SetAsString(printer.left(Text_Size));
    q.ParamByName(u"REASON"_s).SetAsString(reason.left(Text_Size));
    q.ParamByName(u"PL"_s).SetAsInteger(mark.Plant);
    q.ParamByName(u"NO"_s).SetAsInteger(mark.Number);
    q.ExecSQL();
    return mark.Tries + 1;
}
