#pragma once

// The XML exchange document of the plant files: declaration and root, the names and value
// forms of its elements, and the file in the encoding its declaration names.

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVariant>
#include <QXmlStreamReader>

#include <memory>
#include <optional>

#include <pugixml.hpp>

class TWhole_File_Stream;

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

// After a file of at least 16 MB was read or written: the memory freed since goes back to the
// system (glibc keeps it otherwise).
void Xml_Return_Freed_Memory(qint64 file_bytes);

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

// The longest piece a reader holds at once (a start tag with its attributes, a text), in
// characters (checked a reading piece of 256 K at a time), and the deepest nesting of elements
// it follows; beyond either the file fails.
inline constexpr qsizetype Max_Xml_Token_Chars = 16 * 1024 * 1024;
inline constexpr int Max_Xml_Element_Depth = 256;

// Reads an exchange file as a stream, a piece of the file at a time, decoded as
// Xml_Load_Document decodes it (an undeclared file is checked for UTF-8 in a first pass over
// it). A DOCTYPE, an entity that is not predefined, a token longer than Max_Xml_Token_Chars or
// elements nested deeper than Max_Xml_Element_Depth fail the file. Namespace prefixes are part
// of the names.
class TXml_File_Reader {
public:
    // false with the error text for a file that cannot be read or an encoding that is not known.
    bool Open(const QString& path, QString& error);
    // The next element start or end, text (not white space alone) or the end of the document;
    // comments and processing instructions are passed over. A fault raises EDrxError naming the
    // line and the file.
    QXmlStreamReader::TokenType Next();
    QXmlStreamReader::TokenType Token() const { return token_; }
    // Of the current token.
    QString Name() const { return reader_.qualifiedName().toString(); }
    QXmlStreamAttributes Attributes() const { return reader_.attributes(); }
    QString Text() const { return reader_.text().toString(); }
    // Elements open after the current token (1 inside the root).
    int Depth() const { return depth_; }
    qint64 Line() const { return reader_.lineNumber(); }
    // From an element's start: to its end.
    void Skip_Element();
    // On to the first element end after which depth elements are open (none when the current
    // token is one).
    void Skip_To_Depth(int depth);
    // The text of the element whose start is the current token: its texts and CDATA sections
    // joined (comments and processing instructions between them drop out), without surrounding
    // white space; an element inside raises. Ends at the element's end.
    QString Element_Text();
    [[noreturn]] void Fail(const QString& why) const;

private:
    bool Feed();
    QString Decode(const QByteArray& bytes, bool last);
    [[noreturn]] void Decode_Error(const QString& text) const;

    QString path_;
    QFile file_;
    QXmlStreamReader reader_;
    QXmlStreamReader::TokenType token_ = QXmlStreamReader::NoToken;
    enum class TMode { Utf8, Utf16, Other } mode_ = TMode::Utf8;
    std::optional<QStringDecoder> decoder_;
    QString decode_error_;
    QByteArray carry_;        // bytes of a character cut at the end of a piece
    QChar high_surrogate_;    // UTF-16: cut between the two halves of a pair
    qsizetype pending_ = 0;   // characters given to the reader since its last token
    qint64 lines_fed_ = 1;
    bool encoding_locked_ = false;
    int depth_ = 0;
};

// Writes an exchange file as a stream, element by element, with the bytes Xml_Save_Document
// gives the same tree. The file appears whole at Finish (TWhole_File_Stream).
class TXml_File_Writer {
public:
    TXml_File_Writer();
    ~TXml_File_Writer();
    // The declaration (naming encoding when not empty) and the root "DRXDb"; false with the
    // error text for an encoding that Xml_Save_Document refuses or a file that cannot be made.
    bool Open(const QString& path, const QString& encoding, QString& error);
    // Raises EDrxError for a name the encoding cannot hold or a file that cannot be written.
    void Start_Element(const QString& name);
    // Of the element just started, before its content.
    void Attribute(const char* name, const QString& value);
    void Text(const QString& value);
    void End_Element();
    // Ends the root and puts the file at its path; false with the error text.
    bool Finish(QString& error, int* dropped = nullptr);

private:
    void Close_Start();
    void Escaped(const QString& value, bool attribute);
    void Flush(bool all);

    std::unique_ptr<TWhole_File_Stream> out_;
    QString encoding_;
    enum class TMode { Utf8, Utf16, Other } mode_ = TMode::Utf8;
    std::optional<QStringEncoder> encoder_;
    QHash<char32_t, bool> known_;
    QString buffer_;
    QStringList open_;
    bool start_open_ = false;
    int dropped_ = 0;
};
