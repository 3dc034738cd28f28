#pragma once

// The entry panels of a table view and of the designer: the controls of a kind's field
// definitions, the detail panel with its further pages, the values of a new row (defaults,
// branch, counters) and its key, and the designer's saves of grid and detail layout.

#include <QString>
#include <QVariant>
#include <QVariantList>

class QWidget;
class TDataSource;
class TDBGrid;
class TDRXQVQuery;
class TPageControl;

// The entry controls of every field definition of the kind loaded in dm_Kind, on the
// container, owned by owner. Inside a panel grid the date types take the plain edit and every
// edit is read-only; outside design mode the code edit of types 7 and 24 is hidden where it
// overlaps its combo. Outside a panel grid the query's RequestLive becomes editable. Outside
// design mode the controls are aligned from the direction the query's definition was designed
// in (LANG_DIRECTION "H": right to left).
void Build_Kind_Ctrls(TDRXQVQuery* query, TDataSource* source, QWidget* owner, bool design, bool editable,
                      QWidget* container);

// The table view's detail panel of the definition's detail kind and the pages of its further
// kinds. The panel's default-value and must lists are its own (Panel_Lists_Of). Nothing is
// shown when the object type has no detail kind.
void Build_Detail_Panel(TDRXQVQuery* query, TDataSource* source, QWidget* detail_panel, int table_id,
                        TPageControl* page_control);
// The detail kind Build_Detail_Panel shows for the definition; 0 when its object type has none.
int Tbl_Detail_Kind(int table_id);
// The page control of the further kinds of the object type positioned in Dm_Values: a page
// "TAB" + kind with a scroll box "ScrollB" + kind (Build_Add_Data_Pages: a panel "Page" + kind)
// for each input definition with MAIN_CODE 2 and DATA_TYPE other than 0, when the object type
// has more than one input definition. Visible when it has a page.
void Build_Add_Data_ScrollBoxes(TDRXQVQuery* query, TDataSource* source, TPageControl* page_control, bool design,
                                bool editable, bool place_inside, int detail_kind, QWidget* detail_panel);
void Build_Add_Data_Pages(TDRXQVQuery* query, TDataSource* source, TPageControl* page_control, bool design,
                          bool editable, bool place_inside, int detail_kind, QWidget* detail_panel);
// The designer's detail panel of the definition positioned in Dm_Values.
void Design_Detail_Panel(TDRXQVQuery* query, TDataSource* source, QWidget* detail_panel, TPageControl* page_control);

// Writes the default values of the detail panel's controls into the new row; "[&n]" texts take
// the parameters as plain text (Expand_Default_Text; none: the default is skipped). A text that does not convert for its field
// raises EDrxError.
void Set_Default_Values(QWidget* detail_panel, const QVariantList& parameters);

// Branch (INI General/BRANCH) and current counter values of the definition's detail kind into
// the query's new row. A missing or non-numeric branch raises EDrxError when needed.
void Preset_New_Record(int table_id, TDRXQVQuery& query);
// For the kind loaded in dm_Kind: with draw_counters each counter field draws its next number;
// the key fields ("IS_KEY" T) give their names joined by ";" and their texts (one key: its
// text; several: a list of the texts in order).
void Set_Counters_And_Key(TDRXQVQuery& query, bool draw_counters, QString& key_fields, QVariant& key_values);

// A grid column whose field is the description of a select, database-select or lookup field.
bool Is_Description_Column(const QString& field_name);
// The designer's saves through DM_TABLES: the grid kind's geometry and every visible column
// (in the order shown, with width and title) of the definition; the detail kind's geometry and
// the colours of its pages. A save that fails leaves the rows it had not posted unchanged.
void Save_Grid_Layout(int table_id, QWidget* window, QWidget* add_data_panel, TDBGrid* grid, QWidget* font_source);
void Save_Detail_Layout(int table_id, QWidget* window, QWidget* detail_panel, TPageControl* page_control);

// Every database-select edit of the container looks its description up again.
void Refresh_DbSelect_Descs(QWidget* container);
// The visible, writable edit among the container's direct children with the lowest tab order
// takes the focus.
void Focus_First_Edit(QWidget* container);
