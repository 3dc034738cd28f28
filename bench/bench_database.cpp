#include "bench/bench_database.h"

#include "foundation/config/ini_config.h"
#include "foundation/util/app_info.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

std::unique_ptr<TQV_DATABASE_OBJECT> Open_Bench_Database(const QTemporaryDir& dir, const QString& db_file)
{
    Set_Application_Exe_Name(dir.filePath(QStringLiteral("QV_WOLK")));
    QFile def(dir.filePath(QStringLiteral("db.def")));
    def.open(QIODevice::WriteOnly);
    def.write("Provider=SQLite\nData Source=" + db_file.toUtf8() + "\n");
    def.close();
    QFile ini(dir.filePath(QStringLiteral("QV_WOLK.INI")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[GENERAL]\ndb_def=" + dir.filePath(QStringLiteral("db.def")).toUtf8() + "\n");
    ini.close();
    Reset_Ini_Cache();
    Set_Command_Line_Params({dir.filePath(QStringLiteral("QV_WOLK.INI"))});
    Init_Ini_File_Name();
    auto db = std::make_unique<TQV_DATABASE_OBJECT>();
    Main_Db_Object = db.get();
    if (!db->Connected()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(db_file));
        Main_Db_Object = nullptr;
        return nullptr;
    }
    return db;
}

bool Exec(sqlite3* db, const QByteArray& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
    sqlite3_free(err);
    return false;
}

void TRatio_Reporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& r : runs) {
        const std::string& name = r.run_name.function_name;
        if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
            times[name] = r.GetAdjustedRealTime();
            medians.insert(name);
        } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred && !medians.count(name)) {
            times[name] = r.GetAdjustedRealTime();
        }
    }
    ConsoleReporter::ReportRuns(runs);
}
