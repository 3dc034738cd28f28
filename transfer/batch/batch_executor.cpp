/*
 * Runs batch operations stored in ZU_BATCH_OPER and ZU_BATCH_LINES. An operation's parameter
 * template is expanded with the caller's values into words, and a line's template is expanded with
 * those words before the line runs. Exec_Batch_Operation enters Run_Operation, which either goes
 * through a line list with Exec_List and Run_Line or starts a script; an "O" line leads back into
 * Run_Operation. The received texts that went into the values travel beside them and decide
 * whether a command line or script may start. A per-thread stack of running operations stops an
 * operation from re-entering itself and bounds the nesting.
 */
#include "batch_executor.h"

#include "transfer/ascii/ascii_export.h"
#include "transfer/ascii/ascii_import.h"
#include "transfer/batch/exec_operation.h"
#include "transfer/batch/plain_values.h"
#include "transfer/batch/program_start.h"
#include "transfer/xml/xml_export.h"
#include "transfer/xml/xml_import.h"

#include "reports/runs/report_runs.h"

#include "dictionary/runtime/batch_tables.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/dm_kind.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/log/text_to_values.h"
#include "foundation/progress/progress_globals.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString Category = u"ExecB"_s;

// One set for the whole process, made on first use. A callee that is set replaces the built-in
// call of its line type; one that is not set leaves the built-in in place.
TBatch_Callees& Callees()
{
    static TBatch_Callees c;
    return c;
}

struct TBatch_Oper {
    QString DESCRIPTION;
    // Holds the kind of operation, not a file name: "P" runs the lines one by one, "B" hands them
    // over as a script, and with another value nothing is run.
    QString BATCH_FILE;
    int WINDOW_SIZE = 0;
    // Template whose placeholders take the caller's values; its expansion gives the words that the
    // placeholders of the lines refer to.
    QString BATCH_PARAM;
};

struct TBatch_Line {
    QString DESCRIPTION;
    // Kept apart from WINDOW_SIZE because an int alone cannot tell a null from a stored number,
    // and Run_Program range-checks only a stored one.
    bool Window_Null = true;
    int WINDOW_SIZE = 0;
    // The command line of a "P" line, the parameter template of other line types, and one line of
    // script text in a "B" operation.
    QString PROGRAM;
    // What the number refers to depends on BLINE_TYPE: a transfer definition, another operation, a
    // table report, a batch table or a table view.
    int BLINE_OPER_CODE = 0;
    QString BLINE_TYPE;
};

// Values with, for each, the texts of a received file that went into it (none: not from outside).
// Paths: those texts may not choose a path or an option where they reach a command line or a
// script's arguments.
struct TValues {
    QVariantList Values;
    // Parallel to Values, index for index. Reading past its end gives an empty list, which counts
    // as not from outside.
    QList<QStringList> Outside;
    bool Paths = false;
    bool File_Paths = false;  // the received texts are paths of received files in their folders
};

// One running operation of this thread, and the received scopes open when it began.
struct TRunning {
    int Id;
    int Received_Depth;
};
// Per thread, innermost operation last, so the same operation may run in two threads at once but
// not inside itself.
thread_local std::vector<TRunning> running;

// Keeps one entry on the stack for as long as a Run_Operation call lasts, whichever way that call
// ends.
class TRunning_Guard {
public:
    explicit TRunning_Guard(int id)
    {
        const bool again = std::any_of(running.begin(), running.end(), [id](const TRunning& r) { return r.Id == id; });
        if (again) throw EDrxError(u"Batch operation "_s + QString::number(id) + u" is already running"_s);
        // The size is taken before this operation is added, so exactly Batch_Nesting_Limit
        // operations can be open and the next one is refused.
        if (static_cast<int>(running.size()) >= Batch_Nesting_Limit)
            throw EDrxError(u"Batch operation "_s + QString::number(id) + u" nested deeper than "_s +
                            QString::number(Batch_Nesting_Limit) + u" operations"_s);
        // Added only after both checks: when the constructor throws, the destructor does not run,
        // so an entry added earlier would stay on the stack for good.
        running.push_back({id, Received_Params_Depth()});
    }
    ~TRunning_Guard() { running.pop_back(); }
    // A copy would remove a second entry when destroyed and take an enclosing operation off the
    // stack.
    TRunning_Guard(const TRunning_Guard&) = delete;
    TRunning_Guard& operator=(const TRunning_Guard&) = delete;
};

