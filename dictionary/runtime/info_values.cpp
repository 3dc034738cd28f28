/*
 * Carries panel values between a packed text and TInfo entries. Field definitions become entries
 * whose text is cut out of the packed data; once a panel has made controls for them, packing asks
 * those controls for the value through TInfo_Ctrls and otherwise uses the entry's own text.
 * Packing takes the entries one by one through value text, check and write on a working copy, so a
 * refused value leaves the caller's data alone. Freeing goes through the controls first, because
 * the entry owns the object that reaches them.
 */
#include "dictionary/runtime/info_values.h"

#include "dictionary/engine/ctrl_rules.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/packed_data.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Returns false so that a check can report and fail in a single return statement. The text is
// translated here, so callers pass the untranslated wording.
bool Refuse(const QString& message)
{
    Show_Or_Log_Msg(Translate(message));
    return false;
}

QString Yes_No(bool yes)
{
    return yes ? u"T"_s : u"F"_s;
}

}  // namespace

QString Unpack_Info_Text(int FieldType, const QString& Data, int From, int Size)
{
    const QString raw = Get_Packed_Field(Data, From, Size);
    // Leading blanks can be part of a text, so type 4 keeps them: "  ab  " gives "  ab", while
    // another type gives "ab".
    return FieldType == 4 ? Trim_Right(raw) : Trim_Both(raw);
}

std::unique_ptr<TInfo> Info_From_Field_Def(const TDRXQVQuery& QryKnFld, const QString& Data)
{
    const TDRXQVQuery& q = QryKnFld;
    auto info = std::make_unique<TInfo>();
    TInfo& i = *info;
    i.FIELDNAME = Field_Text(q, u"FIELDNAME"_s);
    i.FIELDDISPLAYLABEL = Field_Text(q, u"FIELDDISPLAYLABEL"_s);
    i.SELECTFIELDDISPLAYLABEL = Field_Text(q, u"SELECTFIELDDISPLAYLABEL"_s);
    i.FIELDTYPEID = Field_Int(q, u"FIELDTYPEID"_s);
    i.SELECTID = Field_Int(q, u"SELECTID"_s);
    i.From = Field_Int(q, u"ZUDATA_FROM"_s);
    i.Size = Field_Int(q, u"ZUDATA_SIZE"_s);
    i.Pict = Picture_Mask(Field_Text(q, u"PICTURE"_s));
    i.Top = Field_Int(q, u"DATATOP"_s);
    i.Left = Field_Int(q, u"DATALEFT"_s);
    i.wIDth = Field_Int(q, u"DATAWIDTH"_s);
    i.height = Field_Int(q, u"DATAHEIGHT"_s);
    i.Font = Field_Int(q, u"DATACFONT"_s);
    i.LABELTOP = Field_Int(q, u"LABELTOP"_s);
    i.LABELLEFT = Field_Int(q, u"LABELLEFT"_s);
    i.LABELWIDTH = Field_Int(q, u"LABELWIDTH"_s);
    i.LABELHEIGHT = Field_Int(q, u"LABELHEIGHT"_s);
    i.LABELFONT = Field_Int(q, u"LABELCFONT"_s);
    i.SELECTTOP = Field_Int(q, u"SELECTTOP"_s);
    i.SELECTLEFT = Field_Int(q, u"SELECTLEFT"_s);
    i.SELECTWIDTH = Field_Int(q, u"SELECTWIDTH"_s);
    i.SELECTHEIGHT = Field_Int(q, u"SELECTHEIGHT"_s);
    i.SELECTFONT = Field_Int(q, u"SELECTCFONT"_s);
    i.SELECTLABELTOP = Field_Int(q, u"SELECTLABELTOP"_s);
    i.SELECTLABELLEFT = Field_Int(q, u"SELECTLABELLEFT"_s);
    i.SELECTLABELWIDTH = Field_Int(q, u"SELECTLABELWIDTH"_s);
    i.SELECTLABELHEIGHT = Field_Int(q, u"SELECTLABELHEIGHT"_s);
    i.SELECTLABELFONT = Field_Int(q, u"SELECTCLABELFONT"_s);
    // Depends on FIELDTYPEID, From and Size read above; placed before them it would cut with zeros
    // and trim as type 0.
    i.text = Unpack_Info_Text(i.FIELDTYPEID, Data, i.From, i.Size);
    i.TRUEVALUE = Field_Text(q, u"TRUEVALUE"_s);
    i.FALSEVALUE = Field_Text(q, u"FALSEVALUE"_s);
    i.KindId = Field_Int(q, u"KINDID"_s);
    i.FieldId = Field_Int(q, u"FIELDID"_s);
    const QString hint = Field_Text(q, u"HINT"_s);
    i.TheHINT = hint.isEmpty() ? i.FIELDNAME : hint;
    i.ENABLEHINT = Field_Text(q, u"ENABLEHINT"_s);
    i.HEBREW_ENABLED = Field_Text(q, u"HEBREW_ENABLED"_s);
    i.LOOKUPBYFIELD = Field_Text(q, u"LOOKUPBYFIELD"_s);
    i.LookupResult = Field_Text(q, u"LOOKUPRESULTBYFIELD"_s);
    i.LookupSql1 = Expand_Sql_Vars(Field_Text(q, u"LOOKUP_SQL_1"_s), {});
    i.Loc_sql = Field_Text(q, u"LOOKUP_SQL_2"_s);
    i.dbselect_str = Field_Text(q, u"LOOKUP_STR_CODE"_s) == u"T"_s;
    return info;
}

