/*
 * Turns the numbered placeholders of a statement into input lines and the entered values back into
 * the list that fills them. The path is Scan_Placeholders, then Plan_Param_Lines with the stored
 * prompts, Param_Line_Def and Param_Default for the controls, Check_Param_Line_Value on what was
 * entered, and Param_Result_Vars for the finished list. A TParam_Policy passed through most of
 * these steps carries the differences between table and batch parameters, so the steps themselves
 * hold no global mode. Separate from that path, a period definition is expanded into date ranges
 * and stored as the current user's rows.
 */
#include "dictionary/runtime/param_lines.h"

#include "dictionary/engine/calc_fields.h"
#include "dictionary/runtime/info_values.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_macros.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/progress/progress_globals.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

const TParam_Policy Tbl_Param_Policy{};

// Type_Modulus 10000 keeps the last four digits of the stored type as the field type: 20004
// becomes type 4, and its 2 goes to Option_Line.
const TParam_Policy Batch_Param_Policy{.Type_Modulus = 10000,
                                       .Bool_Check_Box = false,
                                       .Marked_Texts = false,
                                       .Quoted_Bools = false,
                                       .Start_Values = false,
                                       .Date_Time_Default_Text = true,
                                       .Expand_Select_Sql = false,
                                       .Check_Values = false,
                                       .Edit_Read_Only = true,
                                       .Line_Top = 10,
                                       .Label_Offset = 3,
                                       .Label_As_Template = false};

namespace {

constexpr int Line_Height = 35;

// The two prompt tables share their column names apart from the prefix, so "TBP_" reads TBP_LABEL
// and "BTP_" reads BTP_LABEL. The SQL must contain the parameter :ID, and its order becomes the
// order of the result.
std::vector<TParam_Prompt> Read_Prompts(const QString& sql, int id, const QString& prefix)
{
    TDRXQVQuery q;
    q.SetDatabaseName(Main_Db_Name);
    q.SQL.SetText(sql);
    q.ParamByName(u"ID"_s).SetAsInteger(id);
    q.Open();
    std::vector<TParam_Prompt> prompts;
    for (q.First(); !q.Eof(); q.Next()) {
        const auto text = [&](const char* name) { return Field_Text(q, prefix + QLatin1String(name)); };
        prompts.push_back({.Param_No = q.FieldByName(prefix + u"PARAM_NO"_s).AsInteger(),
                           .Label = text("LABEL"),
                           .Default = text("DEFAULT"),
                           .Param_Type = q.FieldByName(prefix + u"PARAM_TYPE"_s).AsInteger(),
                           .Select_Tbl_Num = q.FieldByName(prefix + u"SELECT_TBL_NUM"_s).AsInteger(),
                           .Sel_Sql = text("SEL_SQL"),
                           .Loc_Sql = text("LOC_SQL"),
                           .Sel_Code_Fname = text("SEL_CODE_FNAME"),
                           .Sel_Desc_Fname = text("SEL_DESC_FNAME"),
                           .Sel_Str_Code = text("SEL_STR_CODE")});
    }
    return prompts;
}

QStringList Sql_Lines(const QString& text)
{
    // Carriage returns go first, so texts with either line ending split alike. Blank lines at the
    // end are dropped, those in between stay; an empty text gives an empty list.
    QStringList lines = QString(text).remove(u'\r').split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    return lines;
}

// A code-table line (7) is always a whole number; the lookups' codes unless marked as texts.
bool Is_Integer_Code(const TParam_Line_Def& line)
{
    return line.Input == TParam_Input::Select && (line.FieldTYPE == 7 || !line.Is_String);
}

// What goes into the statement unquoted: the checked whole number in decimal (the check also
// reads "$1F" and "0x1F", which the statement would refuse); else the text as typed.
QString Unquoted_Integer(const QString& text)
{
    int value = 0;
    const QString trimmed = Trim_Both(text);
    // "0x1F" leaves as "31" and " 7 " as "7". An empty or unreadable text goes back unchanged,
    // blanks included.
    if (!trimmed.isEmpty() && Try_Str_To_Int(trimmed, value)) return QString::number(value);
    return text;
}

}  // namespace

int Param_Line_Top(const TParam_Policy& policy, int line_index)
{
    return Line_Height * line_index + policy.Line_Top;
}

int Param_Label_Top(const TParam_Policy& policy, int line_index)
{
    return Param_Line_Top(policy, line_index) + policy.Label_Offset;
}

