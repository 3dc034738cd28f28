#pragma once

#include <QString>
#include <QVariant>

#include <vector>

// The packed text of code-table lines (ZUVALUES.DATA) and trailer records
// (ZU_TRLR_DATA.RECORD_DATA): 255 characters, fields at 1-based positions in the first 253,
// the end marker "**" at 254-255. Field types are FIELDTYPEID codes.

constexpr int Packed_Data_Length = 255;
constexpr int Packed_Data_Area = 253;  // positions that fields may use
inline const QString Packed_Data_Marker = QStringLiteral("**");

// 253 blanks followed by "**".
QString New_Packed_Data();

// The characters from..from+size-1 (from counted from 1; below 1 reads from 1); shorter or
// empty where the text ends first, empty for a size of 0 or less. Never fails.
QString Get_Packed_Field(const QString& data, int from, int size);

// A read field as the system-parameter readers take it: trimmed on both sides, except a text
// field (type 4), which keeps its blanks.
QString Trim_Packed_Value(int field_type, const QString& raw);

// Writes text into the field: padded with blanks to size or cut to its first size
// characters. The result always has 255 characters and the marker: an empty data becomes a
// new record, a shorter one is padded with blanks, and positions 254-255 are the marker. A
// field is written only within the first 253 positions: the part of a field that runs past
// 253 is dropped, a field that starts there writes nothing, as does a size of 0 or less. A
// start below 1 writes from 1, as Get_Packed_Field reads.
void Put_Packed_Field(QString& data, int from, int size, const QString& text);

// The packed form of a value: typed values become the type's text (1 decimal digits, 2 a real
// number, 3 the day number without fraction, 9/13 "T"/"F", 10 the date-time number, 11 the
// fraction of the day; numbers in the process's format settings, as the readers parse them);
// a text is taken as typed, to be checked by Packed_Value_Error. A null value is empty.
QString Packed_Text(int field_type, const QVariant& value);

// The check of a value text (right-trimmed) against its field type; empty when it passes,
// else the message: 1, 7 and 30 empty or an integer; 2 a real number; 3 a number (the day
// number); 9 and 13 "T" or "F"; every other type passes.
QString Packed_Value_Error(int field_type, const QString& text);

// Packed_Value_Error, with a failure shown translated through Show_Or_Log_Msg.
bool Validate_Packed_Value(int field_type, const QString& text);

// One field of a record to pack, with its value (typed or as typed).
struct TPacked_Field_Value {
    int Field_Type = 0;
    int From = 0;
    int Size = 0;
    QVariant Value;
};

// Whether a field type holds a value in packed data (0, 999 and 1000 do not).
bool Is_Packed_Type(int field_type);

// Writes the fields in list order (the kind's field order), an empty data starting as a new
// record and any other ending as 255 characters with the marker, as Put_Packed_Field gives;
// fields of types 0, 999 and 1000 are passed over. The first value that fails its
// check is reported (Validate_Packed_Value), stops the packing and puts data back to what it
// was before; the result is whether every value passed.
bool Pack_Fields(QString& data, const std::vector<TPacked_Field_Value>& fields);
