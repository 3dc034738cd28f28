/*
 * Holds an INI file as a list of lines, each with its original bytes, its line end and its decoded
 * text, so that edits leave the other lines' bytes alone. Load splits the bytes into lines; reads
 * go through an index of section and item built on the first lookup. Write_String replaces one
 * line or inserts new ones in memory, and Save hands the joined bytes to the rewrite helper. Two
 * caches hang on the lines, the index and the joined content, and a change to the lines must
 * update or drop both. Const lookups fill them too, so threads sharing one object need a lock.
 */
#include "ini_file.h"

#include "../util/code_page.h"
#include "../util/file_rewrite.h"

#include <QFile>
#include <QSet>

namespace {

// The name ends at the first "]" and what follows it is ignored: "[ Main ] x" gives "Main".
// Without a "]" the line is no section.
bool Is_Section_Line(const QString& trimmed, QString* name)
{
    if (!trimmed.startsWith('[')) return false;
    const int close = trimmed.indexOf(']');
    if (close < 0) return false;
    if (name) *name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

// Splits at the first "=", so "a=b=c" gives item "a" and value "b=c".
bool Split_Item_Line(const QString& line, QString* item, QString* value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';')) return false;
    const int eq = t.indexOf('=');
    if (eq < 0) return false;
    if (item) *item = t.left(eq).trimmed();
    if (value) {
        QString v = t.mid(eq + 1).trimmed();
        // The size check keeps a value that is a single quote character from matching itself as a
        // pair.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

}  // namespace

TIni_File::TIni_File(QString path) : path_(std::move(path)) {}

bool TIni_File::Load(QString* error)
{
    lines_.clear();
    Forget_Index();
    change_ = {};
    content_.clear();
    starts_.clear();
    // No lines and no bytes agree, so a missing or unreadable file leaves a valid empty object.
    content_valid_ = true;
    QFile f(path_);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    // Called only for the encoding flag; the text is decoded line by line below.
    Decode_Text_File(bytes, &utf8_);
    // Used for added lines only: one CRLF anywhere makes them CRLF, while existing lines keep
    // their own ends.
    eol_ = bytes.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    const qsizetype bom = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', pos);
        starts_ << pos;
        TLine line;
        if (nl < 0) {
            line.raw = bytes.mid(pos);
            pos = bytes.size();
        } else {
            qsizetype end = nl;
            if (end > pos && bytes[end - 1] == '\r') --end;
            line.raw = bytes.mid(pos, end - pos);
            line.eol = bytes.mid(end, nl + 1 - end);
            pos = nl + 1;
        }
        // The byte order mark is cut from the decoded text only, or a "[" on the first line would
        // not be found; raw keeps it for writing.
        const QByteArray shown = lines_.isEmpty() ? line.raw.mid(bom) : line.raw;
        line.text = utf8_ ? QString::fromUtf8(shown) : Decode_Ansi(shown);
        lines_ << line;
    }
    // Raw parts and line ends joined give exactly these bytes, so the first Content needs no
    // rebuild.
    content_ = bytes;
    return true;
}

QString TIni_File::Lookup_Key(const QString& section, const QString& item)
{
    // The separator keeps the pairs "ab", "c" and "a", "bc" from sharing a key.
    return section.toCaseFolded() + QChar(27) + item.toCaseFolded();
}

void TIni_File::Forget_Index()
{
    indexed_ = false;
    last_line_ = -1;
}

int TIni_File::Item_Line(const QString& section, const QString& item) const
{
    // Compares the exact spelling, which saves the case folding on repeated lookups; another
    // spelling goes through the index. Misses are not remembered.
    if (last_line_ >= 0 && section == last_section_ && item == last_item_) return last_line_;
    const int line = Item_Index().value(Lookup_Key(section, item), -1);
    if (line >= 0) {
        last_section_ = section;
        last_item_ = item;
        last_line_ = line;
    }
    return line;
}

// One pass over the lines: only the first section of a name counts, and in it the first of
// duplicate items, as Find_Section finds the section.
const QHash<QString, int>& TIni_File::Item_Index() const
{
    if (indexed_) return index_;
    last_line_ = -1;
    index_.clear();
    QSet<QString> sections;
    QString section;
    bool counts = false;
    for (int i = 0; i < lines_.size(); ++i) {
        QString name;
        if (Is_Section_Line(lines_[i].text.trimmed(), &name)) {
            section = name;
            // With [A], [B], [a] in the file, items under [a] are skipped.
            counts = !sections.contains(name.toCaseFolded());
            sections.insert(name.toCaseFolded());
            continue;
        }
        if (!counts || !Split_Item_Line(lines_[i].text, &name, nullptr)) continue;
        const QString key = Lookup_Key(section, name);
        if (!index_.contains(key)) index_.insert(key, i);
    }
    indexed_ = true;
    return index_;
}

