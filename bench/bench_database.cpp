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