std::vector<TParam_Prompt> Read_Tbl_Param_Prompts(int TblDEfId)
{
    return Read_Prompts(u"Select * from ZU_TBL_PARAM Where TBP_TBL_NO=:ID Order By TBP_PARAM_NO"_s, TblDEfId,
                        u"TBP_"_s);
}

std::vector<TParam_Prompt> Read_Batch_Param_Prompts(int BatchId)
{
    return Read_Prompts(u"Select * from ZU_BATCH_PARAM Where BTP_ID=:ID Order By BTP_PARAM_NO"_s, BatchId,
                        u"BTP_"_s);
}

TParam_Prompt Missing_Param_Prompt(int param_no)
{
    return {.Param_No = param_no, .Label = u"Param "_s + QString::number(param_no), .Param_Type = 4};
}

// From "A=[&0] and B=[&2]" it takes the numbers 0 and 2, with 2 as the highest. Gaps are allowed,
// so Max_Var_No says how long the value list must be and not how many placeholders there are.
TPlaceholders Scan_Placeholders(const QString& text)
{
    TPlaceholders found;
    int from = 0;
    for (;;) {
        const int start = text.indexOf(u"[&"_s, from);
        if (start < 0) break;
        const int close = text.indexOf(u']', start + 2);
        // An opening mark without a closing bracket ends the scan, as no later placeholder can be
        // closed either.
        if (close < 0) break;
        // As the expansion reads the number.
        int n = 0;
        // Start + 2 skips the "[&" itself. A marker whose inside is not a whole number of 0 or
        // more is passed over, and the scan goes on behind its bracket.
        if (Try_Str_To_Int(text.mid(start + 2, close - start - 2), n) && n >= 0) {
            found.VarNumbers << n;
            found.Max_Var_No = std::max(found.Max_Var_No, n);
        }
        from = close + 1;
    }
    return found;
}

TParam_Plan Plan_Param_Lines(const TPlaceholders& found, const std::vector<TParam_Prompt>& prompts,
                             int start_count, const TParam_Policy& policy)
{
    TParam_Plan plan;
    // Counting up to the highest number puts the lines in number order, wherever the placeholders
    // stand in the text, and gives a repeated placeholder a single line.
    for (int n = 0; n <= found.Max_Var_No; ++n) {
        if (!found.VarNumbers.contains(n)) continue;
        // With placeholders 0 and 2 and one start value, 0 is taken as received, No_of_Rcvd_Params
        // becomes 1, and only 2 gets a line. Without Start_Values the caller's values are ignored
        // and all the numbers are asked for.
        if (policy.Start_Values && n < start_count) {
            plan.No_of_Rcvd_Params = n + 1;
            continue;
        }
        // When several prompts carry the same number, the first one in reading order is used.
        const auto row = std::find_if(prompts.begin(), prompts.end(),
                                      [n](const TParam_Prompt& p) { return p.Param_No == n; });
        plan.Lines.push_back(row != prompts.end() ? *row : Missing_Param_Prompt(n));
    }
    return plan;
}

TInput_Option Read_Input_Option(int line)
{
    TInput_Option option;
    if (line <= 0) return option;
    // A field is looked up before it is read, so one that the mask table does not define leaves
    // its option at the initial value.
    const auto has = [line](const QString& field) { return Find_Field_Obj(Tbl_Input_Masks, line, field) >= 0; };
    if (has(u"MASK"_s)) {
        Get_Str_Fld(Tbl_Input_Masks, line, u"MASK"_s, option.Mask);
        option.Mask = Trim_Right(option.Mask);
    }
    if (has(u"PASSWORD"_s)) Get_Bool_Fld(Tbl_Input_Masks, line, u"PASSWORD"_s, option.Password);
    if (has(u"READ_ONLY"_s)) Get_Bool_Fld(Tbl_Input_Masks, line, u"READ_ONLY"_s, option.Read_Only);
    return option;
}

bool Hides_Line(const TInput_Option& option, const TParam_Policy& policy)
{
    // A read-only line stays visible only when both the policy and the global
    // Edit_Read_Only_Params allow editing it; either one alone still hides it.
    return option.Read_Only && !(policy.Edit_Read_Only && Edit_Read_Only_Params);
}

