#pragma once

#include "foundation/util/date_time.h"
#include "foundation/util/owned_list.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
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

// The characters of a number: "$" + hex digits (0-9, A-F) and the decimal separator for a text
// that begins with "$"; otherwise digits, "-" and the decimal separator.
QString Clean_Float_Str(const QString& text);
// The same without the decimal separator.
QString Clean_Int_Str(const QString& text);

// The number of the text's digits, "-" and decimal separators; the default for an empty text
// or one that does not convert. Never raises.
double Str_To_Float_Def(const QString& text, double def);

// Pieces each followed by the separator, one text element per piece (two separators in a row
// give an empty element). A non-empty rest after the last separator is one more element.
void Str_To_Var_Array(const QString& text, const QString& separator, QVariantList& values);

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

// The DATA of the code table's lines in line order, each cut to 253 characters without
// trailing blanks and with one blank appended; nothing for table 0. Errors rise.
void Load_Values_Lines(QStringList& memo, int table_id);

// By the pattern when given (the platform's letters); otherwise year, month and day digits
// run together, the year unpadded (5 March 2025 -> "20250305").
QString Format_Date_Digits(const QString& format, TDateTime date);
// The time of day by the pattern when given; otherwise "hhnnss".
QString Format_Time_Digits(const QString& format, TDateTime time);

// The factor that turns a quantity in one unit of measure (code table 301, RATIO_MUL /
// RATIO_DIV) into the other, with the numerator and denominator used. 1.0 (and 1/1) for the
// same unit or a ratio that cannot be read; 1.0 for a zero numerator or denominator.
double Calc_Unit_Ratio(int from_unit, int to_unit, int64_t& numerator, int64_t& denominator);

// True when every mask character is "?" or equals the text's at its position; the mask may
// be shorter than the text, never longer.
bool Match_Mask(const QString& mask, const QString& text);

// The names of the folder's entries that are ready to be processed, joined by ",": names
// longer than 4 characters, modified before now less 0.00002 day, that are not a file still
// being written (Is_Partial_File_Name). With a mask ("*" and "?", without regard to case;
// "*.*" is every name) regular files only; with an empty mask every entry, folders included.
// Sorted by name without regard to case. Empty for a missing folder.
QString Find_Ready_File(const QString& folder, const QString& mask);
// The same names as a list (a name may hold a comma).
QStringList Find_Ready_Files(const QString& folder, const QString& mask);
// Whether Find_Ready_Files would list any name; stops at the first.
bool Has_Ready_File(const QString& folder, const QString& mask);

// Whether the file opens for reading (and closes again); false for a missing file, a folder or
// anything else that is no regular file.
bool File_Can_Open(const QString& file_name);