// Returns nullopt when the ID has no row; Run_Operation takes that as nothing to do and reports
// success.
std::optional<TBatch_Oper> Read_Oper(int id)
{
    TDRXQVQuery q;
    q.SetDatabaseName(Main_Db_Name);
    q.SQL.SetText(u"Select DESCRIPTION, BATCH_FILE, WINDOW_SIZE, BATCH_PARAM From ZU_BATCH_OPER Where ID=:ID"_s);
    q.ParamByName(u"ID"_s).SetAsInteger(id);
    q.Open();
    if (q.Eof()) return std::nullopt;
    return TBatch_Oper{.DESCRIPTION = q.FieldSTRByName(u"DESCRIPTION"_s).GetAsString(),
                       .BATCH_FILE = q.FieldSTRByName(u"BATCH_FILE"_s).GetAsString(),
                       .WINDOW_SIZE = Field_Int(q, u"WINDOW_SIZE"_s),
                       .BATCH_PARAM = q.FieldSTRByName(u"BATCH_PARAM"_s).GetAsString()};
}

// LINE_NUMBER order is the order of execution for a list and the order of the text for a script.
std::vector<TBatch_Line> Read_Lines(int ID_pa)
{
    TDRXQVQuery q;
    q.SetDatabaseName(Main_Db_Name);
    q.SQL.SetText(u"Select * From ZU_BATCH_LINES Where ID=:ID_pa Order by LINE_NUMBER"_s);
    q.ParamByName(u"ID_pa"_s).SetAsInteger(ID_pa);
    q.Open();
    std::vector<TBatch_Line> lines;
    for (q.First(); !q.Eof(); q.Next())
        lines.push_back({.DESCRIPTION = q.FieldSTRByName(u"DESCRIPTION"_s).GetAsString(),
                         .Window_Null = q.FieldByName(u"WINDOW_SIZE"_s).IsNull(),
                         .WINDOW_SIZE = Field_Int(q, u"WINDOW_SIZE"_s),
                         .PROGRAM = q.FieldSTRByName(u"PROGRAM"_s).GetAsString(),
                         .BLINE_OPER_CODE = Field_Int(q, u"BLINE_OPER_CODE"_s),
                         .BLINE_TYPE = q.FieldSTRByName(u"BLINE_TYPE"_s).GetAsString()});
    return lines;
}

QVariantList Split_Words(const QString& text)
{
    QVariantList words;
    Str_To_Var_Array(text + u' ', u" "_s, words);
    return words;
}

QString Joined(const QVariantList& values)
{
    QStringList texts;
    for (const QVariant& v : values) texts << v.toString();
    return texts.join(u' ');
}

// The numbers of the [&n] placeholders in order of appearance, repeats included: "copy [&0] [&12]
// [&0]" gives 0, 12, 0. They are used as 0-based indexes into the values.
QList<int> Placeholders(const QString& text)
{
    static const QRegularExpression re(u"\\[&(\\d+)\\]"_s);
    QList<int> found;
    for (auto it = re.globalMatch(text); it.hasNext();) found << it.next().captured(1).toInt();
    return found;
}

