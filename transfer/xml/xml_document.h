#pragma once

// The XML exchange document of the plant files: declaration and root, the names and value
// forms of its elements, and the file in the encoding its declaration names.

#include <QString>
#include <QVariant>

#include <pugixml.hpp>

inline constexpr const char Xml_Root_Name[] = "DRXDb";

// GENERAL/XML_ENCODING when it has more than three characters, else empty (UTF-8, undeclared).
QString Xml_Configured_Encoding();

// Clears doc and gives it the declaration (naming encoding when not empty) and the root
// "DRXDb"; returns the root.
pugi::xml_node Xml_Start_Document(pugi::xml_document& doc, const QString& encoding);

// Saves without indentation, in the encoding the declaration names (UTF-8 without one); a
// character the encoding cannot hold is written as a character reference ("&#1488;"). UTF-16
// (any spelling; the byte order it names, else little-endian) is written with its byte-order
// mark; UTF-32 is refused, as is an encoding that does not write ASCII as ASCII. A CR in a text
// or an attribute is written as "&#13;"; the other characters below 32 but TAB and LF are
// dropped, their number in dropped. The file appears whole (Write_File_Whole): on a failure
// nothing is left and an existing file stays as it was. false with the error text.
bool Xml_Save_Document(const pugi::xml_document& doc, const QString& path, QString& error, int* dropped = nullptr);

// Loads a file, decoded by the encoding its declaration names (by UTF-8 or UTF-16 when it begins
// with that byte-order mark); without a declaration as UTF-8 when it is valid UTF-8, else in the
// ANSI code page (Ansi_Code_Page). false with the error text for a missing file, a document
// that is not well-formed, an encoding that is not known, or bytes that the encoding does not
// define (never read as U+FFFD).
bool Xml_Load_Document(pugi::xml_document& doc, const QString& path, QString& error);

// UTF-8 of pugixml and QString.
QString Xml_Text(const char* utf8);
QByteArray Xml_Utf8(const QString& text);

// An element's text as the reader sees it: without surrounding white space (blank, TAB, CR, LF).
QString Xml_Node_Text(const pugi::xml_node& node);

// The attribute at a 0-based position (an empty attribute when there are fewer).
pugi::xml_attribute Xml_Attribute_At(const pugi::xml_node& node, int index);

// Letters, digits and underscores, not beginning with a digit: table and column names of the
// exchange files.
bool Is_Plain_Identifier(const QString& name);

// Whether the text can be an element name: a letter, "_" or ":" first, then letters, digits,
// "_", "-", "." and ":" (letters beyond ASCII count as letters). pugixml writes any name.
bool Is_Xml_Name(const QString& name);

// A day number (OLE Automation date) in the general number form: up to 15 significant digits,
// "." as decimal separator, no exponent where the fixed form fits.
QString Xml_Day_Number_Text(double day);

// A number as the exchange files carry it: the general form with "." as decimal separator, but
// never with an exponent, which the readers (ours and the plants') drop digit by digit.
QString Xml_Number_Text(double value);
