#pragma once

// A report output file that appears whole or not at all: its folder is created when missing, the
// content goes to a temporary file beside the target and replaces the target only at Commit.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

class TReport_Output_File {
public:
    // Raises EDrxError naming the file when the folder or the file cannot be made.
    explicit TReport_Output_File(const QString& file_name);
    TReport_Output_File(const TReport_Output_File&) = delete;
    TReport_Output_File& operator=(const TReport_Output_File&) = delete;

    QIODevice& Device() { return file_; }
    const QString& Path() const { return path_; }
    // Puts the content in place; raises EDrxError naming the file when it was not written whole.
    void Commit();
    // The error of this file with the reason.
    [[noreturn]] void Fail(const QString& reason) const;

private:
    QString path_;
    QSaveFile file_;
};

void Write_Report_File(const QString& file_name, const QByteArray& content);
