#pragma once

// The values of plain (not data-aware) entry panels, which code-table lines and trailer records
// keep packed into one text: the field entries of a panel, read from a kind's field definitions
// and unpacked from the packed text, their check by field type, and the packing of the values
// their controls hold. The controls themselves are the panel builder's (dictionary/ui); the
// packer reads them through TInfo_Ctrls.

#include "foundation/util/date_time.h"
#include "foundation/util/owned_list.h"

#include <QString>

#include <memory>

class TDRXQVQuery;
struct TInfo;

// What the packer reads from the controls the panel builder made for one entry. The panel's
// controls implement it; an entry without controls packs its text.
class TInfo_Ctrls {
public:
    virtual ~TInfo_Ctrls() = default;
    // The selection edit's text, else the masked edit's (empty without either).
    virtual QString Edit_Text() const = 0;
    // The check box ticked, or item 1 of the radio group selected.
    virtual bool Is_True() const = 0;
    // The date-and-time control's value, else the date or time picker's.
    virtual TDateTime Date_Time() const = 0;
    // The colour panel's colour number (red in the low byte).
    virtual int Color() const = 0;
    // Frees what Free_Info_List frees: the masked edit, the label, the code combo and the
    // selection edit. The other controls go with their parent.
    virtual void Free_Own_Ctrls() = 0;
};

// One field of a panel.
struct TInfo {
    QString FIELDNAME;  // kept whole
    QString FIELDDISPLAYLABEL;
    QString SELECTFIELDDISPLAYLABEL;
    int FIELDTYPEID = 0;
    int SELECTID = 0;
    int From = 0;  // ZUDATA_FROM, 1-based
    int Size = 0;  // ZUDATA_SIZE
    QString Pict;  // edit mask
    // The input control; fonts are Font_List indexes, -1 or below the default font.
    int Top = 0;
    int Left = 0;
    int wIDth = 0;
    int height = 0;
    int Font = -1;
    int LABELTOP = 0;
    int LABELLEFT = 0;
    int LABELWIDTH = 0;
    int LABELHEIGHT = 0;
    int LABELFONT = -1;
    // The companion control and its label.
    int SELECTTOP = 0;
    int SELECTLEFT = 0;
    int SELECTWIDTH = 0;
    int SELECTHEIGHT = 0;
    int SELECTFONT = -1;
    int SELECTLABELTOP = 0;
    int SELECTLABELLEFT = 0;
    int SELECTLABELWIDTH = 0;
    int SELECTLABELHEIGHT = 0;
    int SELECTLABELFONT = -1;
    // Not filled by the loaders.
    int SELECTGRIDP = 0;
    int GreedP = 0;
    int REPORTP = 0;
    QString text;  // the value as text
    QString TRUEVALUE;
    QString FALSEVALUE;
    int KindId = 0;
    int FieldId = 0;
    QString TheHINT;
    QString ENABLEHINT;  // "T": the hint shows
    QString HEBREW_ENABLED;
    QString LOOKUPBYFIELD;  // code field
    QString LookupResult;   // description field
    QString LookupSql1;     // LOOKUP_SQL_1 expanded without parameters
    QString Loc_sql;        // LOOKUP_SQL_2
    bool dbselect_str = false;
    // The controls made for the entry; null until a panel is built.
    std::unique_ptr<TInfo_Ctrls> Ctrls;
};

// Entries under their FIELDNAME; the order is the panel's tab order and the packing order.
using TInfo_List = TOwned_String_List<TInfo>;

// The value of a field in the packed text: the characters From..From+Size-1, trimmed on both
// sides, a text (type 4) on the right only.
QString Unpack_Info_Text(int FieldType, const QString& Data, int From, int Size);

// An entry of the current row of a kind's field definitions (ZUKNFLDDEF), its text unpacked
// from Data. A PICTURE that reads as a positive integer is that line's MASK of the input-mask
// code table; the hint is HINT, or FIELDNAME when that is empty.
std::unique_ptr<TInfo> Info_From_Field_Def(const TDRXQVQuery& QryKnFld, const QString& Data);
// The entries of every row of the field definitions, in their order: all of them with All,
// else those with GRIDP below 1 (not shown in the grid).
void Add_Kind_Infos(TDRXQVQuery& QryKnFld, const QString& Data, bool All, TInfo_List& List);
// The record-number entry of a code table over its kind's row (ZUKIND): "LINEID", labelled
// "Record No", type 1, the number as its text, field 0, the CODE... geometry and fonts.
std::unique_ptr<TInfo> Record_No_Info(const TDRXQVQuery& QryKind, int KindId, int RecordNo);

// The stored value of a date, time or date-and-time entry as a number in the process's format
// settings; a text that is not one raises EDrxError.
TDateTime Info_Text_To_Date_Time(const QString& text);

// The value text an entry packs, by type from its controls: 13 and 9 "T" or "F"; 3 the whole
// days of the picker, 11 the rest, 10 the value, as numbers in the process's format settings;
// 30 the colour in decimal; any other type the edit's text. Without controls: its text.
QString Info_Value_Text(const TInfo& info);

// Whether the text, right-trimmed, is a value of the field type: types 1, 7 and 30 an integer
// (an empty text passes), 2 a real number in the process's format settings, 3 a number (the
// day), 9 and 13 "T" or "F"; any other type passes. A failure shows the translated
// "InvalID ... DATA" text of its kind (Show_Or_Log_Msg).
bool Validate_Info_Value(int FieldType, const QString& Text);

// Writes the values of the entries into Data in list order, each checked with
// Validate_Info_Value and padded or cut to its size at its place; an empty Data starts as a
// new record (253 blanks and "**"). Types 0, 999 and 1000 are passed over. The first value
// that fails stops the packing and puts Data back as it was; the result is whether every
// value passed.
bool Pack_Info_Values(QString& Data, const TInfo_List& List);

// From the last entry to the first: frees the entry's own controls, destroys it and takes it
// out of the list; the list stays, empty. Nothing for no list.
void Free_Info_List(TInfo_List* List);
