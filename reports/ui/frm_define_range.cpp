/*
 * Shows the ranges stored for a query or table and lets the user edit a range's fields, conditions
 * and sort order, then applies the range to the caller's query. Scrolling drives the window: when
 * Qry_qbf moves to a range, that range's edits, fields and sort order are loaded, and when Qry_qff
 * moves to a field, its conditions are. The edits write through Store(), after which the query
 * concerned is reopened. Sort moves stay in Lists until they are applied. The caller sets the QBF_
 * members before the window is shown and reads Range_was_selected after it has closed.
 */
#include "reports/ui/frm_define_range.h"

#include "reports/ranges/range_apply.h"
#include "reports/ranges/range_conditions.h"
#include "reports/ranges/range_store.h"
#include "reports/ui/frm_select_range.h"
#include "reports/ui/zuprint.h"
#include "reports/ui/zuqbf.h"

#include "dictionary/runtime/report_hooks.h"
#include "dictionary/runtime/user_rights.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/text/translation.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/form_builders.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Item data of the lists. Fill_List_Widgets stores a name in the rows of all three lists under the
// first role, and a field type under the second in Lst_Range_Fields alone.
constexpr int Field_Name_Role = Qt::UserRole;
constexpr int Field_Type_Role = Qt::UserRole + 1;

// The layout and the list are both children of the group box, so they are freed with it and the
// caller need not delete the returned list.
QListWidget* Add_List(QGroupBox* group, const QString& name)
{
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(6, 4, 6, 6);
    auto* list = new QListWidget(group);
    list->setObjectName(name);
    layout->addWidget(list);
    return list;
}

// The owner given here is the window, and the query works on the main database, whichever database
// the caller's own query uses.
TDRXQVQuery* New_Query(QObject* owner, const QString& name)
{
    auto* q = new TDRXQVQuery(owner);
    q->Name = name;
    q->SetDatabaseName(Main_Db_Name);
    return q;
}


// Tells which fields are edited with the date lists instead of the text edits. Loading a field and
// saving it both ask here, so a change affects the two together: a field saved as a list position
// must also be read back as one.
bool Is_Date_Kind(int field_type) { return field_type == 3 || field_type == 10 || field_type == 11; }

// Selects the entry that equals the stored text, ignoring case and outer blanks, so " or " finds
// "OR". When nothing matches, findText returns -1 and the box shows no choice.
void Select_Text(QComboBox* combo, const QString& text)
{
    combo->setCurrentIndex(combo->findText(text.trimmed(), Qt::MatchFixedString));
}

// Reads a stored date limit as a position in the date lists: " 2 " gives 2, while an empty or
// non-numeric text gives -1. The upper end is not checked here, because the caller knows how long
// its list is.
int Code_Index(const QString& code)
{
    bool ok = false;
    const int index = code.trimmed().toInt(&ok);
    return ok ? index : -1;
}

}  // namespace

// Builds the queries first, because the grids on the pages need their data sources, then the bars
// and pages, and last the starting state, which touches controls the page builders create. No
// query is opened here: the QBF_ members that say what to load are set after construction, so
// loading waits for FormShow.
TFrm_Define_Range::TFrm_Define_Range(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"Frm_Define_Range"_s);
    setWindowTitle(u"Define QBF"_s);
    resize(800, 540);

    Qry_qbf = New_Query(this, u"Qry_qbf"_s);
    Qry_qff = New_Query(this, u"Qry_qff"_s);
    Qry_Groups = New_Query(this, u"Qry_Groups"_s);
    Qry_Groups->SQL.SetText(TRange_Store::Groups_Sql());
    // GROUP_NAME is not read from the range's own row: the value of QBF_RES_GROUP is looked up as
    // GROUPID in Qry_Groups and GROUPNAME is shown. This is why FormShow opens Qry_Groups before
    // Qry_qbf.
    Qry_qbf->Add_Lookup_Field(u"GROUP_NAME"_s, TField_Class::Text, 50, u"QBF_RES_GROUP"_s, Qry_Groups,
                              u"GROUPID"_s, u"GROUPNAME"_s);
    // While loading_ is set, a scroll loads nothing. Bt_Add_RangeClick uses this to reopen the
    // ranges without loading whichever range happens to come first.
    Qry_qbf->AfterScroll = [this](TDRXQVQuery&) {
        if (!loading_) Qry_qbfAfterScroll();
    };
    // Runs with no such guard, so walking through the fields also updates the field edits on the
    // way.
    Qry_qff->AfterScroll = [this](TDRXQVQuery&) { QRY_QFFAfterScroll(); };
    DS_qbf = new TDataSource(this, Qry_qbf);
    DS_qff = new TDataSource(this, Qry_qff);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->resize(width(), 22);
    StatusBar1->Add_Panel(400);
    StatusBar1->Add_Panel(140);
    StatusBar1->Add_Panel(140);
    Set_Align(StatusBar1, TAlign::alBottom);
    TPanel* bottom = New_Panel(this, u"Pn_Bottom"_s, TAlign::alBottom, 44);
    btn_view_all =
        New_Button(bottom, u"btn_view_all"_s, u"View All"_s, {8, 7, 100, 30}, [this] { btn_view_allClick(); });
    btn_exit = New_Button(bottom, u"btn_exit"_s, u"Exit"_s, {690, 7, 100, 30}, [this] { btn_exitClick(); });
    btn_exit->Btn_Kind = u"EXIT"_s;
    Set_Anchors(btn_exit, TAnchors(akTop | akRight));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);
    Set_Align(PageControl1, TAlign::alClient);
    // The page is created without a parent; addTab hands it over to the tab widget, which then
    // owns it.
    auto add_page = [this](const QString& name, const QString& caption) {
        auto* page = new QWidget;
        page->setObjectName(name);
        PageControl1->addTab(page, caption);
        return page;
    };
    Ts_QBF_List = add_page(u"Ts_QBF_List"_s, u"QBF List"_s);
    Ts_Range_Fields = add_page(u"Ts_Range_Fields"_s, u"Range Fields"_s);
    Ts_Sort_Fields = add_page(u"Ts_Sort_Fields"_s, u"Sort Fields"_s);
    Tbs_Pers_Result = add_page(u"Tbs_Pers_Result"_s, u"Continuity Check Results"_s);

    Build_Range_List_Page();
    Build_Range_Fields_Page();
    Build_Sort_Fields_Page();
    Build_Results_Page();

    // The timer refreshes the clock every six seconds. It is started in showEvent and stopped in
    // done, so it does not run for a window that is never shown.
    Timer1 = new QTimer(this);
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Show_Clock(); });

    // What the window starts with.
    Range_was_selected = false;
    // The right is checked once, when the window is built, and the stored answer is used for as
    // long as the window lives.
    Manag_Athorization = Check_User_Right(u"QBF_MANAGE"_s);
    // These states hold until the first Apply_Buttons, which comes with the load of the first
    // range.
    Bt_Add_Range->setEnabled(false);
    Bt_New_Range->setEnabled(Manag_Athorization);
    Bt_Delete_Range->setEnabled(false);
    Bt_Update_Fld_Rng->setEnabled(false);
    bt_run->setEnabled(true);
    // The position in this list, not the text, is what gets stored for a date field, since the
    // texts depend on the language. Choosing the second entry stores "1", and "1" selects the
    // second entry again. Reordering the entries, or inserting one before the end, would change
    // the meaning of the limits already stored.
    Cmbx_MaxDate->addItems({Translate(u"NOW"_s), Translate(u"EOM"_s), Translate(u"EOY"_s), u"OPEN"_s});
    Cmbx_MinDate->addItems({Translate(u"NOW"_s), Translate(u"BOM"_s), Translate(u"BOY"_s), u"OPEN"_s});
    // Each date list lies on exactly the same spot as the text edit for the same limit, so one of
    // the two has to be hidden. QRY_QFFAfterScroll switches them to suit the current field.
    Cmbx_MinDate->hide();
    Cmbx_MaxDate->hide();
    NewMode = false;
    Activate_qry = true;
    Setup_Form_Safe(this);
}