// The walk leaves the query past its last row, so a caller that needs a certain row afterwards
// must position it again.
void Add_Kind_Infos(TDRXQVQuery& QryKnFld, const QString& Data, bool All, TInfo_List& List)
{
    for (QryKnFld.First(); !QryKnFld.Eof(); QryKnFld.Next()) {
        if (!All && Field_Int(QryKnFld, u"GRIDP"_s) >= 1) continue;
        std::unique_ptr<TInfo> info = Info_From_Field_Def(QryKnFld, Data);
        // The name is copied out first: inside the Add call the entry could already be moved away
        // when its FIELDNAME is read.
        const QString name = info->FIELDNAME;
        List.Add(name, std::move(info));
    }
}

std::unique_ptr<TInfo> Record_No_Info(const TDRXQVQuery& QryKind, int KindId, int RecordNo)
{
    auto info = std::make_unique<TInfo>();
    TInfo& i = *info;
    i.FIELDNAME = u"LINEID"_s;
    i.FIELDDISPLAYLABEL = u"Record No"_s;
    i.FIELDTYPEID = 1;
    i.text = QString::number(RecordNo);
    i.KindId = KindId;
    i.FieldId = 0;
    i.HEBREW_ENABLED = Field_Text(QryKind, u"HEBREW_ENABLED"_s);
    i.Top = Field_Int(QryKind, u"CODETOP"_s);
    i.Left = Field_Int(QryKind, u"CODELEFT"_s);
    i.height = Field_Int(QryKind, u"CODEHEIGHT"_s);
    i.wIDth = Field_Int(QryKind, u"CODEWIDTH"_s);
    i.Font = Field_Int(QryKind, u"CODECFONT"_s);
    i.LABELTOP = Field_Int(QryKind, u"CODELABELTOP"_s);
    i.LABELLEFT = Field_Int(QryKind, u"CODELABELLEFT"_s);
    i.LABELHEIGHT = Field_Int(QryKind, u"CODELABELHEIGHT"_s);
    i.LABELWIDTH = Field_Int(QryKind, u"CODELABELWIDTH"_s);
    i.LABELFONT = Field_Int(QryKind, u"CODECLABELFONT"_s);
    return info;
}

TDateTime Info_Text_To_Date_Time(const QString& text)
{
    double value = 0;
    // The failed conversion is turned into an exception here; otherwise the caller would get 0,
    // which is a valid date value.
    if (!Try_Str_To_Float(text, value))
        throw EDrxError(u"'"_s + text + u"' is not a valid floating point value"_s);
    return value;
}

QString Info_Value_Text(const TInfo& info)
{
    const TInfo_Ctrls* c = info.Ctrls.get();
    if (!c) return info.text;
    switch (info.FIELDTYPEID) {
    case 9:
    case 13:
        return Yes_No(c->Is_True());
    // With a point as decimal sign, a control value of 45000.75 packs as 45000 for type 3, as 0.75
    // for type 11 and as 45000.75 for type 10.
    case 3:
        return Float_To_Str(std::trunc(c->Date_Time()));
    case 11: {
        const TDateTime v = c->Date_Time();
        return Float_To_Str(v - std::trunc(v));
    }
    case 10:
        return Float_To_Str(c->Date_Time());
    case 30:
        return QString::number(c->Color());
    default:
        return c->Edit_Text();
    }
}

bool Validate_Info_Value(int FieldType, const QString& Text)
{
    // Only the right side is trimmed, so " T" fails as a logical value while "T " passes. An empty
    // text passes for the whole-number types but is refused for 9 and 13.
    const QString text = Trim_Right(Text);
    int whole = 0;
    double real = 0;
    switch (FieldType) {
    case 1:
    case 7:
    case 30:
        if (text.isEmpty() || Try_Str_To_Int(text, whole)) return true;
        return Refuse(u"InvalID Integer DATA...!..!!..!!!"_s);
    case 2:
        if (Try_Str_To_Float(text, real)) return true;
        return Refuse(u"InvalID Float DATA...!..!!..!!!"_s);
    case 3:
        if (Try_Str_To_Float(text, real)) return true;
        return Refuse(u"InvalID Date...!..!!..!!!"_s);
    case 9:
    case 13:
        if (text == u"T"_s || text == u"F"_s) return true;
        return Refuse(u"InvalID Logical...!..!!..!!!"_s);
    default:
        return true;
    }
}

bool Pack_Info_Values(QString& Data, const TInfo_List& List)
{
    QString work = Data.isEmpty() ? New_Packed_Data() : Data;
    for (const auto& entry : List) {
        const TInfo* info = entry.Object.get();
        // Entries without an object or of a type that is not packed are passed over before the
        // check, so their text cannot stop the packing.
        if (!info || !Is_Packed_Type(info->FIELDTYPEID)) continue;
        const QString text = Info_Value_Text(*info);
        if (!Validate_Info_Value(info->FIELDTYPEID, text)) return false;  // Data stays as it was
        // From 11 with Size 4 fills the characters 11 to 14. Where two entries cover the same
        // place, the later one in the list wins.
        Put_Packed_Field(work, info->From, info->Size, text);
    }
    Data = work;
    return true;
}

void Free_Info_List(TInfo_List* List)
{
    if (!List) return;
    // Counting down keeps the remaining indexes valid while entries leave the list.
    for (int i = List->Count() - 1; i >= 0; --i) {
        // Has to come before Delete, which destroys the entry and with it the Ctrls object that
        // knows the controls. An entry whose panel was not built has null Ctrls and skips this.
        if (TInfo* info = List->Object(i); info && info->Ctrls) info->Ctrls->Free_Own_Ctrls();
        List->Delete(i);
    }
}