// The words of stored expanded with the values; expanded: the whole text. Each stored word is
// expanded alone, so that every word knows the received texts that went into it; when those
// words do not match the whole text's, each word carries all of them.
TValues Expand_Words(const QString& stored, const TValues& from, QString& expanded)
{
    expanded = Expand_Text_Vars(stored, from.Values);
    TValues out{.Values = Split_Words(expanded), .Paths = from.Paths, .File_Paths = from.File_Paths};
    for (const QString& piece : stored.split(u' ')) {
        QStringList texts;
        for (const int n : Placeholders(piece)) texts += from.Outside.value(n);
        // A piece can expand to several words, and each of them gets the piece's texts. With value
        // 1 being "b c", the piece "[&1]" gives two words, so two entries are added.
        for (qsizetype i = Split_Words(Expand_Text_Vars(piece, from.Values)).size(); i > 0; --i) out.Outside << texts;
    }
    // Values and Outside must stay parallel. Giving every word all the texts may refuse more than
    // needed, but no word loses a received text that went into it.
    if (out.Outside.size() != out.Values.size()) {
        QStringList all;
        for (const QStringList& texts : from.Outside) all += texts;
        out.Outside = QList<QStringList>(out.Values.size(), all);
    }
    return out;
}

// A received empty text still counts as outside, since its list then holds one empty string and is
// not itself empty.
bool Is_Outside(const TValues& v, int n)
{
    return !v.Outside.value(n).isEmpty();
}

// Only the first character decides; an empty type gives 0, which matches no case in Run_Line, so
// the line does nothing.
char16_t Line_Type(const TBatch_Line& line)
{
    return line.BLINE_TYPE.isEmpty() ? char16_t(0) : line.BLINE_TYPE.front().unicode();
}

// Why the words may not run: a received text in one of them would choose a path or an option
// (where: the command line or script they are). Empty when none, or when the texts may.
QString Path_Refusal(const TValues& words, const QString& where)
{
    if (!words.Paths) return QString();
    for (const QStringList& texts : words.Outside)
        for (const QString& text : texts)
            if (const QString why = words.File_Paths ? Received_Path_Word_Fault(text) : Path_Word_Fault(text);
                !why.isEmpty())
                return u"the value \""_s + text + u"\" from a received file would choose a path or an option in "_s +
                       where + u" ("_s + why + u')';
    return QString();
}

// Path_Refusal for every "P" line and script the operation reaches with these values, through
// its "O" lines too, before any of it runs. An operation or a line that cannot be read or
// expanded is left to the run, which reports it.
QString Path_Refusal(int id, const TValues& params, QList<int>& walked)
{
    // An operation already on the current path ends the walk there, which keeps a cycle of "O"
    // lines from recursing without end; the run refuses such a cycle through TRunning_Guard.
    if (!params.Paths || walked.contains(id) || walked.size() >= Batch_Nesting_Limit) return QString();
    walked << id;
    QString why;
    try {
        if (const std::optional<TBatch_Oper> oper = Read_Oper(id)) {
            QString P;
            // The same two expansions as in the run, template with values and then line with
            // words, so the walk judges the words the run would use.
            const TValues words = Expand_Words(Expand_Sql_Macros(oper->BATCH_PARAM), params, P);
            if (oper->BATCH_FILE == u"B"_s) why = Path_Refusal(words, u"the script of operation "_s + QString::number(id));
            const std::vector<TBatch_Line> lines = oper->BATCH_FILE == u"P"_s ? Read_Lines(id) : std::vector<TBatch_Line>();
            for (auto line = lines.begin(); why.isEmpty() && line != lines.end(); ++line) {
                const char16_t type = Line_Type(*line);
                if (type != u'P' && type != u'O') continue;
                QString L;
                const TValues line_params = Expand_Words(Expand_Sql_Macros(line->PROGRAM), words, L);
                why = type == u'P' ? Path_Refusal(line_params, u"a \"P\" line of operation "_s + QString::number(id))
                                   : Path_Refusal(line->BLINE_OPER_CODE, line_params, walked);
            }
        }
    } catch (const std::exception&) {
        // The run meets the same fault and reports it.
    }
    // walked holds only the path down to here, not every operation seen, so an operation reached
    // again through another line is checked again with that line's values.
    walked.removeLast();
    return why;
}