TParam_Line_Def Param_Line_Def(const TParam_Prompt& prompt, const TParam_Policy& policy)
{
    TParam_Line_Def line;
    line.Param_No = prompt.Param_No;
    line.FieldTYPE = prompt.Param_Type % policy.Type_Modulus;
    // The divisor stays 10000 whatever the policy's modulus is, so the option line of a stored
    // type is the same for table and batch parameters.
    line.Option_Line = prompt.Param_Type / 10000;
    line.Label = prompt.Label;
    line.Val = prompt.Default;
    line.Is_String = Trim_Both(prompt.Sel_Str_Code) == u"T"_s;
    switch (line.FieldTYPE) {
    case 1:
    case 2:
    case 4:
        line.Input = TParam_Input::Edit;
        break;
    case 5:
        line.Input = TParam_Input::Edit;
        line.File_Dialog = true;
        break;
    case 3: line.Input = TParam_Input::Date; break;
    case 11: line.Input = TParam_Input::Time; break;
    case 10: line.Input = TParam_Input::Date_Time; break;
    case 7:
        line.Input = TParam_Input::Select;
        line.Sel_Sql = {u"Select LINEID as CODE,DESCRIPTION from ZUVALUES WHERE TABLEID="_s +
                        QString::number(prompt.Select_Tbl_Num)};
        // The select above already has a WHERE, so the condition that locates one code continues
        // it with AND; the code is appended after the equals sign.
        line.Loc_Sql = u"AND LINEID="_s;
        line.Sel_Code_FNAME = u"CODE"_s;
        line.Sel_Desc_FNAME = u"DESCRIPTION"_s;
        break;
    case 24:
    case 25:
        line.Input = TParam_Input::Select;
        line.Sel_Sql = Sql_Lines(prompt.Sel_Sql);
        line.Sel_Code_FNAME = prompt.Sel_Code_Fname;
        line.Sel_Desc_FNAME = prompt.Sel_Desc_Fname;
        // Type 25 brings its own locating condition, while 24 gets one built from its code field.
        // The lines are joined with blanks and upper-cased first, so a "where" that starts a later
        // line is found too: "select C from X" followed by "where A=1" gives "AND C=", the first
        // line alone gives "WHERE C=".
        if (line.FieldTYPE == 25)
            line.Loc_Sql = prompt.Loc_Sql;
        else
            line.Loc_Sql = (line.Sel_Sql.join(u' ').toUpper().contains(u" WHERE "_s) ? u"AND "_s : u"WHERE "_s) +
                           prompt.Sel_Code_Fname + u'=';
        break;
    case 8:
    case 9:
        line.Input = policy.Bool_Check_Box ? TParam_Input::Check_Box : TParam_Input::Radio;
        line.Has_Label = false;
        break;
    case 13:
        line.Input = TParam_Input::Radio;
        line.Has_Label = false;
        break;
    default:
        break;
    }
    // value(0) yields an empty text when the line has no select SQL, where plain indexing would be
    // out of range.
    line.Sql_Uses_Params = policy.Expand_Select_Sql && line.Sel_Sql.value(0).contains(u"[&"_s);
    return line;
}

// Edits and selections resolve macros in the default as stored, blanks included; the other
// controls work on the trimmed text. An empty date or time default becomes the present moment.
TParam_Input_Value Param_Default(const TParam_Line_Def& line, const TParam_Policy& policy)
{
    TParam_Input_Value v;
    const QString stored = Trim_Both(line.Val);
    switch (line.Input) {
    case TParam_Input::Edit:
    case TParam_Input::Select:
        v.Text = Resolve_Default_Macro(line.Val);
        break;
    case TParam_Input::Date:
    case TParam_Input::Time:
    case TParam_Input::Date_Time:
        // Under this policy a date-and-time default is read as a literal date text, and one that
        // cannot be read falls back to now. In the other cases the stored text goes through the
        // date macros.
        if (policy.Date_Time_Default_Text && line.FieldTYPE == 10) {
            if (stored.isEmpty() || !Try_Str_To_Date_Time(stored, v.Date_Time)) v.Date_Time = Now();
        } else {
            v.Date_Time = stored.isEmpty() ? Now() : Calc_Date_Macro(stored);
        }
        break;
    case TParam_Input::Check_Box:
    case TParam_Input::Radio:
        // The comparison is exact, so a lower-case "t" or an empty default starts as false.
        v.Is_True = stored == u"T"_s;
        break;
    case TParam_Input::None:
        break;
    }
    return v;
}

