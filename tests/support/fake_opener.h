#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// A folder of its own on the PATH for the scope's life, holding at most a fake "xdg-open": a
// shell script that notes its arguments in opened.txt beside it and ends with the given shell
// line ("exit 3", "kill -KILL $$").
class TFake_Opener {
public:
    // Without an ending the folder holds no xdg-open: the desktop has no opener.
    explicit TFake_Opener(const QString& dir, const QByteArray& ending = QByteArray())
        : dir_(dir), saved_(qgetenv("PATH"))
    {
        QDir().mkpath(dir_);
        if (!ending.isEmpty()) {
            QFile script(dir_ + QStringLiteral("/xdg-open"));
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(dir_) + "/opened.txt'\n" + ending +
                         "\n");
            script.close();
            script.setPermissions(script.permissions() | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(dir_));
    }
    ~TFake_Opener() { qputenv("PATH", saved_); }
    TFake_Opener(const TFake_Opener&) = delete;
    TFake_Opener& operator=(const TFake_Opener&) = delete;

    // The arguments of every run so far, one a line.
    QStringList Opened() const
    {
        QFile f(dir_ + QStringLiteral("/opened.txt"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QString dir_;
    QByteArray saved_;
};