// "QBF List": the ranges and the current one's edits.
void TFrm_Define_Range::Build_Range_List_Page()
{
    TPanel* edits = New_Panel(Ts_QBF_List, u"Pn_Qbf_Edit"_s, TAlign::alBottom, 128);
    DG_QBF = New_Row_Grid(Ts_QBF_List, u"DG_QBF"_s,
        {{.FieldName = u"QBF_DESCRIPTION"_s, .Title_Caption = u"Description"_s, .Width = 300},
         {.FieldName = u"QBF_REP_NAME"_s, .Title_Caption = u"Report Name"_s, .Width = 200},
         {.FieldName = u"GROUP_NAME"_s, .Title_Caption = u"Group"_s, .Width = 180}},
        DS_qbf);

    New_Label(edits, u"Lb_Range_Code"_s, u"Code"_s, {8, 10});
    Ed_Range_Code = New_Edit(edits, u"Ed_Range_Code"_s, {100, 8, 60, 22}, 9);
    // The code cannot be typed: it comes from the current range or, for a new one, from
    // Get_Next_Range_Code.
    Ed_Range_Code->setEnabled(false);
    New_Label(edits, u"Lb_Range_Description"_s, u"Description"_s, {180, 10});
    Ed_Range_DESCRIPTION = New_Edit(edits, u"Ed_Range_DESCRIPTION"_s, {270, 8, 300, 22}, 60);
    New_Label(edits, u"Lb_Report_Name"_s, u"Report Name"_s, {8, 40});
    Ed_Report_Name = New_Edit(edits, u"Ed_Report_Name"_s, {100, 38, 200, 22}, 50);
    Cbx_Qbf_By_filter = new QCheckBox(u"By Filter"_s, edits);
    Cbx_Qbf_By_filter->setObjectName(u"Cbx_Qbf_By_filter"_s);
    Cbx_Qbf_By_filter->setGeometry(320, 38, 120, 22);
    New_Label(edits, u"Lb_Group"_s, u"Group"_s, {8, 70});
    // Created before SELECT_GROUP because the select edit takes this label in its constructor.
    Lb_Select_GRoup = new TLabel(edits);
    Lb_Select_GRoup->setObjectName(u"Lb_Select_GRoup"_s);
    Lb_Select_GRoup->setGeometry(180, 70, 300, 22);
    SELECT_GROUP = new TSlctAdo(edits, Lb_Select_GRoup);
    SELECT_GROUP->setObjectName(u"SELECT_GROUP"_s);
    SELECT_GROUP->setGeometry(100, 68, 70, 22);
    SELECT_GROUP->Sel_Sql = TRange_Store::Group_Select_Sql();
    SELECT_GROUP->Loc_Sql = TRange_Store::Group_Locate_Sql();
    SELECT_GROUP->Sel_Code_FNAME = u"CODE"_s;
    SELECT_GROUP->Sel_Desc_FNAME = u"GROUP_NAME"_s;
    SELECT_GROUP->Sel_DATAbaseNAME = Main_Db_Name;
    SELECT_GROUP->OnDblClick = [this](QObject* sender) { SELECT_GROUP->Do_Select(sender); };
    // Do_Tran runs when the user leaves the edit. Setting the text from code does not count as
    // leaving, so Qry_qbfAfterScroll calls Do_Tran itself.
    SELECT_GROUP->OnExit = [this](QObject* sender) { SELECT_GROUP->Do_Tran(sender); };

    const int y = 96;
    Bt_New_Range = New_Button(edits, u"Bt_New_Range"_s, u"New"_s, {8, y, 90, 28}, [this] { Bt_New_RangeClick(); });
    Bt_Add_Range = New_Button(edits, u"Bt_Add_Range"_s, u"Add"_s, {104, y, 90, 28}, [this] { Bt_Add_RangeClick(); });
    Bt_Delete_Range =
        New_Button(edits, u"Bt_Delete_Range"_s, u"Delete"_s, {200, y, 90, 28}, [this] { Bt_Delete_RangeClick(); });
    bt_run = New_Button(edits, u"bt_run"_s, u"Run"_s, {320, y, 90, 28}, [this] { Bt_RunClick(); });
    // Run becomes the dialog's default button, the one the Enter key presses.
    bt_run->setDefault(true);
    Bt_Check_Pers = New_Button(edits, u"Bt_Check_Pers"_s, u"Check Continuity"_s, {416, y, 140, 28},
                               [this] { Bt_Check_PersClick(); });
}

