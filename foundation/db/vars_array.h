#pragma once

// Parameter arrays built from a list of items over a dataset's current row.

#include "foundation/util/owned_list.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

class TDRXQVQuery;

// A calculated lookup field of a table screen.
class TMyTrn_Calc_Fld_Obj : public TList_Object {
public:
    QString Calc_Name;        // the field the dataset really has
    QString Lookup_Sql_1;
    QString LookupByField;
    QString Result_fld_name;
    int Tbl_id = 0;
};

// Calculated-field translations, keyed by the table number in decimal followed at once by a
// field name. Created and filled by the screen engine; null while there is none. The routines
// below only read it.
extern std::unique_ptr<TOwned_String_List<TMyTrn_Calc_Fld_Obj>> Calc_Fld_Trn_List;

// Items each followed by a comma, one element per item: "[%..." a macro expanded by
// Expand_Sql_Macros, "[...]" the text inside the brackets, anything else a field of the
// dataset's current row (translated through Calc_Fld_Trn_List): '"' + text, integers and
// floats as text, date-times as SQL date literals, other classes left unassigned. A field the
// dataset lacks raises. A rest after the last comma that is not blank is one more item.
void Build_Vars_Array(const QString& items, int table_number, TDRXQVQuery& dataset, QVariantList& values);
// Where an element of Build_Vars_Array_Raw came from: a bracketed item (a literal or a macro), a
// field of the date-time class, or another field.
enum class TVar_Source { Bracketed, Date_Field, Other_Field };
// The same, except: an integer literal as its decimal text, texts without the '"' mark and
// date-times as decimal day numbers. sources, when given, receives each element's source.
void Build_Vars_Array_Raw(const QString& items, int table_number, TDRXQVQuery& dataset, QVariantList& values,
                          QList<TVar_Source>* sources = nullptr);