// Gives the value in the form in which it is put into the statement, which depends on the control,
// the field type and the policy. An invalid QVariant means that the line has no input, and
// Param_Result_Vars relies on that to leave the slot alone.
QVariant Param_Line_Value(const TParam_Line_Def& line, const TParam_Input_Value& input, const TParam_Policy& policy,
                          int Db_id)
{
    // With Marked_Texts a single double quote is set in front and none behind: abc becomes "abc.
    const auto marked = [&](const QString& text) { return policy.Marked_Texts ? u'"' + text : text; };
    switch (line.Input) {
    case TParam_Input::Edit:
        if (line.FieldTYPE == 4 || line.FieldTYPE == 5) return marked(input.Text);
        // A text that does not read as a number falls through and is returned as typed.
        // Check_Param_Line_Value is the step that refuses it and so belongs before this one.
        if (line.FieldTYPE == 2 && policy.Check_Values) {
            // In the statement's number form, whatever the format settings say.
            double value = 0;
            if (Try_Str_To_Float(Trim_Both(input.Text), value)) return Db_Trn_Sql_float(value);
        }
        if (line.FieldTYPE == 1 && policy.Check_Values) return Unquoted_Integer(input.Text);
        return input.Text;
    case TParam_Input::Date:
        // The day fraction is cut off, so a date control that also carries a time still yields
        // midnight of its day.
        return Db_Trn_Sql_Date(std::trunc(input.Date_Time), Db_id);
    case TParam_Input::Time:
        return Db_Trn_Sql_Date(Time_Of(input.Date_Time), Db_id);
    case TParam_Input::Date_Time:
        return Db_Trn_Sql_Date(input.Date_Time, Db_id);
    case TParam_Input::Select:
        // A text code of 24 goes unmarked: where the statement quotes it, the expansion doubles
        // its quotes; outside quotes it is refused there.
        if (line.FieldTYPE == 25 && line.Is_String) return marked(input.Text);
        if (Is_Integer_Code(line) && policy.Check_Values) return Unquoted_Integer(input.Text);
        return input.Text;
    case TParam_Input::Check_Box:
    case TParam_Input::Radio:
        if (policy.Quoted_Bools) return input.Is_True ? u"'T'"_s : u"'F'"_s;
        return input.Is_True ? u"T"_s : u"F"_s;
    case TParam_Input::None:
        break;
    }
    return {};
}

bool Check_Param_Line_Value(const TParam_Line_Def& line, const TParam_Input_Value& input,
                            const TParam_Policy& policy)
{
    if (!policy.Check_Values) return true;
    if (line.Input == TParam_Input::Edit && (line.FieldTYPE == 1 || line.FieldTYPE == 2))
        return Validate_Info_Value(line.FieldTYPE, input.Text);
    // Codes are checked as type 1 and not under their own type, because Validate_Info_Value lets
    // 24 and 25 pass unchecked. An empty code is accepted.
    if (Is_Integer_Code(line)) return Validate_Info_Value(1, input.Text);
    return true;
}

QVariantList Param_Result_Vars(int Max_Var_No, const QVariantList& start_vars, int No_of_Rcvd_Params,
                               const std::vector<TParam_Line_Def>& lines,
                               const std::vector<TParam_Input_Value>& inputs, const TParam_Policy& policy,
                               int Db_id)
{
    // The list is indexed by placeholder number, so a highest number of 2 needs three slots.
    // Numbers that do not occur in the statement keep an invalid QVariant.
    QVariantList result(std::max(Max_Var_No + 1, 0));
    // Bounded by three sizes, since the received count, the caller's list and the result may
    // differ in length. Entered values are written afterwards and therefore win over a start value
    // in the same slot.
    for (int i = 0; i < No_of_Rcvd_Params && i < start_vars.size() && i < result.size(); ++i)
        result[i] = start_vars[i];
    for (std::size_t k = 0; k < lines.size() && k < inputs.size(); ++k) {
        const int n = lines[k].Param_No;
        // The prompt number is used as an index, so one outside the list is skipped.
        if (n < 0 || n >= result.size()) continue;
        const QVariant value = Param_Line_Value(lines[k], inputs[k], policy, Db_id);
        if (value.isValid()) result[n] = value;
    }
    return result;
}

TTbl_Param_Head Read_Tbl_Param_Head(int TblDEfId)
{
    TDRXQVQuery q;
    q.SetDatabaseName(Main_Db_Name);
    q.SQL.SetText(u"Select TABLEDESCRIPTION, KINDID, TABLENAME from ZUTBLDEF Where TABLEID=:TABLEID"_s);
    q.ParamByName(u"TABLEID"_s).SetAsInteger(TblDEfId);
    q.Open();
    TTbl_Param_Head head;
    // For an unknown table the head is returned as it was constructed, which callers see in place
    // of an error.
    if (q.IsEmpty()) return head;
    head.Description = Field_Text(q, u"TABLEDESCRIPTION"_s);
    // Periods are offered for a definition without a kind that reads ZU_TOTAL_RES, the table
    // Generate_Periods fills; blanks around the name and its letter case do not matter.
    head.Periods = q.FieldByName(u"KINDID"_s).AsInteger() == 0
                   && Trim_Both(q.FieldByName(u"TABLENAME"_s).AsString()).toUpper() == u"ZU_TOTAL_RES"_s;
    return head;
}