// "Range Fields": the available fields, the arrows, the range's fields and the field's edits.
void TFrm_Define_Range::Build_Range_Fields_Page()
{
    Grp_Field_Range = new QGroupBox(u"Field's Range Definitions"_s, Ts_Range_Fields);
    Grp_Field_Range->setObjectName(u"Grp_Field_Range"_s);
    Grp_Field_Range->resize(width(), 112);
    Set_Align(Grp_Field_Range, TAlign::alBottom);
    Pnl_Range_Fields_Top = New_Panel(Ts_Range_Fields, u"Pnl_Range_Fields_Top"_s, TAlign::alClient);
    Grp_Fields = new QGroupBox(u"Fields List"_s, Pnl_Range_Fields_Top);
    Grp_Fields->setObjectName(u"Grp_Fields"_s);
    Grp_Fields->resize(180, 200);
    Set_Align(Grp_Fields, TAlign::alLeft);
    Lst_Range_Fields = Add_List(Grp_Fields, u"Lst_Range_Fields"_s);
    // The widths given here and for Grp_Fields are starting values; FormResize replaces them with
    // shares of the panel's real width.
    pnl_qff = New_Panel(Pnl_Range_Fields_Top, u"pnl_qff"_s, TAlign::alRight, 540);
    // The label column appears twice so that a row reads like the condition it stands for, for
    // example: Amount, >=, 10, AND, Amount, <=, 20.
    DG_QFF = New_Row_Grid(pnl_qff, u"DG_QFF"_s,
        {{.FieldName = u"QFF_FIELD_LABEL"_s, .Title_Caption = u"Field"_s, .Width = 100},
         {.FieldName = u"QFF_OP1"_s, .Title_Caption = u"Comp. Type"_s, .Width = 70},
         {.FieldName = u"QFF_DEF_MIN"_s, .Title_Caption = u"Min"_s, .Width = 70},
         {.FieldName = u"QFF_LOGICAL_OP"_s, .Title_Caption = u"Logical Op."_s, .Width = 70},
         {.FieldName = u"QFF_FIELD_LABEL"_s, .Title_Caption = u"Field"_s, .Width = 100},
         {.FieldName = u"QFF_OP2"_s, .Title_Caption = u"Comp. Type"_s, .Width = 70},
         {.FieldName = u"QFF_DEF_MAX"_s, .Title_Caption = u"Max"_s, .Width = 70},
         {.FieldName = u"QFF_GET_RNG"_s, .Title_Caption = u"Allow Input"_s, .Width = 70}},
        DS_qff);
    TPanel* arrows = New_Panel(Pnl_Range_Fields_Top, u"Pn_Field_Arrows"_s, TAlign::alClient);
    // Remembered because FormResize passes the arrows' left margin to the width calculation,
    // together with the button's width.
    btn_add_left = 8;
    Bt_Add = New_Button(arrows, u"Bt_Add"_s, u">"_s, {btn_add_left, 40, 40, 30}, [this] { Bt_AddClick(); });
    Bt_Sub = New_Button(arrows, u"Bt_Sub"_s, u"<"_s, {btn_add_left, 80, 40, 30}, [this] { Bt_SubClick(); });

    Lb1_Field_NAME = New_Label(Grp_Field_Range, u"Lb1_Field_NAME"_s, QString(), {10, 28});
    // With automatic sizing off the label keeps its 150 pixels whatever the caption. It ends at
    // 160, just before the operator box at 165; a long field label would otherwise run underneath
    // that box.
    Lb1_Field_NAME->Set_Auto_Size(false);
    Lb1_Field_NAME->resize(150, 20);
    Cmbx_Op1 = New_Combo(Grp_Field_Range, u"Cmbx_Op1"_s, {u">"_s, u"<"_s, u">="_s, u"<="_s, u"="_s, u"<>"_s},
                         {165, 24, 55, 24});
    Ed_Min = New_Edit(Grp_Field_Range, u"Ed_Min"_s, {228, 24, 130, 24}, 50);
    Cmbx_MinDate = New_Combo(Grp_Field_Range, u"Cmbx_MinDate"_s, {}, {228, 24, 130, 24});
    // Joins the two comparisons of one field. Rdg_Or_And below is a separate setting, stored on
    // its own in QFF_OR_AND.
    Cmbx_Logical_Op = New_Combo(Grp_Field_Range, u"Cmbx_Logical_Op"_s, {u"OR"_s, u"AND"_s}, {366, 40, 65, 24});
    Lb2_Field_NAME = New_Label(Grp_Field_Range, u"Lb2_Field_NAME"_s, QString(), {440, 28});
    Lb2_Field_NAME->Set_Auto_Size(false);
    Lb2_Field_NAME->resize(120, 20);
    Cmbx_Op2 = New_Combo(Grp_Field_Range, u"Cmbx_Op2"_s, {u">"_s, u"<"_s, u">="_s, u"<="_s, u"="_s, u"<>"_s},
                         {565, 24, 55, 24});
    Ed_Max = New_Edit(Grp_Field_Range, u"Ed_Max"_s, {628, 24, 130, 24}, 50);
    Cmbx_MaxDate = New_Combo(Grp_Field_Range, u"Cmbx_MaxDate"_s, {}, {628, 24, 130, 24});
    Cbx_Get_Range = new QCheckBox(u"Get Range"_s, Grp_Field_Range);
    Cbx_Get_Range->setObjectName(u"Cbx_Get_Range"_s);
    Cbx_Get_Range->setGeometry(10, 70, 120, 24);
    Rdg_Or_And = new TRadioGroup(Grp_Field_Range);
    Rdg_Or_And->setObjectName(u"Rdg_Or_And"_s);
    // The order of the items matters: index 1, "Or", is what saving and loading translate to and
    // from the stored flag.
    Rdg_Or_And->Set_Items({u"And"_s, u"Or"_s});
    Rdg_Or_And->Set_Columns(2);
    Rdg_Or_And->setGeometry(165, 58, 190, 44);
    Bt_Update_Fld_Rng = New_Button(Grp_Field_Range, u"Bt_Update_Fld_Rng"_s, u"Update"_s, {628, 66, 130, 30},
                                   [this] { Bt_Update_Fld_RngClick(); });
    // The panel can change size without the dialog doing so, for instance when its tab page is
    // laid out for the first time. The filter lets FormResize see that too.
    Pnl_Range_Fields_Top->installEventFilter(this);
}

// "Sort Fields": the order on the left, the other fields on the right.
void TFrm_Define_Range::Build_Sort_Fields_Page()
{
    Pn_Sort_Fields = New_Panel(Ts_Sort_Fields, u"Pn_Sort_Fields"_s, TAlign::alClient);
    GroupBox1 = new QGroupBox(u"Sort Order"_s, Pn_Sort_Fields);
    GroupBox1->setObjectName(u"GroupBox1"_s);
    GroupBox1->resize(360, 200);
    Set_Align(GroupBox1, TAlign::alLeft);
    {
        auto* layout = new QVBoxLayout(GroupBox1);
        layout->setContentsMargins(6, 4, 6, 6);
        Lst_Sort_selected = new QListWidget(GroupBox1);
        Lst_Sort_selected->setObjectName(u"Lst_Sort_selected"_s);
        layout->addWidget(Lst_Sort_selected);
        auto* row = new QWidget(GroupBox1);
        // The buttons in this row have fixed positions and no layout, so the row reports no height
        // of its own. The buttons reach down to 32 pixels, and without a minimum the list above
        // could squeeze the row away.
        row->setMinimumHeight(34);
        layout->addWidget(row);
        Bt_Ord_Up = New_Button(row, u"Bt_Ord_Up"_s, u"Up"_s, {0, 2, 70, 30}, [this] { Bt_Ord_UpClick(); });
        bt_Ord_dn = New_Button(row, u"bt_Ord_dn"_s, u"Down"_s, {76, 2, 70, 30}, [this] { bt_Ord_dnClick(); });
        bt_Update_Sort_Ord = New_Button(row, u"bt_Update_Sort_Ord"_s, u"Apply"_s, {152, 2, 80, 30},
                                        [this] { bt_Update_Sort_OrdClick(); });
    }
    GroupBox2 = new QGroupBox(u"Fields"_s, Pn_Sort_Fields);
    GroupBox2->setObjectName(u"GroupBox2"_s);
    GroupBox2->resize(360, 200);
    Set_Align(GroupBox2, TAlign::alRight);
    Lst_Sort_Unselected = Add_List(GroupBox2, u"Lst_Sort_Unselected"_s);
    TPanel* arrows = New_Panel(Pn_Sort_Fields, u"Pn_Sort_Arrows"_s, TAlign::alClient);
    btn_add_sort_left = 8;
    // The arrows point the opposite way from those on the fields page: the chosen sort fields
    // stand on the left, so "<" adds a field and ">" takes it out.
    Bt_Add_Sort_Field = New_Button(arrows, u"Bt_Add_Sort_Field"_s, u"<"_s, {btn_add_sort_left, 40, 40, 30},
                                   [this] { Bt_Add_Sort_FieldClick(); });
    Bt_Sub_Sort_Field = New_Button(arrows, u"Bt_Sub_Sort_Field"_s, u">"_s, {btn_add_sort_left, 80, 40, 30},
                                   [this] { Bt_Sub_Sort_FieldClick(); });
    Bt_Add_All = New_Button(arrows, u"Bt_Add_All"_s, u"<<"_s, {btn_add_sort_left, 130, 40, 30},
                            [this] { Bt_Add_AllClick(); });
    Bt_Sub_All = New_Button(arrows, u"Bt_Sub_All"_s, u">>"_s, {btn_add_sort_left, 170, 40, 30},
                            [this] { Bt_Sub_AllClick(); });
    Pn_Sort_Fields->installEventFilter(this);
}

