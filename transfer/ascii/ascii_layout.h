#pragma once

// The layout of ASCII transfer files (Ascii_Transfer_File): records, delimited and fixed-width
// fields, line ends, the count file, and the character-range shift and visual order of strings.
//
// Byte model. The files are 8-bit text in the ANSI code page (foundation/util/code_page.h), and
// every position and length of a definition (LOCATION, LEN, the date parts, the delimiter cuts)
// counts bytes of the 8-bit line. A line is therefore handled as a QByteArray in that code page;
// a field's bytes are cut first and decoded afterwards, and an exported value is encoded before
// it is placed. A file that shows itself as UTF-8 (a byte-order mark, or valid UTF-8 with bytes
// above 127, as Decode_Text_File decides) is decoded and encoded again into the ANSI code page
// before its lines are cut, so its positions are bytes of the ANSI encoding too: with a one-byte
// code page (windows-1255) that is one position per character, and a fixed-width file from a
// plant reads the same whichever of the two encodings it was written in. A character that the
// code page cannot hold, a byte that it does not define and a NUL mark their line: the import
// refuses such a line rather than store a substitute.
//
// Character codes of the shift. In a file, a character's code is its byte. With the shift on,
// the bytes of the range OLD_2_NEW_FIRST..OLD_2_NEW_LAST decode to the characters of the same
// codes (U+0000..U+00FF) instead of going through the code page, and characters of those codes
// are written as those bytes, so that a range of an older character set (128..154) survives
// the code page in both directions. Texts that do not come from a file (parameters, constants)
// are shifted by their Unicode codes.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <span>
#include <vector>

inline constexpr int Ascii_Fixed_Line_Width = 1024;  // an exported fixed-width line starts as so many blanks
inline constexpr int Ascii_Max_Delimiter_Cuts = 254;
inline constexpr int Ascii_Max_Serial = 256;         // positions beyond make a record fail

// GENERAL/OLD_2_NEW_FIRST, OLD_2_NEW_LAST and OLD_2_NEW_OFFSET; on when First is above 0.
struct TAscii_Char_Shift {
    int First = 0;
    int Last = 0;
    int Offset = 0;
    bool On() const { return First > 0; }
};

// --- Reading

// Whether a file is whole: its last line ends with a line end (CR or LF; in a UTF-16 file
// followed by a NUL). A file that ends inside a line, or an empty one, may still be in writing.
bool Ascii_Content_Complete(const QByteArray& content);

// One line of a file in the ANSI code page, and the first of its bytes that is no character.
struct TAscii_Line {
    QByteArray Bytes;
    qsizetype Bad_At = -1;  // 0-based position in Bytes; -1 when every byte is a character
    QString Bad_Why;        // what stands there ("a NUL byte", "byte 0xCA, which windows-1255 does not define")
};
// The lines of a file, without their ends (CR LF, LF or a lone CR); a last line without an
// end counts, an end at the end of the file opens no further line. A file that shows itself as
// UTF-8 is converted line by line, and a character the code page cannot hold marks its line at
// the place it would take. The lines of any other file are its bytes, and a NUL or a byte the
// code page does not define marks its line; with the shift on, the bytes of its range are
// characters of their own.
QList<TAscii_Line> Ascii_File_Lines(const QByteArray& content, const TAscii_Char_Shift& shift = {});
// An import passes over lines of fewer than two characters.
bool Ascii_Line_Skipped(const QByteArray& line);

// --- Delimited records

// Cuts a record at each occurrence of the delimiter, at most 254 times; the rest after the last
// cut is the last value (at most 255 values). After each cut the value and one character of the
// delimiter (its first) are removed, so a delimiter of two characters leaves its second one at
// the start of the next value. An empty delimiter cuts nothing.
QList<QByteArray> Split_Ascii_Delimited(const QByteArray& line, const QString& delimiter);
// A delimiter as a file's records are cut by it: its bytes and the bytes of its first character.
struct TAscii_Delimiter {
    QByteArray Bytes;
    qsizetype Step = 1;
};
TAscii_Delimiter Ascii_Delimiter(const QString& delimiter);
// Split_Ascii_Delimited with the delimiter made once for a file.
QList<QByteArray> Split_Ascii_Delimited(const QByteArray& line, const TAscii_Delimiter& delimiter);
// The same values as views of the line (valid while it is), in values, which keeps its room
// from line to line.
void Split_Ascii_Delimited(QByteArrayView line, const TAscii_Delimiter& delimiter, std::vector<QByteArrayView>& values);
// The value of SERIAL_ASCII k (1-based); empty when the record has fewer values. A position
// above 256 raises EDrxError.
QByteArray Delimited_Value(const QList<QByteArray>& values, int serial_ascii);
QByteArrayView Delimited_Value(std::span<const QByteArrayView> values, int serial_ascii);
// The export's record: every value followed by the delimiter (the trailing white space goes
// when the record is written, see Ascii_Record).
QByteArray Join_Ascii_Delimited(const QList<QByteArray>& values, const QString& delimiter);

