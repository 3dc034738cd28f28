#pragma once

#include <QByteArray>
#include <QString>

// The "ANSI code page" of the system's 8-bit files (default windows-1255).
QString Ansi_Code_Page();
void Set_Ansi_Code_Page(const QString& name);  // an unknown name keeps the current one

QByteArray Encode_Ansi(const QString& text);
QString Decode_Ansi(const QByteArray& bytes);

// The strict forms: false when a character has no byte in the code page, or a byte no
// character; bad_at then gets the 0-based position of the first such character in the text
// or byte in the bytes. A NUL converts like any other code.
bool Try_Encode_Ansi(const QString& text, QByteArray& out, qsizetype* bad_at = nullptr);
bool Try_Decode_Ansi(const QByteArray& bytes, QString& out, qsizetype* bad_at = nullptr);

// A file that is valid UTF-8 (or starts with its byte-order mark) is read as UTF-8,
// anything else in the ANSI code page.
QString Decode_Text_File(const QByteArray& bytes, bool* was_utf8 = nullptr);

// Whether a file's bytes show that it is UTF-8: a byte-order mark, or valid UTF-8 with at
// least one byte above 127. A file of ASCII only (or an empty one) shows nothing and belongs
// to the ANSI code page when it is written.
bool Shows_Utf8(const QByteArray& bytes);
