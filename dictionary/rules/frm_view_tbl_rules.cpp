/*
 * Answers the table view window's questions from the values passed in: the kind of view, database
 * and totals build, rights, parameters, refresh, placement and sub-table buttons. No state is kept
 * between calls; what must last, such as the refresh counter, belongs to the caller and is passed
 * by reference. Functions that return false leave their output arguments unchanged.
 */
#include "dictionary/rules/frm_view_tbl_rules.h"

#include "foundation/forms/form_location.h"
#include "foundation/util/conversions.h"

using namespace Qt::StringLiterals;

namespace {
// The blank belongs to the mark, so "Xylophone" does not count as marked. Testing, adding and
// removing all use this one constant and stay in step.
const QString Print_Mark = u"X "_s;
}  // namespace

TView_Tbl_Kind View_Tbl_Kind_Of(const QString& table_type)
{
    // Outer blanks and case do not matter: " sql table " is Sql. Blanks inside the text must match
    // exactly.
    const QString type = table_type.trimmed().toUpper();
    if (type == u"TRAN TABLE"_s) return TView_Tbl_Kind::Tran;
    if (type == u"DB TABLE"_s) return TView_Tbl_Kind::Db;
    if (type == u"SQL TABLE"_s) return TView_Tbl_Kind::Sql;
    if (type == u"BATCH"_s) return TView_Tbl_Kind::Batch;
    return TView_Tbl_Kind::None;
}

TView_Tbl_Kind_Id Apply_View_Kind_Id(int kind_id, int db_Id)
{
    // Zero is a database too. A kind_id of 4 gives database 4 and no build; -7 with db_Id 2 gives
    // build 7 on database 2.
    if (kind_id >= 0) return {.Tbl_build_no = 0, .db_Id = kind_id};
    return {.Tbl_build_no = -kind_id, .db_Id = db_Id};
}

TView_Tbl_Rights Enable_Rights_Design(bool Security_set, const TView_Tbl_Rights& caller,
                                      const TView_Tbl_Groups& groups, const std::function<bool(int)>& check_group)
{
    if (!Security_set)
        return {.do_Enable_Modify = check_group(groups.Modify),
                .Do_Enable_Add = check_group(groups.Add),
                .Do_Enable_Delete = check_group(groups.Delete)};
    return {.do_Enable_Modify = caller.do_Enable_Modify && check_group(groups.Modify),
            .Do_Enable_Add = caller.Do_Enable_Add && check_group(groups.Add),
            .Do_Enable_Delete = caller.Do_Enable_Delete && check_group(groups.Delete)};
}

bool Take_Received_Vars(const QVariant& Received_Var_Array, QVariantList& Var_Arr)
{
    // The stored type must be exactly a QVariantList; a QStringList is refused although QVariant
    // could convert it.
    if (Received_Var_Array.typeId() != QMetaType::QVariantList) return false;
    const QVariantList received = Received_Var_Array.toList();
    if (received.isEmpty()) return false;
    Var_Arr = received;
    return true;
}

bool Tbl_Params_Must_Ask(const QString& sql_text, const std::function<int()>& no_of_params,
                         const QVariantList& vars)
{
    if (!sql_text.contains(u"[&"_s)) return false;
    const int count = no_of_params();
    if (count <= 0) return false;
    // This test also keeps the index below in range. With 3 parameters, 2 values mean asking,
    // while 3 values lead to a look at element 2 only; earlier elements are not examined.
    if (count > vars.size()) return true;
    // An unassigned element reads as an empty text; a value of another kind may not read.
    const QVariant& last = vars.at(count - 1);
    return last.isValid() && !last.canConvert<QString>();
}

TView_Tbl_Tick Refresh_Tick(TView_Tbl_Kind kind, bool grid_shown, int Refresh_Rate, int& Refresh_Counter)
{
    TView_Tbl_Tick tick;
    // Returning here leaves the counter as it was, so hiding the grid pauses the count instead of
    // restarting it.
    if (kind != TView_Tbl_Kind::Sql || !grid_shown || Refresh_Rate <= 0) return tick;
    ++Refresh_Counter;
    tick.Hide_Buttons = true;
    // At a rate of 3, counting from 0, two ticks only hide the buttons and the third also reopens.
    // Comparing with >= still works when the rate is lowered below the current count.
    if (Refresh_Counter >= Refresh_Rate) {
        tick.Reopen = true;
        Refresh_Counter = 0;
    }
    return tick;
}

TView_Tbl_Placement View_Tbl_Placement(int Special_Top, int Special_Left, int Special_Width, int Special_Height,
                                       const QString& saved_value)
{
    using TKind = TView_Tbl_Placement::TKind;
    // One nonzero value is enough to bypass the saved place; the other three are then used as
    // given, zeros included.
    if (Special_Top != 0 || Special_Left != 0 || Special_Width != 0 || Special_Height != 0)
        return {.Kind = TKind::Normal, .Bounds = QRect(Special_Left, Special_Top, Special_Width, Special_Height)};
    const TForm_Location_Read read = Read_Form_Location(saved_value);
    switch (read.Kind) {
    case TForm_Location_Kind::Maximized: return {.Kind = TKind::Maximized, .Bounds = {}};
    case TForm_Location_Kind::Placed: {
        const TForm_Location& l = read.Location;
        // A saved place can also mean maximized through its size, but only when both extents hold
        // the marker value.
        if (l.Height == Maximized_Form_Extent && l.Width == Maximized_Form_Extent)
            return {.Kind = TKind::Maximized, .Bounds = {}};
        // No width or height is no usable place: the window keeps the one it has.
        if (l.Width < 1 || l.Height < 1) return {.Kind = TKind::Keep, .Bounds = {}};
        return {.Kind = TKind::Normal, .Bounds = QRect(l.Left, l.Top, l.Width, l.Height)};
    }
    default: return {.Kind = TKind::Keep, .Bounds = {}};
    }
}

bool Parse_Sub_Table_Button(const QString& button_name, int& kind, int& field)
{
    const qsizetype under = button_name.indexOf(u'_');
    const qsizetype x = button_name.indexOf(u'X');
    // A missing "X" gives -1 and fails the second test, as does one before the underscore: in
    // "XBTN_12X5" the first "X" is at 0 and the "_" at 4.
    if (under < 0 || x <= under) return false;
    // Parsing goes into locals so that a good kind followed by a bad field changes neither output.
    int k = 0;
    int f = 0;
    if (!Try_Str_To_Int(button_name.mid(under + 1, x - under - 1), k)) return false;
    if (!Try_Str_To_Int(button_name.mid(x + 1), f)) return false;
    kind = k;
    field = f;
    return true;
}

bool Has_Print_Mark(const QString& caption)
{
    return caption.startsWith(Print_Mark);
}

QString Toggle_Print_Mark(const QString& caption)
{
    // One mark is removed per call: "X X Orders" becomes "X Orders".
    return Has_Print_Mark(caption) ? caption.mid(Print_Mark.size()) : Print_Mark + caption;
}