// --- Fixed-width records

// Bytes location .. location + len - 1 (1-based) of a line; up to its end when it ends earlier.
QByteArray Fixed_Field_Bytes(const QByteArray& line, int location, int len);
// The same bytes as a view of the line.
QByteArrayView Fixed_Field_View(QByteArrayView line, int location, int len);

// How a value is brought to a field's width: a shorter one padded with blanks on the left or on
// the right, a longer one keeping its last or its first bytes.
struct TFixed_Align {
    bool Pad_Left = false;
    bool Keep_Last = false;
};
// By AFD_TYPE: padded on the left for 1, 2, 3, 7, 10, 11, 24 and 25; keeping the last bytes for
// 1, 2, 7, 24 and 25.
TFixed_Align Fixed_Align_Of(int afd_type);
// The value brought to exactly len bytes.
QByteArray Fit_Fixed_Value(const QByteArray& value, int len, TFixed_Align align = {});
// An export line before its fields: 1024 blanks.
QByteArray New_Fixed_Line();
// Puts the value, brought to exactly len bytes, in place of bytes location .. location + len - 1
// (a line shorter than that is first lengthened with blanks; a location below 1 counts as 1).
void Place_Fixed_Value(QByteArray& line, int location, int len, const QByteArray& value, TFixed_Align align = {});

// --- Writing

// The line without trailing white space (blanks and control characters).
QByteArray Trim_Ascii_Line(const QByteArray& line);
// One written record: the line without trailing white space, ended by CR LF.
QByteArray Ascii_Record(const QByteArray& line);

// --- Count file

// An export's file name: before the first comma the data file, after it the count file (empty
// without a comma).
struct TAscii_File_Names {
    QString Data_File;
    QString Count_File;
};
TAscii_File_Names Split_Ascii_File_Name(const QString& file_name);

// --- Character-range shift and visual order

// The three keys, read silently (0 when not set or not an integer).
TAscii_Char_Shift Ascii_Char_Shift();

// A field's bytes as text: in the ANSI code page, except that with the shift on the bytes of its
// range keep their own codes.
QString Decode_Ascii_Field(const QByteArray& bytes, const TAscii_Char_Shift& shift = {});
// Whether the ANSI code page reads and writes the 7-bit codes as themselves (Latin-1): asked
// once for a file, so that a field of 7-bit bytes decodes without the code page.
bool Ansi_Keeps_Ascii();
// Decode_Ascii_Field, with ansi_keeps_ascii as Ansi_Keeps_Ascii told for the file.
QString Decode_Ascii_Field(QByteArrayView bytes, const TAscii_Char_Shift& shift, bool ansi_keeps_ascii);
// A value as the file's bytes: in the ANSI code page, except that with the shift on characters
// whose codes lie in its range (and below 256) are written as those bytes.
QByteArray Encode_Ascii_Field(const QString& text, const TAscii_Char_Shift& shift = {});

// Import: every character of code First..Last gets code + Offset; changed tells whether one did.
// Nothing changes with the shift off.
QString Shift_Ascii_Import(const QString& value, const TAscii_Char_Shift& shift, bool* changed = nullptr);
// Fixed-width export: every character of code First + Offset .. Last + Offset gets code - Offset.
QString Shift_Ascii_Export(const QString& value, const TAscii_Char_Shift& shift);

// The import's visual order of a shifted value: trimmed, then rebuilt from its end; a run that
// ends with a character "0".."z" and reaches back over characters outside the shifted range
// (First + Offset .. Last + Offset), starting at its leftmost non-blank, keeps its order; any
// other character is taken alone. "AB 12" (A, B shifted) gives "12 BA".
QString Visual_Order_Import(const QString& value, const TAscii_Char_Shift& shift);
// The fixed-width export's visual order of a value after its shift: one holding a character of
// the Hebrew block (U+0590..U+05FF) padded with blanks on the left to len, any other padded on
// the right to len and reversed as a whole. len counts the bytes the value takes in the file.
QString Visual_Order_Export(const QString& value, int len, const TAscii_Char_Shift& shift);

// A string field's imported value (4, 5, 6): shifted, and with visual_order (IS_HEX "T") put in
// visual order when the shift changed at least one character.
QString Ascii_Import_String(const QString& value, bool visual_order, const TAscii_Char_Shift& shift);
// A string field's value on a fixed-width export line (4): cut to len characters, shifted, with
// visual_order (IS_HEX "T") in the export's visual order, as the file's bytes.
QByteArray Ascii_Export_Fixed_String(const QString& value, int len, bool visual_order,
                                     const TAscii_Char_Shift& shift);
