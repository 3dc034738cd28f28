/*
 * Turns a comma-separated list of items into one value per item, in the order of the list. The
 * list is split and trimmed first; the first character of each item then decides between macro,
 * literal and field of the current row. Both public routines run through Build_Vars, whose raw
 * flag selects how literals, texts and date-times are written.
 */
#include "vars_array.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/util/conversions.h"

std::unique_ptr<TOwned_String_List<TMyTrn_Calc_Fld_Obj>> Calc_Fld_Trn_List;

namespace {

// Marks "not an integer" in Build_Vars; a literal of this very value just keeps its text.
constexpr int No_Number = -99999999;

// Blanks and control characters at either end, as the platform's Trim.
QString Trim(const QString& s)
{
    int b = 0, e = s.size();
    while (b < e && s[b] <= ' ') ++b;
    while (e > b && s[e - 1] <= ' ') --e;
    return s.mid(b, e - b);
}

// The items of a list in which each item is followed by a comma; a rest that is not blank
// after the last comma counts as an item.
QStringList Split_Items(const QString& items)
{
    QStringList out;
    int from = 0;
    // Commas inside brackets split as well, so a bracketed item cannot contain one. An empty item
    // between two commas is kept: "a,,b" gives "a", "" and "b".
    for (int comma = items.indexOf(','); comma >= 0; comma = items.indexOf(',', from)) {
        out << Trim(items.mid(from, comma - from));
        from = comma + 1;
    }
    const QString rest = Trim(items.mid(from));
    if (!rest.isEmpty()) out << rest;
    return out;
}

QString Translated_Field_Name(int table_number, const QString& name)
{
    if (!Calc_Fld_Trn_List) return name;
    // For table 12 and the field "Total" the key is "12Total"; without an entry the name is used
    // as it stands.
    const TMyTrn_Calc_Fld_Obj* entry = Calc_Fld_Trn_List->Find(QString::number(table_number) + name);
    return entry ? entry->Calc_Name : name;
}

void Build_Vars(const QString& items, int table_number, TDRXQVQuery& dataset, QVariantList& values, bool raw,
                QList<TVar_Source>* sources)
{
    // Both lists are emptied first and then grow together, so sources[i] describes values[i]. If a
    // field lookup raises, values keeps the elements built before it.
    values.clear();
    if (sources) sources->clear();
    for (const QString& item : Split_Items(items)) {
        if (item.startsWith('[')) {
            if (sources) *sources << TVar_Source::Bracketed;
            if (item.startsWith(QLatin1String("[%"))) {
                values << Expand_Sql_Macros(item);
                continue;
            }
            // Drops the first and last characters; a lone "[" gives an empty text.
            const QString literal = item.size() >= 2 ? item.mid(1, item.size() - 2) : QString();
            // Only the raw form tries the literal as a number; otherwise the sentinel sends its
            // text through unchanged.
            const int number = raw ? Str_To_Int_Def(literal, No_Number) : No_Number;
            values << (number == No_Number ? literal : QString::number(number));
            continue;
        }
        const TField& field = dataset.FieldByName(Translated_Field_Name(table_number, item));
        if (sources)
            *sources << (field.Class() == TField_Class::DateTime ? TVar_Source::Date_Field : TVar_Source::Other_Field);
        switch (field.Class()) {
        case TField_Class::Text:
            values << (raw ? field.AsString() : QStringLiteral("\"") + field.AsString());
            break;
        case TField_Class::Integer:
            values << QString::number(field.AsLargeInt());
            break;
        case TField_Class::Float:
            values << Float_To_Str(field.AsFloat());
            break;
        case TField_Class::DateTime:
            values << (raw ? Float_To_Str(field.AsDateTime()) : Db_Trn_Sql_Date(field.AsDateTime(), 0));
            break;
        case TField_Class::Boolean:
        case TField_Class::Blob:
            // An invalid value holds the place, so later values still match their items.
            values << QVariant();
            break;
        }
    }
}

}  // namespace

void Build_Vars_Array(const QString& items, int table_number, TDRXQVQuery& dataset, QVariantList& values)
{
    Build_Vars(items, table_number, dataset, values, false, nullptr);
}

void Build_Vars_Array_Raw(const QString& items, int table_number, TDRXQVQuery& dataset, QVariantList& values,
                          QList<TVar_Source>* sources)
{
    Build_Vars(items, table_number, dataset, values, true, sources);
}