void Exec_List(int ID_pa, const QString& P, const TValues& words);

// check_words: the values were handed in from outside (checked here once, not again when
// nested lines pass them on).
bool Run_Operation(int id, const TValues& params, bool check_words)
{
    // Stands outside the try, so a refusal for recursion or depth is thrown to the caller instead
    // of becoming false; for a nested operation it ends the calling list.
    TRunning_Guard guard(id);
    try {
        const std::optional<TBatch_Oper> oper = Read_Oper(id);
        if (!oper) return true;
        // Checks the values as handed in, before any template is expanded or any line has run, so
        // a refused operation has had no effect.
        for (qsizetype i = 0; check_words && i < params.Values.size(); ++i)
            if (Is_Outside(params, i) && !Is_Plain_Word_Value(params.Values[i].toString()))
                throw EDrxError(u"the value \""_s + params.Values[i].toString() +
                                u"\" from a received file is no plain word: the operation does not run"_s);
        if (check_words) {
            QList<int> walked;
            if (const QString why = Path_Refusal(id, params, walked); !why.isEmpty())
                throw EDrxError(why + u": the operation does not run"_s);
        }
        QString P;
        // From here on placeholders count the new words, not the caller's values: a template "[&1]
        // X" with values a and b gives the words b and X, so [&0] in a line means b.
        const TValues words = Expand_Words(Expand_Sql_Macros(oper->BATCH_PARAM), params, P);
        Debug_Msg(u"oper:"_s + QString::number(id) + u"Param:"_s + P);
        if (oper->BATCH_FILE == u"P"_s) {
            Exec_List(id, P, words);
        } else if (oper->BATCH_FILE == u"B"_s) {
            QStringList lines;
            try {
                // The script text is passed on as stored, with no placeholder expanded in it; the
                // words go beside it as the script's arguments.
                for (const TBatch_Line& line : Read_Lines(id)) lines << line.PROGRAM;
            } catch (const std::exception& e) {
                // The script's own error: nothing written, nothing started.
                Write_Err_Log(u"ExecBatch: "_s + Get_Ini(u"general"_s, u"Batch_command"_s) + u" Error: "_s +
                                  Exception_Text(e),
                              985631);
                return true;
            }
            // Checked before the run already; the lines before may have changed the operation.
            if (const QString why = Path_Refusal(words, u"the script of operation "_s + QString::number(id));
                !why.isEmpty())
                throw EDrxError(why + u": the operation does not run"_s);
            QStringList texts;
            for (const QVariant& w : words.Values) texts << w.toString();
            if (Callees().Start_Script) Callees().Start_Script(id, lines, texts);
            else ExecBatch(id, lines, texts);
        }
        return true;
    } catch (const std::exception& e) {
        Write_Err_Log(u"ExecOperation: "_s + QString::number(id) + u' ' + Joined(params.Values) + u" Error: "_s +
                          Exception_Text(e),
                      985634);
        return false;
    }
}

// The stored status is also the description that Exec_List puts in its error message, so it must
// name the line being run.
void Progress_Status(const QString& status)
{
    Global_Progress_Status = status;
    if (Global_Progress_On) Let_Messages_Through();
}

