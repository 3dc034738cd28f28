#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// An INI file as the system's profile functions see it: sections and items compare without
// regard to case, values are trimmed (and lose one pair of enclosing quotes), the first of
// duplicate sections or items counts, lines beginning with ";" are comments. Writing changes
// the bytes of one line (or adds one); every other byte of the file stays as it was.
class TIni_File {
public:
    explicit TIni_File(QString path);

    // Reads the file; a missing file reads as empty. False with a reason when it cannot be read.
    bool Load(QString* error = nullptr);

    QString Read_String(const QString& section, const QString& item, const QString& def) const;
    bool Has_Item(const QString& section, const QString& item) const;
    QStringList Section_Names() const;
    QStringList Item_Names(const QString& section) const;

    // Sets one value in memory; Save writes the file in place (see Rewrite_File_In_Place).
    void Write_String(const QString& section, const QString& item, const QString& value);
    bool Save(QString* error = nullptr) const;

    // The bytes that Save writes: kept up to date by a write of a value, built again after
    // lines were added.
    QByteArray Content() const;

    // What the last Write_String did to the bytes of Content(): the line at offset, of the bytes
    // old, now holds the bytes now. Offset -1 when it added lines.
    struct TChange {
        qsizetype offset = -1;
        QByteArray old;
        QByteArray now;
    };
    const TChange& Last_Change() const { return change_; }

    const QString& Path() const { return path_; }

private:
    struct TLine {
        QByteArray raw;  // as in the file, without its line end
        QByteArray eol;  // "\n", "\r\n", or empty on a last line without one
        QString text;    // decoded, for matching and reading
    };

    static QString Lookup_Key(const QString& section, const QString& item);
    const QHash<QString, int>& Item_Index() const;           // Lookup_Key -> line, as found
    int Find_Section(const QString& section) const;          // line index of "[section]"
    int Section_End(int section_line) const;                 // first line after its body
    int Item_Line(const QString& section, const QString& item) const;  // -1: not set
    void Forget_Index();
    void Ensure_Content() const;
    QByteArray Encode(const QString& text) const;
    void Insert_Line(int at, const QByteArray& raw);

    QString path_;
    QList<TLine> lines_;
    QByteArray eol_ = "\n";
    bool utf8_ = true;
    mutable QHash<QString, int> index_;
    mutable bool indexed_ = false;
    // The last item looked up, as spelled by the caller, while the index holds.
    mutable QString last_section_, last_item_;
    mutable int last_line_ = -1;
    // The lines joined, with where each line starts, while content_valid_.
    mutable QByteArray content_;
    mutable QList<qsizetype> starts_;
    mutable bool content_valid_ = false;
    TChange change_;
};
