#include "ini_file.h"

#include "../text/code_page.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool Is_Section_Line(const QString& trimmed, QString* name)
{
    if (!trimmed.startsWith('[')) return false;
    const int close = trimmed.indexOf(']');
    if (close < 0) return false;
    if (name) *name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

bool Split_Item_Line(const QString& line, QString* item, QString* value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';')) return false;
    const int eq = t.indexOf('=');
    if (eq < 0) return false;
    if (item) *item = t.left(eq).trimmed();
    if (value) {
        QString v = t.mid(eq + 1).trimmed();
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
    QFile f(path_);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    QString text = Decode_Text_File(bytes, &utf8_);
    if (text.contains(QLatin1String("\r\n"))) eol_ = QStringLiteral("\r\n");
    final_eol_ = text.isEmpty() || text.endsWith('\n');
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines_ = text.split('\n');
    if (final_eol_ && !lines_.isEmpty()) lines_.removeLast();
    return true;
}

int TIni_File::Find_Section(const QString& section) const
{
    for (int i = 0; i < lines_.size(); ++i) {
        QString name;
        if (Is_Section_Line(lines_[i].trimmed(), &name) &&
            name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TIni_File::Section_End(int section_line) const
{
    int i = section_line + 1;
    while (i < lines_.size() && !Is_Section_Line(lines_[i].trimmed(), nullptr)) ++i;
    return i;
}

int TIni_File::Find_Item(int section_line, const QString& item) const
{
    const int end = Section_End(section_line);
    for (int i = section_line + 1; i < end; ++i) {
        QString name;
        if (Split_Item_Line(lines_[i], &name, nullptr) &&
            name.compare(item, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TIni_File::Read_String(const QString& section, const QString& item, const QString& def) const
{
    const int s = Find_Section(section);
    if (s < 0) return def;
    const int i = Find_Item(s, item);
    if (i < 0) return def;
    QString value;
    Split_Item_Line(lines_[i], nullptr, &value);
    return value;
}

bool TIni_File::Has_Item(const QString& section, const QString& item) const
{
    const int s = Find_Section(section);
    return s >= 0 && Find_Item(s, item) >= 0;
}

QStringList TIni_File::Section_Names() const
{
    QStringList names;
    for (const QString& line : lines_) {
        QString name;
        if (Is_Section_Line(line.trimmed(), &name)) names << name;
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
        if (Split_Item_Line(lines_[i], &name, nullptr)) names << name;
    }
    return names;
}

void TIni_File::Write_String(const QString& section, const QString& item, const QString& value)
{
    int s = Find_Section(section);
    if (s < 0) {
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) lines_ << QString();
        lines_ << QStringLiteral("[%1]").arg(section);
        lines_ << item + '=' + value;
        return;
    }
    const int i = Find_Item(s, item);
    if (i >= 0) {
        QString name;
        Split_Item_Line(lines_[i], &name, nullptr);
        lines_[i] = name + '=' + value;
        return;
    }
    // After the last non-blank line of the section.
    int at = Section_End(s);
    while (at - 1 > s && lines_[at - 1].trimmed().isEmpty()) --at;
    lines_.insert(at, item + '=' + value);
}

bool TIni_File::Save(QString* error) const
{
    QString text = lines_.join(eol_);
    if (final_eol_ && !lines_.isEmpty()) text += eol_;
    const QByteArray bytes = utf8_ ? text.toUtf8() : Encode_Ansi(text);
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    f.write(bytes);
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}