// A "P" line: refused when a placeholder puts a value from outside that is not plain into it;
// a received text that would choose a path or an option ends the list (checked before the run
// already; the lines before may have changed this one).
void Run_Program(int ID_pa, const TBatch_Line& line, const QString& L, const TValues& words,
                 const TValues& line_params)
{
    if (const QString why = Path_Refusal(line_params, u"a \"P\" line of operation "_s + QString::number(ID_pa));
        !why.isEmpty())
        throw EDrxError(why + u": the list stops here"_s);
    // Reads the stored text, because after expansion the placeholders are gone and L no longer
    // shows which words went in.
    for (const int n : Placeholders(line.PROGRAM)) {
        if (!Is_Outside(words, n)) continue;
        const QString v = words.Values.value(n).toString();
        // The whole word is tested, including any part that came from the template. A word that is
        // not plain skips only this line; the list goes on.
        if (!Is_Plain_Command_Value(v)) {
            Write_Log(u"Windows Program refused, the value \""_s + v + u"\" from a received file is not plain: "_s +
                          line.PROGRAM,
                      Category);
            return;
        }
    }
    const QString before = u"Befeore Executing Windows Program [2025]:"_s + L;
    Write_Log(before, Category);
    // A null size or 0 to 2 lets the program start; a stored -1 or 3 is logged and the line is
    // passed over without ending the list.
    if (!line.Window_Null && (line.WINDOW_SIZE < 0 || line.WINDOW_SIZE > 2)) {
        Write_Log(before + u" ,not started: window size "_s + QString::number(line.WINDOW_SIZE), Category);
        return;
    }
    const int code = Callees().Start_Program ? Callees().Start_Program(L) : Exec_Windows_Program(L);
    Write_Log(before + u" ,"_s + Program_Start_Text(code), Category);
}

// Import lines ("I", "M") use only the code; "E", "R", "T", "V" and "X" also pass on the expanded
// words. An exception from a callee is not caught here and ends the list in Exec_List.
void Run_Line(int ID_pa, const TBatch_Line& line, const QString& L, const TValues& words, const TValues& line_params)
{
    const int code = line.BLINE_OPER_CODE;
    const QString c = QString::number(code);
    QVariantList params = line_params.Values;
    const TBatch_Callees& f = Callees();
    switch (Line_Type(line)) {
    case u'E':
        if (f.Export_Ascii) f.Export_Ascii(code, params);
        else Export_Ascii_By_Def(QString(), QString(), code, params, QString());
        break;
    case u'I':
        if (f.Import_Ascii) f.Import_Ascii(code);
        else Import_Ascii_Files_By_Def(QString(), QString(), 0, code, QString());
        break;
    case u'M':
        if (f.Import_Xml) f.Import_Xml(code);
        else Import_Xml_By_Def(code, QString(), true);
        break;
    case u'O':
        Write_Log(u"before exec oper:"_s + c, Category);
        // The words were checked when they entered the outer operation, hence false. The result is
        // not used: a nested operation that fails has logged its error, and this list continues.
        Run_Operation(code, line_params, false);
        Write_Log(u"after exec oper:"_s + c, Category);
        // The nested list has overwritten the status with its own descriptions, so this line's is
        // put back.
        Progress_Status(line.DESCRIPTION);
        break;
    case u'P':
        Run_Program(ID_pa, line, L, words, line_params);
        break;
    case u'R':
        Write_Log(u"before exec tbl rep:"_s + c, Category);
        if (f.Table_Report) f.Table_Report(code, ID_pa, params);
        else Prepare_And_Execute_Table_Report(code, 1, u"REPORT_"_s + QString::number(ID_pa), params);
        Write_Log(u"after exec tbl rep:"_s + c, Category);
        break;
    case u'T':
        Write_Log(u"before exec bacth tbl:"_s + c, Category);
        if (f.Batch_Tbl) f.Batch_Tbl(code, params);
        else Exec_Batch_Tbl(code, params);
        Write_Log(u"after exec bacth tbl:"_s + c, Category);
        break;
    case u'V':
        if (f.Table_View) f.Table_View(code, params);
        else
            Current_Ui_Port().Show_Table_View({.Tbl_Def_No = code,
                                               .Var_Arr = params,
                                               .Qbf_Before = true,
                                               .Name_Suffix = u"_"_s + QString::number(code),
                                               .Security_set = true,
                                               .do_Enable_Modify = true,
                                               .Do_Enable_Add = true,
                                               .Do_Enable_Delete = true});
        break;
    case u'X':
        if (f.Export_Xml) f.Export_Xml(code, params);
        else Export_Xml_By_Def(code, QVariant(params), QString(), QString());
        break;
    default:
        break;
    }
}