// "Continuity Check Results"
void TFrm_Define_Range::Build_Results_Page()
{
    TPanel* under = New_Panel(Tbs_Pers_Result, u"Pn_Pers_Bottom"_s, TAlign::alBottom, 36);
    Pers_Res_Grid = new QTableWidget(Tbs_Pers_Result);
    Pers_Res_Grid->setObjectName(u"Pers_Res_Grid"_s);
    // The column count is fixed; Show_Pers_Results adapts to a result by hiding or widening
    // columns, not by adding any.
    Pers_Res_Grid->setColumnCount(Continuity_Columns);
    Pers_Res_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Set_Align(Pers_Res_Grid, TAlign::alClient);
    lbl_missing = New_Label(under, u"lbl_missing"_s, Pers_Results.Missing_Label, {8, 9});
    ZuPrint_Stg1 = new TZuPrint_Stg(under);
    ZuPrint_Stg1->setObjectName(u"ZuPrint_Stg1"_s);
    ZuPrint_Stg1->move(700, 5);
    Set_Anchors(ZuPrint_Stg1, TAnchors(akTop | akRight));
}

// The handlers capture this window, while the queries, as its children, are destroyed after the
// window's own members. Clearing the handlers first keeps a late scroll from running on a window
// that is half gone.
TFrm_Define_Range::~TFrm_Define_Range()
{
    Qry_qbf->AfterScroll = nullptr;
    Qry_qff->AfterScroll = nullptr;
}

// Writes the date and time into the second and third status panels; the first one is left alone.
void TFrm_Define_Range::Show_Clock()
{
    const TDateTime now = Now();
    StatusBar1->Set_Panel_Text(1, Date_To_Str(now));
    StatusBar1->Set_Panel_Text(2, Time_To_Str(now));
}

void TFrm_Define_Range::FormActivate() { Show_Clock(); }

// A window can be shown more than once, for example after being hidden, but the ranges are loaded
// on the first show alone. FormShow goes through Run_Guarded because it opens queries inside Qt's
// event delivery, where an exception must not pass.
void TFrm_Define_Range::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Show_Clock();
    Timer1->start();
    if (!shown_) Run_Guarded([this] { FormShow(); });
}

// Qt sends this event both when the window becomes active and when it stops being active, so the
// state is tested to react to the first case alone.
void TFrm_Define_Range::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// Both accept and reject end here, as does the silent opening, which calls reject without showing
// the window. The timer and the two queries are therefore stopped whichever way the window is
// closed.
void TFrm_Define_Range::done(int result)
{
    Timer1->stop();
    Qry_qff->Close();
    Qry_qbf->Close();
    QDialog::done(result);
}

void TFrm_Define_Range::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// The event is only watched: the result of the base class is returned, so the panels still handle
// their own resize.
bool TFrm_Define_Range::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && (watched == Pnl_Range_Fields_Top || watched == Pn_Sort_Fields))
        FormResize();
    return QDialog::eventFilter(watched, event);
}

void TFrm_Define_Range::FormResize()
{
    // A resize can arrive before the pages are built, when there is nothing to measure yet.
    if (!Pnl_Range_Fields_Top || !Pn_Sort_Fields) return;
    const TDefine_Range_Widths w = Define_Range_Widths({.Pnl_Range_Fields_Top = Pnl_Range_Fields_Top->width(),
                                                        .Bt_Add = Bt_Add->width(),
                                                        .btn_add_left = btn_add_left,
                                                        .Pn_Sort_Fields = Pn_Sort_Fields->width(),
                                                        .Bt_Add_Sort_Field = Bt_Add_Sort_Field->width(),
                                                        .btn_add_sort_left = btn_add_sort_left});
    // Only a change lays the panels out again, so the resize their layout makes ends here.
    if (Grp_Fields->width() != w.Grp_Fields) Grp_Fields->resize(w.Grp_Fields, Grp_Fields->height());
    // Only the widths are set. The heights are passed back unchanged, since they belong to the
    // alignment of the panels.
    if (pnl_qff->width() != w.pnl_qff) pnl_qff->resize(w.pnl_qff, pnl_qff->height());
    if (GroupBox1->width() != w.GroupBox1) GroupBox1->resize(w.GroupBox1, GroupBox1->height());
    if (GroupBox2->width() != w.GroupBox2) GroupBox2->resize(w.GroupBox2, GroupBox2->height());
}

// Loads the window once the caller has set the QBF_ members. The order counts: the groups must be
// open before the ranges that look up their names, and the ranges query needs its statement before
// it is opened. Opening it scrolls to the first range, and that scroll loads the rest of the
// window.
void TFrm_Define_Range::FormShow()
{
    // Set before anything can fail, so an error while loading is not repeated at the next show.
    shown_ = true;
    setWindowTitle(Translate(u"Define QBF"_s));
    // The results tab stays hidden until a continuity check has something to show;
    // Show_Pers_Results makes it visible.
    PageControl1->setTabVisible(PageControl1->indexOf(Tbs_Pers_Result), false);
    // For type "T" the object is a table, and its description goes into the title. If the store
    // has none, the plain title set above remains.
    if (QBF_TYPE == u"T"_s) {
        if (const std::optional<QString> description = Store().Table_Description())
            setWindowTitle(Translate(u"Query By Form Definition for :"_s) + *description);
    }
    PageControl1->setCurrentWidget(Ts_QBF_List);
    Qry_Groups->Close();
    Qry_Groups->Open();
    Store().Set_Ranges_Query(*Qry_qbf);
    ZuPrint_Stg1->Set_ZU_REP_STG(Pers_Res_Grid);
    ZuPrint_Stg1->Set_ZU_REP_OBJ_NO(QBF_OBJ_NO);
    Qry_qbf->Open();
}

// Reads the rows again after a change in the database. Opening scrolls, so the AfterScroll handler
// reloads the edits, and a caller that wants to stay on the same row has to locate it afterwards.
void TFrm_Define_Range::Reopen(TDRXQVQuery& q)
{
    q.Close();
    q.Open();
}