int Period_Number(const QString& text)
{
    // Empty or unreadable input counts as 0, which the period functions take as nothing to add.
    return Str_To_Int_Def(Trim_Both(text), 0);
}

// The end is the last moment before the next period: from 1 January with one month it goes to 1
// February and back by 0.00001 day, about 0.9 seconds, to 31 January 23:59:59. Months and weeks
// add up when both are given.
TDateTime Period_End(TDateTime start, int months, int weeks)
{
    TDateTime end = start;
    if (months > 0) end = Inc_Month(end, months);
    end += 7.0 * weeks;
    return std::trunc(end) - 0.00001;
}

// The length of a period and the step to the next start are independent, so periods may overlap or
// leave gaps. Three steps of one month with a length of three months from 1 January give January
// to March, February to April and March to May.
std::vector<TPeriod> Period_Rows(const TPeriod_Def& def)
{
    std::vector<TPeriod> rows;
    TDateTime start = std::trunc(def.Start);
    for (int step = 1; step <= def.Steps; ++step) {
        rows.push_back({.Step = step, .From = start, .Until = Period_End(start, def.Period_Months, def.Period_Weeks)});
        if (def.Step_Months > 0) start = Inc_Month(start, def.Step_Months);
        start += 7.0 * def.Step_Weeks;
    }
    return rows;
}

void Generate_Periods(const TPeriod_Def& def)
{
    // Returns before the delete, so a definition without steps leaves the user's stored periods in
    // place.
    if (def.Steps <= 0) return;
    if (!Main_Db_Object) throw EDrxError(u"Missing Connection or ConnectionString"_s);
    // Worked out before the transaction opens, which keeps the date arithmetic out of it.
    const std::vector<TPeriod> rows = Period_Rows(def);

    // The user's periods are replaced whole or not at all.
    TScoped_Transaction tx(*Main_Db_Object);
    TDRXQVQuery del;
    del.SetDatabaseName(Main_Db_Name);
    del.SQL.SetText(u"delete from ZU_TOTAL_RES where TBS_OWNER = :TBS_OWNER"_s);
    del.ParamByName(u"TBS_OWNER"_s).SetAsInteger(Current_User);
    del.ExecSQL();

    QString columns = u"TBS_OWNER, TBS_FROM_DATE, TBS_UNTIL_DATE"_s;
    QString values = u":TBS_OWNER, :TBS_FROM_DATE, :TBS_UNTIL_DATE"_s;
    // Only the first key carries data, the step number; keys 2 to 5 and the nine totals are filled
    // with literal zeros and empty texts. Columns and values must grow in the same order, as the
    // insert matches them by position.
    for (int k = 1; k <= 5; ++k) {
        columns += u", TBS_KEY%1_INT, TBS_KEY%1_STR"_s.arg(k);
        values += k == 1 ? u", :TBS_KEY1_INT, ''"_s : u", 0, ''"_s;
    }
    for (int t = 1; t <= 9; ++t) {
        columns += u", TBS_TOTAL_%1"_s.arg(t);
        values += u", 0"_s;
    }
    TDRXQVQuery ins;
    ins.SetDatabaseName(Main_Db_Name);
    ins.SQL.SetText(u"insert into ZU_TOTAL_RES ("_s + columns + u") values ("_s + values + u')');
    // The statement is set once and run again for each period with new parameter values.
    for (const TPeriod& p : rows) {
        ins.ParamByName(u"TBS_OWNER"_s).SetAsInteger(Current_User);
        ins.ParamByName(u"TBS_KEY1_INT"_s).SetAsInteger(p.Step);
        ins.ParamByName(u"TBS_FROM_DATE"_s).SetAsDateTime(p.From);
        ins.ParamByName(u"TBS_UNTIL_DATE"_s).SetAsDateTime(p.Until);
        ins.ExecSQL();
    }
    // Stands after the last insert, so an exception in the delete or in an insert leaves before
    // anything is committed.
    tx.Commit();
}
