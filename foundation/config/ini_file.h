#pragma once

#include <QString>
#include <QStringList>

// An INI file as the system's profile functions see it: sections and items compare without
// regard to case, values are trimmed (and lose one pair of enclosing quotes), the first of
// duplicate sections or items counts, lines beginning with ";" are comments. Writing changes
// one line (or adds one) and keeps the rest of the file as it was.
class TIni_File {
public:
    explicit TIni_File(QString path);

    // Reads the file; a missing file reads as empty. False with a reason when it cannot be read.
    bool Load(QString* error = nullptr);

    QString Read_String(const QString& section, const QString& item, const QString& def) const;
    bool Has_Item(const QString& section, const QString& item) const;
    QStringList Section_Names() const;
    QStringList Item_Names(const QString& section) const;

    // Sets one value in memory; Save writes the file.
    void Write_String(const QString& section, const QString& item, const QString& value);
    bool Save(QString* error = nullptr) const;

    const QString& Path() const { return path_; }

private:
    int Find_Section(const QString& section) const;          // line index of "[section]"
    int Section_End(int section_line) const;                 // first line after its body
    int Find_Item(int section_line, const QString& item) const;

    QString path_;
    QStringList lines_;
    QString eol_ = QStringLiteral("\n");
    bool utf8_ = true;
    bool final_eol_ = true;
};