// Passes the window's state to Define_Range_Buttons and puts the answer on the buttons. It has to
// run after each change of NewMode, Enable_Btn, sort_moved_ or the set of ranges, as nothing else
// keeps the buttons in step. The captions are set too, because Delete cancels while a new range is
// being entered.
void TFrm_Define_Range::Apply_Buttons()
{
    const bool has_ranges = Qry_qbf->Active() && !Qry_qbf->IsEmpty();
    const TDefine_Range_Buttons b = Define_Range_Buttons({.Manag_Athorization = Manag_Athorization,
                                                          .Enable_Btn = Enable_Btn,
                                                          .Has_Ranges = has_ranges,
                                                          .NewMode = NewMode,
                                                          .Sort_Moved = sort_moved_});
    Bt_New_Range->setEnabled(b.New);
    Bt_Add_Range->setEnabled(b.Add);
    Bt_Delete_Range->setEnabled(b.Delete);
    bt_run->setEnabled(b.Run);
    Bt_Add->setEnabled(b.Field_Arrows);
    Bt_Sub->setEnabled(b.Field_Arrows);
    Bt_Update_Fld_Rng->setEnabled(b.Field_Update);
    bt_Update_Sort_Ord->setEnabled(b.Sort_Apply);
    Bt_Add_Range->setText(Translate(b.Add_Caption));
    Bt_Delete_Range->setText(Translate(b.Delete_Caption));
}

// Rebuilds the three lists from Lists and selects the given rows; -1 or a row past the end selects
// nothing. The rows keep the order of the vectors in Lists, which is what allows the click
// handlers to pass a currentRow straight to Lists. Callers must read the rows they want to keep
// before the call, since clearing a list loses its selection.
void TFrm_Define_Range::Fill_List_Widgets(int select_field, int select_sorted, int select_unsorted)
{
    const auto fill = [](QListWidget* list, const auto& items, auto text, auto name, int select) {
        // Keeps the list from reporting row changes while it is emptied and filled.
        const QSignalBlocker block(list);
        list->clear();
        for (const auto& item : items) {
            auto* row = new QListWidgetItem(text(item), list);
            row->setData(Field_Name_Role, name(item));
        }
        if (select >= 0 && select < list->count()) list->setCurrentRow(select);
    };
    fill(Lst_Range_Fields, Lists.Range_Fields(), [](const TRange_Obj& f) { return f.FieldLabel; },
         [](const TRange_Obj& f) { return f.FIELDNAME; }, select_field);
    for (int i = 0; i < Lst_Range_Fields->count(); ++i)
        Lst_Range_Fields->item(i)->setData(Field_Type_Role, Lists.Range_Fields()[std::size_t(i)].FieldTYPE);
    const auto label = [](const TRange_Sort_Item& s) { return s.Label; };
    const auto str = [](const TRange_Sort_Item& s) { return s.Str; };
    fill(Lst_Sort_selected, Lists.Sort_Selected(), label, str, select_sorted);
    fill(Lst_Sort_Unselected, Lists.Sort_Unselected(), label, str, select_unsorted);
}

// Collects the fields that can be offered for a range: those of the caller's query, or for type
// "T" those of the table. Without a query the vector stays as it was, which for the caller here
// means empty.
void TFrm_Define_Range::Load_Owner_Fields(std::vector<TRange_Obj>& fields)
{
    if (QBF_TYPE != u"T"_s) {
        if (!QBF_QRY) return;
        for (int i = 0; i < QBF_QRY->FieldCount(); ++i) {
            const TField& f = QBF_QRY->Fields(i);
            // The name is put in upper case, as Bt_SubClick also does, so a field has the same
            // spelling whichever way it gets into Lists.
            fields.push_back({.FIELDNAME = f.FieldName().toUpper(),
                              .FieldLabel = Translate(f.DisplayLabel()),
                              .FieldTYPE = Range_Field_Type_Of(f.Class(), f.Date_Time_Kind())});
        }
        return;
    }
    fields = Store().Table_Fields();
}

// Loads everything that belongs to the current range. Enable_Btn and Qfs_No come first, because
// the later steps and the buttons depend on them. Besides the scroll itself, Bt_Add_RangeClick
// calls this after saving and Bt_Delete_RangeClick calls it to drop a new range.
void TFrm_Define_Range::Qry_qbfAfterScroll()
{
    const bool has_ranges = !Qry_qbf->IsEmpty();
    const int res_group = has_ranges ? Qry_qbf->FieldByName(u"QBF_RES_GROUP"_s).AsInteger() : 0;
    // Group 0 means the range is tied to no group, so the group check is skipped and counts as
    // passed. For group 5, say, Check_User_Group(5) decides.
    Enable_Btn = Range_Enable_Btn(Manag_Athorization, res_group, res_group == 0 || Check_User_Group(res_group));
    // Without a range the number is 0, and the sort order and fields below are then asked for
    // under 0.
    Qfs_No = has_ranges ? Qry_qbf->FieldByName(u"QBF_NO"_s).AsInteger() : 0;

    const TRange_Store store = Store();
    const std::vector<TRange_Sort_Item> sort_order = store.Sort_Order(Qfs_No);
    store.Set_Fields_Query(*Qry_qff, Qfs_No);

    std::vector<TRange_Obj> owner_fields;
    Load_Owner_Fields(owner_fields);
    // Opening the fields query scrolls it, and QRY_QFFAfterScroll fills the field edits.
    Qry_qff->Open();

    if (has_ranges) {
        // Moving to a stored range abandons a new one that has not been added yet; its typed
        // values are overwritten here.
        NewMode = false;
        SELECT_GROUP->setText(QString::number(res_group));
        SELECT_GROUP->Do_Tran(SELECT_GROUP);
        Ed_Range_Code->setText(QString::number(Qfs_No));
        Ed_Range_DESCRIPTION->setText(Field_Text(*Qry_qbf, u"QBF_DESCRIPTION"_s));
        Ed_Report_Name->setText(Field_Text(*Qry_qbf, u"QBF_REP_NAME"_s));
        Cbx_Qbf_By_filter->setChecked(Field_Text(*Qry_qbf, u"QBF_BY_FILTER"_s) == u"T"_s);
    }

    QStringList range_fields;
    // The loop leaves the query at its end, so First follows to make the first field current again
    // and have the edits show it.
    for (Qry_qff->First(); !Qry_qff->Eof(); Qry_qff->Next()) range_fields << Field_Text(*Qry_qff, u"QFF_FIELD_NAME"_s);
    Qry_qff->First();
    Lists.Load(owner_fields, range_fields, sort_order);
    // The order has just been read from the database, so there is no move waiting to be applied.
    sort_moved_ = false;
    Fill_List_Widgets();
    Apply_Buttons();
    // With no range to show, the window goes straight to entering a new one. This comes last
    // because Bt_New_RangeClick sets NewMode and works out the buttons again from it.
    if (!has_ranges) Bt_New_RangeClick();
}