QByteArray TIni_File::Encode(const QString& text) const
{
    return utf8_ ? text.toUtf8() : Encode_Ansi(text);
}

int TIni_File::Find_Section(const QString& section) const
{
    for (int i = 0; i < lines_.size(); ++i) {
        QString name;
        if (Is_Section_Line(lines_[i].text.trimmed(), &name) &&
            name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TIni_File::Section_End(int section_line) const
{
    int i = section_line + 1;
    while (i < lines_.size() && !Is_Section_Line(lines_[i].text.trimmed(), nullptr)) ++i;
    return i;
}

QString TIni_File::Read_String(const QString& section, const QString& item, const QString& def) const
{
    // An item present with an empty value returns empty, not def.
    const int line = Item_Line(section, item);
    if (line < 0) return def;
    QString value;
    Split_Item_Line(lines_[line].text, nullptr, &value);
    return value;
}

bool TIni_File::Has_Item(const QString& section, const QString& item) const
{
    return Item_Line(section, item) >= 0;
}

QStringList TIni_File::Section_Names() const
{
    QStringList names;
    for (const TLine& line : lines_) {
        QString name;
        if (Is_Section_Line(line.text.trimmed(), &name)) names << name;
    }
    return names;
}

QStringList TIni_File::Item_Names(const QString& section) const
{
    QStringList names;
    const int s = Find_Section(section);
    if (s < 0) return names;
    const int end = Section_End(s);
    for (int i = s + 1; i < end; ++i) {
        QString name;
        if (Split_Item_Line(lines_[i].text, &name, nullptr)) names << name;
    }
    return names;
}

void TIni_File::Insert_Line(int at, const QByteArray& raw)
{
    // Every later line moves by one, so indexed line numbers and stored offsets no longer hold.
    Forget_Index();
    content_valid_ = false;
    TLine line;
    line.raw = raw;
    line.eol = eol_;
    line.text = utf8_ ? QString::fromUtf8(raw) : Decode_Ansi(raw);
    // A last line without a line end gets one; the new last line goes without, as the file did.
    if (at == lines_.size() && at > 0 && lines_[at - 1].eol.isEmpty()) {
        // Adding "b=2" after a final "a=1" without a line end ends the "a=1" line and leaves "b=2"
        // open.
        lines_[at - 1].eol = eol_;
        line.eol.clear();
    }
    lines_.insert(at, line);
}

void TIni_File::Write_String(const QString& section, const QString& item, const QString& value)
{
    // Cleared first, so that the paths that add lines leave the offset at -1.
    change_ = {};
    if (const int i = Item_Line(section, item); i >= 0) {
        // The name keeps its bytes; only the value is encoded. The other lines keep their place,
        // so the index holds, and the content changes at the line only.
        TLine& line = lines_[i];
        const QByteArray name = line.raw.left(line.raw.indexOf('=')).trimmed();
        QByteArray raw = name + '=' + Encode(value);
        // Must run while the line still has its old bytes, since the replacement below cuts out
        // that old length at its start.
        Ensure_Content();
        // Turning "a=1" into "a=100" gives a delta of 2, by which all later line starts move.
        const qsizetype at = starts_[i], delta = raw.size() - line.raw.size();
        content_.replace(at, line.raw.size(), raw);
        if (delta != 0)
            for (int j = i + 1; j < starts_.size(); ++j) starts_[j] += delta;
        change_ = {at, std::move(line.raw), raw};
        line.raw = std::move(raw);
        line.text = utf8_ ? QString::fromUtf8(line.raw) : Decode_Ansi(line.raw);
        // A value that makes a section of the line moves the items after it.
        if (Is_Section_Line(line.text.trimmed(), nullptr)) Forget_Index();
        return;
    }
    Forget_Index();
    int s = Find_Section(section);
    if (s < 0) {
        // Sets the new section off with a blank line unless the file is empty or already ends in
        // one.
        if (!lines_.isEmpty() && !lines_.last().text.trimmed().isEmpty()) Insert_Line(lines_.size(), {});
        Insert_Line(lines_.size(), Encode(QStringLiteral("[%1]").arg(section)));
        Insert_Line(lines_.size(), Encode(item + '=' + value));
        return;
    }
    // After the last non-blank line of the section.
    int at = Section_End(s);
    while (at - 1 > s && lines_[at - 1].text.trimmed().isEmpty()) --at;
    Insert_Line(at, Encode(item + '=' + value));
}

void TIni_File::Ensure_Content() const
{
    if (content_valid_) return;
    content_.clear();
    starts_.clear();
    starts_.reserve(lines_.size());
    for (const TLine& line : lines_) {
        starts_ << content_.size();
        content_ += line.raw;
        content_ += line.eol;
    }
    content_valid_ = true;
}

QByteArray TIni_File::Content() const
{
    Ensure_Content();
    return content_;
}

bool TIni_File::Save(QString* error) const
{
    return Rewrite_File_In_Place(path_, Content(), error);
}
