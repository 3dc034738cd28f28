#pragma once

// A report output file that appears whole or not at all: its folder is created when missing, the
// content is gathered in memory and written at Commit under a temporary name beside the target,
// checked and renamed over it (Write_File_Whole).

#include <QBuffer>
#include <QByteArray>
#include <QString>

class TReport_Output_File {
public:
    // Raises EDrxError naming the file when it has no name or its folder cannot be made.
    explicit TReport_Output_File(const QString& file_name);
    TReport_Output_File(const TReport_Output_File&) = delete;
    TReport_Output_File& operator=(const TReport_Output_File&) = delete;

    QIODevice& Device() { return buffer_; }
    const QString& Path() const { return path_; }
    // Puts the content in place; raises EDrxError naming the file when it was not written whole.
    void Commit();
    // The error of this file with the reason.
    [[noreturn]] void Fail(const QString& reason) const;

private:
    QString path_;
    QByteArray content_;
    QBuffer buffer_;
};

void Write_Report_File(const QString& file_name, const QByteArray& content);

// The file of copy n beside the original: "-copy" + n before the extension of the file's name
// ("run\SHIP_DOCK.PDF" -> "run\SHIP_DOCK-copy1.PDF"), at the end when the name has none.
QString Copy_File_Name(const QString& file_name, int copy);
