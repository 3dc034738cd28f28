#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Sets the process's local time zone (TZ) for the scope and restores the previous one.
class TTime_Zone_Scope {
public:
    explicit TTime_Zone_Scope(const char* zone)
        : had_(qEnvironmentVariableIsSet("TZ")), saved_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TTime_Zone_Scope()
    {
        if (had_) qputenv("TZ", saved_);
        else qunsetenv("TZ");
        tzset();
    }
    TTime_Zone_Scope(const TTime_Zone_Scope&) = delete;
    TTime_Zone_Scope& operator=(const TTime_Zone_Scope&) = delete;

private:
    bool had_;
    QByteArray saved_;
};