// Shows the current field's conditions in the edits, or clears them if the range has no fields. It
// also switches between text edits and date lists, so it must run before Bt_Update_Fld_RngClick
// reads those controls.
void TFrm_Define_Range::QRY_QFFAfterScroll()
{
    const bool has_field = Qry_qff->Active() && !Qry_qff->IsEmpty();
    const QString label = has_field ? Field_Text(*Qry_qff, u"QFF_FIELD_LABEL"_s) : QString();
    Lb1_Field_NAME->Set_Caption(label);
    Lb2_Field_NAME->Set_Caption(label);
    if (!has_field) {
        for (QComboBox* c : {Cmbx_Op1, Cmbx_Op2, Cmbx_Logical_Op, Cmbx_MinDate, Cmbx_MaxDate}) c->setCurrentIndex(-1);
        Ed_Min->clear();
        Ed_Max->clear();
        Cbx_Get_Range->setChecked(false);
        Rdg_Or_And->Set_Item_Index(0);
        return;
    }
    Select_Text(Cmbx_Op1, Field_Text(*Qry_qff, u"QFF_OP1"_s));
    Select_Text(Cmbx_Op2, Field_Text(*Qry_qff, u"QFF_OP2"_s));
    Select_Text(Cmbx_Logical_Op, Field_Text(*Qry_qff, u"QFF_LOGICAL_OP"_s));
    const bool dates = Is_Date_Kind(Qry_qff->FieldByName(u"QFF_FIELDTYPE"_s).AsInteger());
    Ed_Min->setVisible(!dates);
    Ed_Max->setVisible(!dates);
    Cmbx_MinDate->setVisible(dates);
    Cmbx_MaxDate->setVisible(dates);
    if (dates) {
        const auto select_code = [](QComboBox* c, const QString& code) {
            const int index = Code_Index(code);
            // A code outside the list selects nothing. With four entries, "2" selects the third,
            // while "4" and an unreadable code both leave the box empty.
            c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
        };
        select_code(Cmbx_MinDate, Field_Text(*Qry_qff, u"QFF_DEF_MIN"_s));
        select_code(Cmbx_MaxDate, Field_Text(*Qry_qff, u"QFF_DEF_MAX"_s));
    } else {
        Ed_Min->setText(Field_Text(*Qry_qff, u"QFF_DEF_MIN"_s));
        Ed_Max->setText(Field_Text(*Qry_qff, u"QFF_DEF_MAX"_s));
    }
    Cbx_Get_Range->setChecked(Field_Text(*Qry_qff, u"QFF_GET_RNG"_s) == u"T"_s);
    // "T" selects "Or"; any other value, including an empty one, selects "And".
    Rdg_Or_And->Set_Item_Index(Field_Text(*Qry_qff, u"QFF_OR_AND"_s) == u"T"_s ? 1 : 0);
}

// Made anew for each use because QBF_TYPE and QBF_OBJ_NO are assigned after construction; a store
// built in the constructor would not know them.
TRange_Store TFrm_Define_Range::Store() const { return {QBF_TYPE, QBF_OBJ_NO}; }

int TFrm_Define_Range::Get_Next_Range_Code() { return Store().Next_Range_No(); }

// Prepares the first page for a new range and stores nothing; the row is written by
// Bt_Add_RangeClick. Qfs_No is not changed, so the field and sort pages still belong to the range
// the grid stands on.
void TFrm_Define_Range::Bt_New_RangeClick()
{
    Ed_Range_Code->setText(QString::number(Get_Next_Range_Code()));
    SELECT_GROUP->setText(u"0"_s);
    Lb_Select_GRoup->Set_Caption(Translate(u"(Empty)"_s));
    Ed_Range_DESCRIPTION->clear();
    Ed_Report_Name->clear();
    Cbx_Qbf_By_filter->setChecked(false);
    NewMode = true;
    Apply_Buttons();
}

// Stores the edits as a new range or over the current one, depending on NewMode, then reads the
// ranges again and returns to the saved one.
void TFrm_Define_Range::Bt_Add_RangeClick()
{
    if (Ed_Range_DESCRIPTION->text().isEmpty()) {
        Current_Ui_Port().Show_Message(u"Please Insert Range DESCRIPTION!"_s);
        Ed_Range_DESCRIPTION->setFocus();
        return;
    }
    const QString description = Range_Description_To_Store(Ed_Range_DESCRIPTION->text());
    // The text as it will be stored goes back into the edit, so the user sees exactly what is
    // saved.
    Ed_Range_DESCRIPTION->setText(description);
    bool ok = false;
    const int group = SELECT_GROUP->text().trimmed().toInt(&ok);
    const int code = Ed_Range_Code->text().trimmed().toInt();
    const TStored_Range range{.QBF_NO = code,
                              .Description = description,
                              .Rep_Name = Ed_Report_Name->text(),
                              .Res_Group = ok ? group : 0,
                              .By_Filter = Cbx_Qbf_By_filter->isChecked()};
    // A group text that is not a number has been turned into 0, no group, by this point, so it
    // does not stop the save.
    if (NewMode) {
        Store().Insert_Range(range);
        // Only a stored range leaves the new-range state: a refused insert must not turn the
        // next "Add" into an update of another window's range under the same code.
        NewMode = false;
    } else {
        Store().Update_Range(range);
    }
    // The saved range stays the current one.
    loading_ = true;
    // The flag must be cleared on failure as well; left set, it would stop the window from loading
    // any range the user scrolls to afterwards.
    try {
        Reopen(*Qry_qbf);
    } catch (...) {
        loading_ = false;
        throw;
    }
    loading_ = false;
    // If the saved range is not among the rows read, the first one becomes current instead.
    if (!Qry_qbf->Locate(u"QBF_NO"_s, {code})) Qry_qbf->First();
    // The reopening above was kept from loading anything, so the load is done here, once the right
    // row is current.
    Qry_qbfAfterScroll();
}

void TFrm_Define_Range::Bt_Delete_RangeClick()
{
    // While a new range is being entered this button cancels it: nothing is deleted and the
    // current range is loaded again. If there are no ranges at all, that load starts a new one
    // once more.
    if (NewMode) {
        NewMode = false;
        Qry_qbfAfterScroll();
        return;
    }
    if (Qry_qbf->IsEmpty()) {
        Show_Or_Log_Msg(Translate(u"No Ranges To Delete"_s));
        return;
    }
    // The question lets events run while it waits, so the window may be destroyed or the query
    // closed before the answer arrives. The condition tests self before it touches Qry_qbf, and
    // that order must stay.
    const QPointer<TFrm_Define_Range> self(this);
    if (Current_Ui_Port().Confirm(Translate(u"Are you sure you want to delete the QBF record ?"_s),
                                  TUi_Buttons::Ok_Cancel, TUi_Icon::Warning) != TUi_Answer::Ok ||
        !self || !Qry_qbf->Active() || Qry_qbf->IsEmpty())
        return;
    Store().Delete_Range(Qry_qbf->FieldByName(u"QBF_NO"_s).AsInteger());
    // Reopening loads the first range left, or switches to a new one.
    Reopen(*Qry_qbf);
}

void TFrm_Define_Range::Insert_To_QFF(const TRange_Obj& field) { Store().Insert_Field(Qfs_No, field); }

void TFrm_Define_Range::Delete_Fld_From_QFF(int field_no) { Store().Delete_Field(Qfs_No, field_no); }

// Moves the selected field from the available list into the range. Lists gives the field up first,
// the row is then stored, and the reopened query shows it. No available field is selected
// afterwards, while both sort lists keep their rows.
void TFrm_Define_Range::Bt_AddClick()
{
    const int index = Lst_Range_Fields->currentRow();
    if (index < 0) return;
    const std::optional<TRange_Obj> field = Lists.Take_Field(index);
    if (!field) return;
    Insert_To_QFF(*field);
    Reopen(*Qry_qff);
    Fill_List_Widgets(-1, Lst_Sort_selected->currentRow(), Lst_Sort_Unselected->currentRow());
}