void Exec_List(int ID_pa, const QString& P, const TValues& words)
{
    // Created on first need and owned by the application object, which deletes it as its parent.
    if (!dm_Kind) dm_Kind = new Tdm_Kind(QCoreApplication::instance());
    // The list is read whole before its first line runs, so a line that changes ZU_BATCH_LINES
    // affects lists read later, not this one. A read error is thrown to the caller, as the try
    // begins further down.
    const std::vector<TBatch_Line> lines = Read_Lines(ID_pa);
    if (lines.empty()) return;
    Write_Log(u"exec_list:"_s + QString::number(ID_pa), Category);
    // Declared outside the try so that the handler can name the failing line, counted from 1.
    int i = 0;
    try {
        for (const TBatch_Line& line : lines) {
            ++i;
            Progress_Status(line.DESCRIPTION);
            QString L;
            // Expanded just before the line runs, so a fault in one line's template does not keep
            // the lines before it from running.
            const TValues line_params = Expand_Words(Expand_Sql_Macros(line.PROGRAM), words, L);
            Run_Line(ID_pa, line, L, words, line_params);
        }
    } catch (const std::exception& e) {
        const QString msg = u"ExecList: ID_Pl= "_s + QString::number(ID_pa) + u", params= "_s + P + u", i="_s +
                            QString::number(i) + u", Desc="_s + Global_Progress_Status + u", Exception= "_s +
                            Exception_Text(e);
        Write_Log(msg, Category);
        Write_Err_Log(msg, 200223);
        Show_Or_Log_Msg(msg);
        Write_Err_Log(msg, 0);
    }
}

}  // namespace

// Replaces the whole set, so a callee left empty in the new one goes back to the built-in call.
void Set_Batch_Callees(TBatch_Callees callees)
{
    Callees() = std::move(callees);
}

bool Exec_Batch_Operation(int id, const QVariantList& params)
{
    // Values count as from outside when a received scope was opened since the enclosing
    // operation began (or, outside any operation, while one is open).
    const int since = running.empty() ? 0 : running.back().Received_Depth;
    const bool outside = Received_Params_Depth() > since;
    TValues values{.Values = params,
                   .Outside = QList<QStringList>(params.size()),
                   .Paths = outside,
                   .File_Paths = Received_Params_Kind() == TReceived_Values::File_Path};
    // At this point each value is its own only received text; Expand_Words later carries these
    // texts over to the words built from them.
    for (qsizetype i = 0; outside && i < params.size(); ++i) values.Outside[i] = {params[i].toString()};
    return Run_Operation(id, values, outside);
}

// Runs the list without an entry for ID_pa on the running stack and with words that carry no
// received texts, so the checks on received texts do not apply to them.
void exec_list(int ID_pa, const QString& P, const QVariantList& words)
{
    Exec_List(ID_pa, P, {.Values = words, .Outside = QList<QStringList>(words.size())});
}

bool Ask_Batch_Params(int id, const QString& param_text, QVariantList& values)
{
    return Current_Ui_Port().Ask_Batch_Params({.BatchId = id, .Batch_Param = param_text}, values);
}

void Start_Exec_Batch_Operation(int id)
{
    try {
        // An operation whose template asks for nothing runs with the single value 0.
        QVariantList params{0};
        if (const std::optional<TBatch_Oper> oper = Read_Oper(id)) {
            const QString text = Expand_Sql_Macros(oper->BATCH_PARAM);
            // Looked for after the macros are expanded, so a placeholder that a macro brings in
            // also prompts the user. When the question is not confirmed, the operation is not
            // started and nothing is reported.
            if (text.contains(u"[&"_s) && !Ask_Batch_Params(id, text, params)) return;
        }
        if (!ExecOperation(id, params)) Show_Or_Log_Msg(u"Operation Failed:"_s + QString::number(id));
    } catch (const std::exception& e) {
        Write_Err_Log(u"Start_Exec_Batch_Operation: "_s + QString::number(id) + u" Error: "_s + Exception_Text(e), 985633);
    }
}
