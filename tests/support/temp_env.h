#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

// A fresh folder that stands in for the executable's folder, with the process-wide state of
// the INI cache, the logs and the formats reset around each test.
class TTemp_Env {
public:
    TTemp_Env();
    ~TTemp_Env();

    QString Dir() const;
    QString Path(const QString& name) const;
    QString Exe_Path() const { return Path(QStringLiteral("QV_WOLK")); }
    QString Ini_Path() const { return Path(QStringLiteral("QV_WOLK.INI")); }

    void Write_File(const QString& name, const QByteArray& content) const;
    QByteArray Read_File(const QString& name) const;
    QStringList Read_Lines(const QString& name) const;

    // Writes QV_WOLK.INI and makes it the INI in use.
    void Write_Ini(const QByteArray& content) const;

    // Default log files beside the stand-in executable.
    QStringList General_Log() const { return Read_Lines(QStringLiteral("DRX_log.LOG")); }
    QStringList Error_Log() const { return Read_Lines(QStringLiteral("DRX_ERR.LOG")); }

private:
    QTemporaryDir dir_;
};

// The general-log message part ("...->" + text) of each line.
QStringList Log_Messages(const QStringList& lines);

// Collects operator messages (what a desktop would show in a box) for the test's life.
class TMessage_Capture {
public:
    TMessage_Capture();
    ~TMessage_Capture();
    QStringList lines;
};

// Readable texts in failure output.
void PrintTo(const QString& s, std::ostream* os);
void PrintTo(const QStringList& l, std::ostream* os);