// The reverse of Bt_AddClick. Everything needed from the row is read before the delete, since the
// reopened query no longer has it. Return_Field tells where the field went in the available list,
// and that row is selected.
void TFrm_Define_Range::Bt_SubClick()
{
    if (!Qry_qff->Active() || Qry_qff->IsEmpty()) return;
    const TRange_Obj field{.FIELDNAME = Field_Text(*Qry_qff, u"QFF_FIELD_NAME"_s).toUpper(),
                           .FieldLabel = Field_Text(*Qry_qff, u"QFF_FIELD_LABEL"_s),
                           .FieldTYPE = Qry_qff->FieldByName(u"QFF_FIELDTYPE"_s).AsInteger()};
    const int field_no = Qry_qff->FieldByName(u"QFF_FIELD_NO"_s).AsInteger();
    const int index = Lists.Return_Field(field);
    Delete_Fld_From_QFF(field_no);
    Reopen(*Qry_qff);
    Fill_List_Widgets(index, Lst_Sort_selected->currentRow(), Lst_Sort_Unselected->currentRow());
}

// Saves the edits over the current field. The field number is kept from before the reopening,
// because the query is at another row until Locate finds the field again.
void TFrm_Define_Range::Bt_Update_Fld_RngClick()
{
    if (!Qry_qff->Active() || Qry_qff->IsEmpty()) return;
    const int type = Qry_qff->FieldByName(u"QFF_FIELDTYPE"_s).AsInteger();
    const int field_no = Qry_qff->FieldByName(u"QFF_FIELD_NO"_s).AsInteger();
    const bool dates = Is_Date_Kind(type);
    Store().Update_Field(
        Qfs_No, field_no,
        {.Op1 = Cmbx_Op1->currentText(),
         .Op2 = Cmbx_Op2->currentText(),
         .Logical_Op = Cmbx_Logical_Op->currentText(),
         .Def_Min = dates ? QString::number(Cmbx_MinDate->currentIndex()) : Ed_Min->text(),
         .Def_Max = dates ? QString::number(Cmbx_MaxDate->currentIndex()) : Ed_Max->text(),
         .May_Change = Cbx_Get_Range->isChecked(),
         .Or_Group = Rdg_Or_And->Item_Index() == 1});
    Reopen(*Qry_qff);
    // The updated field stays the current one.
    Qry_qff->Locate(u"QFF_FIELD_NO"_s, {field_no});
}

// Moves a field into the sort order in Lists alone; the database changes when the order is
// applied. If nothing could be moved, sort_moved_ keeps its value, so an idle click does not count
// as a change.
void TFrm_Define_Range::Bt_Add_Sort_FieldClick()
{
    if (!Lists.Select_Sort(Lst_Sort_Unselected->currentRow())) return;
    sort_moved_ = true;
    // Selects the last field of the order: with three sort fields after the move, that is row 2.
    // The other list is left without a selection.
    Fill_List_Widgets(Lst_Range_Fields->currentRow(), int(Lists.Sort_Selected().size()) - 1, -1);
    Apply_Buttons();
}

// The mirror of Bt_Add_Sort_FieldClick: here the last unselected field becomes the current one and
// the sort order loses its selection.
void TFrm_Define_Range::Bt_Sub_Sort_FieldClick()
{
    if (!Lists.Unselect_Sort(Lst_Sort_selected->currentRow())) return;
    sort_moved_ = true;
    Fill_List_Widgets(Lst_Range_Fields->currentRow(), -1, int(Lists.Sort_Unselected().size()) - 1);
    Apply_Buttons();
}

void TFrm_Define_Range::Bt_Add_AllClick()
{
    // False means there was nothing to move, and the flag, lists and buttons are left as they are.
    if (!Lists.Select_All_Sort()) return;
    sort_moved_ = true;
    Fill_List_Widgets(Lst_Range_Fields->currentRow());
    Apply_Buttons();
}

void TFrm_Define_Range::Bt_Sub_AllClick()
{
    if (!Lists.Unselect_All_Sort()) return;
    sort_moved_ = true;
    Fill_List_Widgets(Lst_Range_Fields->currentRow());
    Apply_Buttons();
}

// A negative or unchanged row means the field did not move. Otherwise the selection follows it: a
// field going from row 2 to row 1 leaves row 1 selected, so repeated clicks keep moving the same
// field.
void TFrm_Define_Range::Bt_Ord_UpClick()
{
    const int from = Lst_Sort_selected->currentRow();
    const int to = Lists.Sort_Up(from);
    if (to < 0 || to == from) return;
    sort_moved_ = true;
    Fill_List_Widgets(Lst_Range_Fields->currentRow(), to, Lst_Sort_Unselected->currentRow());
    Apply_Buttons();
}

void TFrm_Define_Range::bt_Ord_dnClick()
{
    const int from = Lst_Sort_selected->currentRow();
    const int to = Lists.Sort_Down(from);
    if (to < 0 || to == from) return;
    sort_moved_ = true;
    Fill_List_Widgets(Lst_Range_Fields->currentRow(), to, Lst_Sort_Unselected->currentRow());
    Apply_Buttons();
}

// Writes the whole order for the current range. The flag is cleared after the write, so if the
// write throws, the moves still count as not applied.
void TFrm_Define_Range::bt_Update_Sort_OrdClick()
{
    Store().Write_Sort_Order(Qfs_No, Lists.Sort_Selected());
    sort_moved_ = false;
    Apply_Buttons();
}

// The leading :: is required, because the member of the same name hides the free function. That
// function gets just the three keys and not Lists, so sort moves which have not been applied do
// not take part.
QString TFrm_Define_Range::Get_OrdStr() const { return ::Get_OrdStr(QBF_TYPE, QBF_OBJ_NO, Qfs_No); }

// Gets the conditions for a run. An empty optional means stop: the entry was not confirmed, or
// this window is gone. A default result means the range has no fields, and the run goes on without
// conditions. Otherwise the result carries the filter and its description from the entry window.
std::optional<TFrm_Define_Range::TEntry_Result> TFrm_Define_Range::Ask_Range_Values()
{
    const TRange_Store store = Store();
    const bool has_fields = store.Has_Fields(Qfs_No);
    const bool may_change = has_fields && store.Has_Input_Fields(Qfs_No);
    if (!has_fields) return TEntry_Result{};

    const QPointer<TFrm_Define_Range> self(this);
    // Guarded because the entry window is a child of this one and can be destroyed with it while
    // exec runs. Deleting through the guard is then harmless, as deleting a null pointer does
    // nothing.
    const QPointer<TFrm_Select_Range> entry(new TFrm_Select_Range(this));
    entry->QBF_OBJ_No = QBF_OBJ_NO;
    entry->QBF_TYPE = QBF_TYPE;
    entry->Old_Selected_Range = Qfs_No;
    entry->Qbf_by_Filter = QBF_BY_FILTER;
    const auto free_entry = [&entry] { delete entry.data(); };
    std::optional<TEntry_Result> result;
    try {
        if (may_change) {
            entry->exec();
        } else {
            // No field allows input, so the user is not asked: the entry window is prepared and
            // its Go click is called from here, which produces the same results without showing
            // it.
            entry->In_Show(entry);
            entry->Bt_GoClick(entry);
        }
        if (self && entry && entry->Qbf_was_activated)
            result = TEntry_Result{true, entry->Filter_Result, entry->Desc_Condition};
    } catch (...) {
        free_entry();
        throw;
    }
    free_entry();
    if (!self) return std::nullopt;
    return result;
}

// Applies the current range to the caller's query and its detail query, then closes the window as
// accepted.
void TFrm_Define_Range::Bt_RunClick()
{
    // The check box can turn filtering on but not off: if the caller asked for it, it stays on.
    if (Cbx_Qbf_By_filter->isChecked()) QBF_BY_FILTER = true;
    if (!QBF_QRY) throw EDrxError(Translate(u"Query not Created"_s));
    const QPointer<TFrm_Define_Range> self(this);
    const std::optional<TEntry_Result> entry = Ask_Range_Values();
    // The entry may have been open for a while, so this window and the caller's query are tested
    // again before use.
    if (!self || !entry || !QBF_QRY) return;
    const QString rep_name =
        Qry_qbf->Active() && !Qry_qbf->IsEmpty() ? Field_Text(*Qry_qbf, u"QBF_REP_NAME"_s) : QString();
    Apply_Range_To_Query(*QBF_QRY, QBF_QRY_DET, {.QBF_TYPE = QBF_TYPE,
                                                 .QBF_OBJ_NO = QBF_OBJ_NO,
                                                 .QBF_REP_NAME = rep_name,
                                                 .By_Filter = QBF_BY_FILTER,
                                                 .Has_Fields = entry->Has_Fields,
                                                 .Filter_Result = entry->Filter_Result,
                                                 .Desc_Condition = entry->Desc_Condition,
                                                 .Order = Get_OrdStr()});
    // Applying the range works on the caller's queries; the window is tested once more before its
    // members are touched.
    if (!self) return;
    Range_was_selected = true;
    accept();
}

// Applies the range as Bt_RunClick does, but without the detail query and the report name, then
// checks the rows for continuity. The window stays open to show the result.
void TFrm_Define_Range::Bt_Check_PersClick()
{
    if (Cbx_Qbf_By_filter->isChecked()) QBF_BY_FILTER = true;
    if (!QBF_QRY) throw EDrxError(Translate(u"Query not Created"_s));
    const QPointer<TFrm_Define_Range> self(this);
    const std::optional<TEntry_Result> entry = Ask_Range_Values();
    if (!self || !entry || !QBF_QRY) return;
    // Read once and used twice: the query is sorted by it and the fields to check are taken from
    // it, so the two agree.
    const QString order = Get_OrdStr();
    Apply_Range_To_Query(*QBF_QRY, nullptr,
                         {.QBF_TYPE = QBF_TYPE,
                          .QBF_OBJ_NO = QBF_OBJ_NO,
                          .By_Filter = QBF_BY_FILTER,
                          .Has_Fields = entry->Has_Fields,
                          .Filter_Result = entry->Filter_Result,
                          .Desc_Condition = entry->Desc_Condition,
                          .Order = order},
                         TRange_Use::Continuity_Check);
    const TContinuity_Fields fields = Continuity_Fields(order);
    // An order that yields nothing to check ends here, with the range already applied to the
    // query.
    if (!self || !fields.Checks() || !QBF_QRY) return;
    Check_Continuity(fields, *QBF_QRY, Pers_Results);
    Show_Pers_Results();
}

// Copies the last check's results into the grid. The rows are filled in any case, but the tab is
// shown just when the results ask for it.
void TFrm_Define_Range::Show_Pers_Results()
{
    const TContinuity_Results& r = Pers_Results;
    QStringList header;
    for (const QString& h : r.Header) header << h;
    Pers_Res_Grid->setHorizontalHeaderLabels(header);
    for (int c = 0; c < Continuity_Columns; ++c) {
        const std::optional<int> width = r.Widths[std::size_t(c)];
        // A column without a width keeps the one it has. Width 0 hides the column, and a positive
        // width such as 80 shows it again at that size, which undoes the hiding by an earlier
        // check.
        if (!width) continue;
        Pers_Res_Grid->setColumnHidden(c, *width == 0);
        if (*width > 0) Pers_Res_Grid->setColumnWidth(c, *width);
    }
    Pers_Res_Grid->setRowCount(int(r.Rows.size()));
    for (int row = 0; row < int(r.Rows.size()); ++row)
        for (int c = 0; c < Continuity_Columns; ++c)
            Pers_Res_Grid->setItem(row, c, new QTableWidgetItem(r.Rows[std::size_t(row)][std::size_t(c)]));
    if (!r.Show_Page) return;
    Align_Child_Controls(Tbs_Pers_Result);
    lbl_missing->Set_Caption(r.Missing_Label);
    const int page = PageControl1->indexOf(Tbs_Pers_Result);
    PageControl1->setTabVisible(page, true);
    PageControl1->setCurrentIndex(page);
    // The printout is described by the SQL that was checked, or by an empty text if the query no
    // longer exists.
    ZuPrint_Stg1->Set_ZU_REP_STG_Desc(QBF_QRY ? QBF_QRY->SQL.Text() : QString());
}

// Reports a selection without applying a range, so the caller's query keeps the statement it has.
void TFrm_Define_Range::btn_view_allClick()
{
    Range_was_selected = true;
    accept();
}

// Leaves Range_was_selected as it is, and so the caller learns that nothing was chosen.
void TFrm_Define_Range::btn_exitClick()
{
    reject();
}

namespace {

// Runs one window from start to end and tells whether a range, or viewing all, was chosen. The
// QBF_ members are set between construction and exec because FormShow reads them.
bool Open_Define_Range(QWidget* owner, const TQBF_Open_Request& request, bool silent)
{
    TFrm_Define_Range window(owner);
    window.QBF_TYPE = request.QBF_TYPE;
    window.QBF_OBJ_NO = request.QBF_OBJ_NO;
    window.QBF_QRY = request.QBF_QRY;
    window.QBF_QRY_DET = request.QBF_QRY_DET;
    window.QBF_BY_FILTER = request.QBF_BY_FILTER;
    // A silent request shows no window: it counts as selected at once, and reject still runs done
    // to close the queries.
    if (silent) {
        window.Range_was_selected = true;
        window.reject();
    } else {
        window.exec();
    }
    return window.Range_was_selected;
}

}  // namespace

// Registers the two ways into this window, one for a button and one for a table. Until this has
// run, neither of them leads here.
void Install_Range_Windows()
{
    Set_QBF_Window_Opener([](QWidget* button, const TQBF_Open_Request& request) {
        // The window belongs to the button's top-level window or, without a button, to the active
        // one. Whether a range was selected is not passed on here, unlike in the hook below.
        Open_Define_Range(button ? button->window() : QApplication::activeWindow(), request, false);
    });
    Set_Range_Window_Hook([](const TRange_Window_Request& request) {
        // The type is fixed to "T" with the table's number as the object, and no detail query is
        // given. The returned value tells the requester whether to go on.
        return Open_Define_Range(QApplication::activeWindow(),
                                 {.QBF_QRY = request.Qry, .QBF_TYPE = u"T"_s, .QBF_OBJ_NO = request.Table_Id,
                                  .QBF_BY_FILTER = request.By_Filter},
                                 request.Silent);
    });
}
