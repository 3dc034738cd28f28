#include "plant_import.h"

#include "exchange_files.h"
#include "ship_dock_import.h"
#include "transfer_calls.h"

#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"

#include "transfer/ascii/ascii_definitions.h"
#include "transfer/ascii/ascii_import.h"
#include "transfer/xml/xml_import.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/transient_error.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/money/customer_balance.h"
#include "foundation/money/inv_rct_links.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/kept_files.h"
#include "foundation/util/native_path.h"
#include "foundation/util/general_routines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Runs in a row that a file may meet a database that may come back before it is kept.
constexpr int Max_Waiting_Runs = 5;
// Seconds an empty text file may wait for its writer before it is refused.
constexpr double Empty_Text_File_Secs = 60;
// How often the plant folders under Comm_Dir are looked over, and how often one that no plant
// of the list reads is named.
constexpr double Plant_Folder_Scan_Secs = 60;
constexpr double Unread_Plant_Folder_Report_Secs = 3600;

const QString Import_Category = u"IMPORT_XML"_s;

TShip_Dock_File_Import& Ship_Dock_Fn()
{
    static TShip_Dock_File_Import fn;
    return fn;
}

// Size and time of a received file when it was first seen so.
struct TFile_Look {
    qint64 Size = 0;
    QDateTime Modified;
    TDateTime Since = 0;
};

// A file moved to a kept folder by this process.
struct TKept_File {
    QString Folder;  // where it was received
    QString File;
    qint64 Size = 0;
    QDateTime Modified;
};

// What the import keeps for the life of the process; paths are native.
struct TImport_State {
    QSet<QString> Held;                 // neither movable nor deletable: left until restart
    QSet<QString> Reported;             // paths reported once (no ASCII definition, a refused name)
    QHash<QString, TFile_Look> Looks;   // received files not yet taken
    QHash<QString, int> Waiting;        // runs in a row that met a database that may come back
    QHash<QString, TKept_File> Kept;    // by the kept path
    QSet<QString> Returned;             // received paths that came back from a kept folder once
    QSet<QString> Unfinished;           // text files reported as not ending with a line end
    QHash<QString, TDateTime> Plant_Folders_Scanned;  // by Comm_Dir
    QHash<QString, TDateTime> Unread_Reported;  // plant folders no plant of the list reads
};

TImport_State& State()
{
    static TImport_State state;
    return state;
}

QString Num(int value)
{
    return QString::number(value);
}

QString Current_Exception_Text()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return Exception_Text(e);
    } catch (...) {
        return u"unknown exception"_s;
    }
}

TDRXCustomConnection& Import_Connection()
{
    if (!Main_Db_Object)
        throw EDb_Error(u"Missing Connection or ConnectionString"_s, QString(), QString(), QString(),
                        Sql_State_No_Connection);
    return *Main_Db_Object;
}

// Rows written to an embedded database file removed or replaced under the connection go with
// it: a file imported so stays for a run after the heartbeat has the database back.
void Check_Database_File()
{
    Import_Connection();
    Check_Main_Db_File();
}

int Plant_Of(const TOwned_String_List<TObj_Plant>::TEntry& entry)
{
    return entry.Object ? entry.Object->plant : Str_To_Int_Def(entry.Text, 0);
}

QString With_Slash(const QString& folder)
{
    return folder.endsWith('/') ? folder : folder + u'/';
}

// A report that kept as a message row needs the database: without one it goes to the error log.
// With a code, the error-log line carries it (the text import's own reports).
void Report(const QString& text, int code = 0)
{
    if (code != 0) {
        Show_Or_Log_Msg(text);
        Write_Err_Log(text, code);
        return;
    }
    try {
        Tables_Error(text);
    } catch (...) {
        Write_Err_Log(text, Job_Exchange);
    }
}

void Forget(const QString& path)
{
    State().Looks.remove(path);
    State().Waiting.remove(path);
    State().Unfinished.remove(path);
}

// Seconds since the file was first seen with its present size and time; 0 when not looked at.
double Unchanged_Secs(const QString& path)
{
    const auto look = State().Looks.constFind(path);
    return look == State().Looks.cend() ? 0 : (Now() - look->Since) * Secs_Per_Day;
}

// Written again since the look that took it (also with the same size and an older time).
bool Changed_Since_Taken(const QString& path)
{
    const auto look = State().Looks.constFind(path);
    const QFileInfo fi(path);
    return look != State().Looks.cend() && fi.isFile() &&
           (fi.size() != look->Size || fi.lastModified() != look->Modified);
}

// Moves a file whose import failed into the kept folder, with the one report of its failure.
// A file that cannot be moved stays where it is and is not taken again.
void Keep_Received_File(const QString& folder, const QString& name, const QString& kept, const QString& reason,
                        int code)
{
    const QString source = folder + name;
    // A writer was still at it: the file as it is now is looked at afresh.
    const bool rewritten = Changed_Since_Taken(source);
    Forget(source);
    if (rewritten) {
        Write_Log(u"Received file changed during its import, taken again later: "_s + source, Import_Category);
        return;
    }
    if (!QFileInfo(source).isFile()) {
        Report(reason, code);
        return;
    }
    const QString target = Keep_Failed_File(folder, name, kept);
    if (target.isEmpty()) {
        State().Held.insert(source);
        Report(reason + u" | file cannot be moved to "_s + kept + u", left until restart: "_s + source, code);
        return;
    }
    // A writer still at it shows in the kept copy: it comes back once (Return_Changed_Kept_Files).
    if (!State().Returned.remove(source)) {
        const QFileInfo fi(target);
        State().Kept.insert(target, {folder, name, fi.size(), fi.lastModified()});
    }
    Report(reason + u" | file kept: "_s + target, code);
}

// Kept files of `folder` whose size or time changed since they were kept go back under their
// received name, once each; true when one went back.
bool Return_Changed_Kept_Files(const QString& folder)
{
    TImport_State& s = State();
    bool returned = false;
    for (auto it = s.Kept.begin(); it != s.Kept.end();) {
        const TKept_File& k = it.value();
        if (k.Folder != folder) {
            ++it;
            continue;
        }
        const QFileInfo fi(it.key());
        if (!fi.isFile()) {
            it = s.Kept.erase(it);
            continue;
        }
        const QString received = folder + k.File;
        // Unchanged, or a newer file of that name is waiting: looked at again next run.
        if ((fi.size() == k.Size && fi.lastModified() == k.Modified) || QFileInfo::exists(received) ||
            !QFile::rename(it.key(), received)) {
            ++it;
            continue;
        }
        s.Returned.insert(received);
        returned = true;
        Write_Err_Log(u"Kept file changed after it was kept, back for import: "_s + it.key() + u" -> "_s + received,
                      Job_Exchange);
        it = s.Kept.erase(it);
    }
    return returned;
}

// After the import of folder + file failed, inside its catch block. A database that may come
// back leaves the file for a later run (false: the run ends here), up to Max_Waiting_Runs in a
// row, also when the file was refused while its database file went away (what it was judged
// against is gone); any other failure keeps the file with one report: the import's own text,
// else context followed by the error's.
// The kept folder is looked for only when a file is to go there.
bool Import_Failed(const QString& folder, const QString& file, const QString& context)
{
    const QString path = folder + file;
    QString reason;
    int code = 0;
    try {
        Check_Database_File();
        throw;
    } catch (const EXml_Import_Failure& e) {
        reason = e.Message();
    } catch (const EAscii_Import_Failure& e) {
        reason = e.Message();
        code = Ascii_Import_Error_Code;
    } catch (const std::exception& e) {
        reason = context + Exception_Text(e);
        if (Is_Transient_Main_Db_Error(e)) {
            const int runs = ++State().Waiting[path];
            if (runs < Max_Waiting_Runs) {
                if (runs == 1)
                    Write_Err_Log(u"Import of "_s + path + u" met the database busy or gone, left for the next run: "_s +
                                      Exception_Log_Text(e),
                                  Job_Exchange);
                return false;
            }
            reason += u" (the same failure "_s + Num(runs) + u" runs in a row)"_s;
        }
    } catch (...) {
        reason = context + u"unknown exception"_s;
    }
    Keep_Received_File(folder, file, Kept_Folder_Beside(folder), reason, code);
    return true;
}

// Deletes a file that is done with; one that cannot be deleted is not taken again. One written
// again while it was imported stays for a later look, unless the import's own operations may
// rewrite it (keep_rewritten false).
void Remove_Done_File(const QString& path, bool keep_rewritten = true)
{
    const bool rewritten = keep_rewritten && Changed_Since_Taken(path);
    Forget(path);
    State().Returned.remove(path);
    if (rewritten) {
        Write_Log(u"Received file changed during its import, taken again later: "_s + path, Import_Category);
        return;
    }
    if (!QFileInfo(path).isFile() || QFile::remove(path)) return;
    State().Held.insert(path);
    Write_Err_Log(u"Imported file cannot be deleted, left until restart: "_s + path, Job_Exchange);
}

// The received regular files of a folder that are ready: a plain name, not held back, and the
// same size and time at two looks Received_File_Settle_Secs apart. The file's time is not
// compared with the clock: a clock set back, or a copy keeping the time of a plant's clock
// that runs ahead, holds no file.
QStringList Ready_Files(const QString& folder, TFolder_Look look)
{
    TImport_State& s = State();
    const TDateTime now = Now();
    QStringList ready;
    QSet<QString> listed;
    // The folder comes resolved with its look; an empty one is listed only when it may have
    // changed.
    if (look != TFolder_Look::To_List && s.Looks.isEmpty() && s.Unfinished.isEmpty() && s.Waiting.isEmpty())
        return ready;
    QStringList names;
    if (look == TFolder_Look::To_List) {
        // System: FIFOs, sockets and devices too, so that they are named rather than passed over.
        names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
        Note_Folder_Listed(folder, names.isEmpty());
    }
    for (const QString& name : names) {
        const QString path = folder + name;
        if (!Is_Received_File_Name(name)) {
            if (!s.Reported.contains(path)) {
                s.Reported.insert(path);
                Write_Err_Log(u"Received file skipped, its name is no plain file name: "_s + path, Job_Exchange);
            }
            continue;
        }
        // As Find_Ready_File: no shorter name is a received file's.
        if (name.size() <= 4 || s.Held.contains(path)) continue;
        const QFileInfo fi(path);
        // A link would let the sender choose what the server reads.
        if (fi.isSymLink()) {
            if (!s.Reported.contains(path)) {
                s.Reported.insert(path);
                Write_Err_Log(u"Received file skipped, it is a link: "_s + path, Job_Exchange);
            }
            continue;
        }
        // Opening a FIFO would wait for its writer.
        if (!fi.isFile()) {
            if (!s.Reported.contains(path)) {
                s.Reported.insert(path);
                Write_Err_Log(u"Received file skipped, it is no regular file (a FIFO, socket or device), left where "
                              "it is: "_s + path,
                              Job_Exchange);
            }
            continue;
        }
        listed.insert(path);
        auto look = s.Looks.find(path);
        // A clock set back starts the wait again.
        if (look == s.Looks.end() || look->Size != fi.size() || look->Modified != fi.lastModified() ||
            look->Since > now) {
            s.Looks.insert(path, {fi.size(), fi.lastModified(), now});
            continue;
        }
        if ((now - look->Since) * Secs_Per_Day >= Received_File_Settle_Secs) ready << name;
    }
    // Files gone from the folder (or changed just now) are looked at afresh.
    for (auto it = s.Looks.begin(); it != s.Looks.end();) {
        if (it.key().startsWith(folder) && !listed.contains(it.key())) it = s.Looks.erase(it);
        else ++it;
    }
    for (auto it = s.Unfinished.begin(); it != s.Unfinished.end();) {
        if (it->startsWith(folder) && !listed.contains(*it)) it = s.Unfinished.erase(it);
        else ++it;
    }
    for (auto it = s.Waiting.begin(); it != s.Waiting.end();) {
        if (it.key().startsWith(folder) && !listed.contains(it.key())) it = s.Waiting.erase(it);
        else ++it;
    }
    return ready;
}

void Show_Files(TFrm_Wolk_Main& wolk, const QStringList& names)
{
    if (wolk.run_as_service) return;
    wolk.lbx_files_to_import.Clear();
    for (const QString& name : names) wolk.lbx_files_to_import.Add(name);
}

void Show_Current(TFrm_Wolk_Main& wolk, const QString& name)
{
    if (wolk.run_as_service) return;
    wolk.lbl_file_name = name;
    emit wolk.View_Changed();
}

// ---- phase 1: the head office's import folder ----

QString Import_Folder(const TFrm_Wolk_Main& wolk, TFolder_Look& look)
{
    QString folder = Get_Ini(u"CONCRETE"_s, u"AUTO_IMPORT_DIR"_s).trimmed();
    if (folder.size() < 4) return Head_Office_Rcv_Folder(wolk.Comm_Dir, look);
    if (!folder.endsWith('\\') && !folder.endsWith('/')) folder += u'\\';
    folder = With_Slash(Resolve_Path(folder));
    look = Look_At_Folder(folder);
    return folder;
}

// Raises when the import fails: the caller decides about the file.
void Import_Own_File(const QString& folder, const QString& file, const QString& count)
{
    const QString name = file.toUpper();
    const QString path = folder + file;
    Write_Log(u"Before import "_s + name + u' ' + count, Import_Category);
    if (name.endsWith(u"XML"_s)) {
        // Read here it would be a table file: no ticket guarded, priced or followed up.
        if (Is_Plant_File_Name(name))
            throw EXml_Import_Failure(u"Received file "_s + path +
                                      u" has the name of a plant's file: it belongs in a plant's RCV folder "
                                      "(COMM_DIR\\P<plant>\\RCV), not in the head office's import folder; not imported"_s);
        Import_Xml_File(0, path, true);
        Check_Database_File();
        Write_Log(u"After import "_s + name + u' ' + count, Import_Category);
        Remove_Done_File(path);
        Write_Log(u"After delete "_s + name + u' ' + count, Import_Category);
        return;
    }
    if (!name.endsWith(u"TXT"_s) || !name.startsWith(u"IMP"_s)) return;
    const int definition = Auto_Import_File_Name(name);
    if (definition <= 0) {
        if (!State().Reported.contains(path)) {
            State().Reported.insert(path);
            Write_Err_Log(u"Import file names no transfer definition, left in the folder: "_s + path, Job_Exchange);
        }
        return;
    }
    // An empty file that stays so is no file a writer is still at.
    const bool empty = QFileInfo(path).size() == 0;
    if (empty && Unchanged_Secs(path) >= Empty_Text_File_Secs)
        throw EAscii_Import_Failure(u"Error in Import_ApI: "_s + path +
                                    u" ,Line_No: 0, Error:the file is empty and stayed so for "_s +
                                    Num(int(Empty_Text_File_Secs)) + u" seconds"_s);
    // A writer may still be at a file whose last line has not ended: it stays, said once.
    if (Ascii_File_Unfinished(path)) {
        if (!State().Unfinished.contains(path)) {
            State().Unfinished.insert(path);
            Write_Err_Log(empty ? u"ASCII import: "_s + path + u" is not taken yet: it is empty; it goes to FAILED "
                                  "if it stays so for "_s + Num(int(Empty_Text_File_Secs)) + u" seconds"_s
                                : Ascii_Unfinished_Text(path),
                          Job_Exchange);
        }
        return;
    }
    State().Unfinished.remove(path);
    const bool imported = Import_Received_Ascii(QString(), path, 0, definition, QString());
    // Rows gone with the database file: the file waits for it, whatever its lines gave.
    Check_Database_File();
    // A file refused raised above; one that was not imported is kept, not tried at every run.
    if (!imported) throw EDrxError(u"the file was not imported"_s);
    // A file written again meanwhile stays for a later look, unless an operation of the
    // definition may have rewritten it.
    const std::optional<TAscii_Def> def = Load_Ascii_Def(definition);
    Remove_Done_File(path, !def || (def->OS_OPER_BEFORE <= 0 && def->OS_OPER_AFTER <= 0));
}

// false when the run is to end here (the database may come back).
bool Import_Own_Folder(TFrm_Wolk_Main& wolk)
{
    TFolder_Look look = TFolder_Look::Missing;
    const QString folder = Import_Folder(wolk, look);
    // A file back in the folder is a change the look before it did not see.
    if (Return_Changed_Kept_Files(folder)) look = Look_At_Folder(folder);
    const QStringList files = Ready_Files(folder, look);
    Show_Files(wolk, files);
    const QString of = u"/"_s + Num(int(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        const QString count = Num(i + 1) + of;
        Show_Current(wolk, file);
        try {
            Import_Own_File(folder, file, count);
        } catch (...) {
            const QString name = file.toUpper();
            Write_Log(u"Exception at "_s + name + u' ' + count + u": "_s + Current_Exception_Text(), Import_Category);
            if (!Import_Failed(folder, file, u"Error on Import :"_s + folder + name + u',')) return false;
        }
    }
    return true;
}

// ---- phase 2: the plants' RCV folders ----

// The import and its follow-up as one: nothing of the file stays when either raises.
void Import_With(int definition, const QString& path, const std::function<void()>& before,
                 const std::function<void()>& after, const TXml_Row_Scope* scope = nullptr)
{
    TScoped_Transaction tx(Import_Connection());
    if (before) before();
    Import_Xml_File(definition, path, true, scope);
    if (after) after();
    tx.Commit();
}

// The follow-up of an imported invoice or receipt: its links, then its customer's debit. A
// failure is reported and the file still counts as imported, unless the database may come back.
void Document_Follow_Up(const QString& select_sql, const QString& account_column, const std::function<void()>& links,
                        const QString& error_prefix, int type, int branch, int number)
{
    try {
        TDRXQVQuery q;
        q.SetDatabaseName(Main_Db_Name);
        q.SQL.SetText(select_sql);
        q.ParamByName(u"T"_s).SetAsInteger(type);
        q.ParamByName(u"B"_s).SetAsInteger(branch);
        q.ParamByName(u"N"_s).SetAsInteger(number);
        q.Open();
        links();
        if (!q.IsEmpty()) ReCalc_Inv_Rct_Debit(q.FieldByName(account_column).AsInteger());
    } catch (const std::exception& e) {
        if (Is_Transient_Main_Db_Error(e)) throw;
        Tables_Error(error_prefix + Exception_Text(e));
    } catch (...) {
        Tables_Error(error_prefix + Current_Exception_Text());
    }
}

void Invoice_Follow_Up(int type, int branch, int number)
{
    Document_Follow_Up(u" select * from ZU_INVOICES where INV_TYPE = :T and INV_BRANCH_NO = :B and INVOICE_NO = :N"_s,
                       u"INV_ACCOUNT_NO"_s, [&] { Update_Inv_Links(type, branch, number, true); },
                       u"Error on Invoice Import :"_s, type, branch, number);
}

void Receipt_Follow_Up(int type, int branch, int number)
{
    Document_Follow_Up(u" select * from ZU_RECEIPTS where RCT_TYPE = :T and RCT_BRANCH_NO = :B and RCT_NO = :N"_s,
                       u"RCT_ACCOUNT_NO"_s, [&] { Update_Rct_Links(type, branch, number, false, true, true); },
                       u"Error on Reciept Import :"_s, type, branch, number);
}

void Delete_Temp_Additions(int dispatcher, int date)
{
    TDRXQVQuery q;
    q.SetDatabaseName(Main_Db_Name);
    q.SQL.SetText(u" Delete From ZU_SHDT_ADDITION  WHERE SDAT_DISPATCHER=:D AND SDAT_DATETIME=:T"_s);
    q.ParamByName(u"D"_s).SetAsInteger(dispatcher);
    q.ParamByName(u"T"_s).SetAsInteger(date);
    q.ExecSQL();
}

// One received file by its kind. Raises when it failed: the caller decides about the file.
void Import_By_Kind(TFrm_Wolk_Main& wolk, int plant, const QString& name, const QString& path)
{
    int k1 = 0, k2 = 0, k3 = 0, station = 0;
    const QChar letter = Parse_Exchange_File_Name(name, k1, k2, k3, station);
    switch (Exchange_Kind_Of(letter)) {
    case Exchange_File_Kind::Supplier_Docket: {
        // The costing runs for the docket of the name: the file writes that docket alone.
        const TXml_Row_Scope docket = Supp_Dock_Row_Scope(plant, k1, k2, k3);
        return Import_With(0, path, {}, [&] { Cost_Received_Supp_Dock(k1, k2, k3); }, &docket);
    }
    case Exchange_File_Kind::Invoice:
        return Import_With(0, path, {}, [&] { Invoice_Follow_Up(k1, k2, k3); });
    case Exchange_File_Kind::Receipt:
        return Import_With(0, path, {}, [&] { Receipt_Follow_Up(k1, k2, k3); });
    case Exchange_File_Kind::Temp_Tickets:
        return Import_With(wolk.SD_XML_I, path, [&] { Delete_Temp_Additions(k2, k3); }, {});
    case Exchange_File_Kind::Ticket_Q:
    case Exchange_File_Kind::Ticket:
        // Not imported (invoiced under another branch) or imported: the file is done with.
        if (Ship_Dock_Fn()) Ship_Dock_Fn()(wolk, plant, k3, path);
        else Import_Ship_Dock_File(wolk, plant, k3, path);
        return;
    default:
        return Import_Xml_File(0, path, true);
    }
}

void Trace_Copy(const TFrm_Wolk_Main& wolk, int plant, const QString& path, const QString& file)
{
    const TDateTime now = Now();
    const QString stamp = Four_Digit_Year(now) + Two_Digit_Month(now) + Two_Digit_Day(now) + Two_Digit_Hour(now) +
                          Two_Digit_Minute(now) + Two_Digit_Second(now);
    const QString trc = Plant_Trc_Folder(wolk.Comm_Dir, plant);
    const QString target = trc + Prefixed_File_Name(stamp + u'_', file);
    Force_Directories(trc);
    if (QFileInfo::exists(target)) QFile::remove(target);
    if (!QFile::copy(path, target)) Write_Err_Log(u"Trace copy failed: "_s + path + u" -> "_s + target, Job_Exchange);
}

struct TReceived_File {
    QString file;  // on disk
    QString name;  // upper case
    QString key;
};

// false when the run is to end here (the database may come back).
bool Import_Plant_Folder(TFrm_Wolk_Main& wolk, int plant)
{
    TFolder_Look look = TFolder_Look::Missing;
    const QString folder = Plant_Rcv_Folder(wolk.Comm_Dir, plant, look);
    // A file back in the folder is a change the look before it did not see.
    if (Return_Changed_Kept_Files(folder)) look = Look_At_Folder(folder);
    const QStringList files = Ready_Files(folder, look);
    Show_Files(wolk, files);
    std::vector<TReceived_File> order;
    order.reserve(files.size());
    for (const QString& file : files) {
        const QString name = file.toUpper();
        order.push_back({file, name, Received_File_Sort_Key(name)});
    }
    std::stable_sort(order.begin(), order.end(), [](const TReceived_File& a, const TReceived_File& b) {
        return a.key.compare(b.key, Qt::CaseInsensitive) < 0;
    });
    const QString from = u"rcvd from plant:"_s + Num(plant);
    for (const TReceived_File& f : order) {
        Show_Current(wolk, f.file);
        if (!f.name.endsWith(u"XML"_s)) continue;
        const QString path = folder + f.file;
        wolk.Log_srv(u"file "_s + f.name + from, u"WOLK_IMPORT"_s);
        try {
            Import_By_Kind(wolk, plant, f.name, path);
            Check_Database_File();
        } catch (...) {
            if (!Import_Failed(folder, f.file, u"Error on Import :"_s + folder + f.name + u',')) return false;
            continue;
        }
        wolk.Log_srv(u"After Importing file "_s + f.name + from, u"WOLK_IMPORT"_s);
        if (wolk.File_Trace && QFileInfo(path).isFile()) Trace_Copy(wolk, plant, path, f.file);
        Remove_Done_File(path);
    }
    return true;
}

// Why no plant of the list reads the folder of plant `plant` named `name`.
QString Unread_Reason(const TFrm_Wolk_Main& wolk, int plant, const QString& name)
{
    if (Is_Comm_Plant(wolk, plant))
        return u"plant "_s + Num(plant) + u" reads its files from "_s + Plant_Rcv_Folder(wolk.Comm_Dir, plant);
    try {
        TDRXQVQuery q;
        q.SQL.SetText(u"select count(*) from ZU_BR_PL where B_P_NUM = :P and B_P_IS_COMPANY = 'F'"_s);
        q.ParamByName(u"P"_s).SetAsInteger(plant);
        q.Open();
        if (q.Fields(0).AsInteger() == 0) return u"plant "_s + Num(plant) + u" is not in the plants table ZU_BR_PL"_s;
    } catch (const std::exception& e) {
        if (Is_Transient_Main_Db_Error(e)) throw;
        return u"plant "_s + Num(plant) + u" is not a communicating plant"_s;
    }
    return u"the folder "_s + name + u" was not there when the plants were loaded; the server takes it after a restart"_s;
}

// The plant folders under Comm_Dir that no plant of the list reads: each that holds received
// files is named once an hour. Looked over once a minute.
void Report_Unread_Plant_Folders(const TFrm_Wolk_Main& wolk)
{
    TImport_State& s = State();
    const TDateTime now = Now();
    const auto secs_since = [now](TDateTime then) { return then > now ? 0.0 : (now - then) * Secs_Per_Day; };
    const auto scanned = s.Plant_Folders_Scanned.constFind(wolk.Comm_Dir);
    if (scanned != s.Plant_Folders_Scanned.cend() && secs_since(*scanned) < Plant_Folder_Scan_Secs) return;
    s.Plant_Folders_Scanned.insert(wolk.Comm_Dir, now);
    static const QRegularExpression plant_folder(u"^P([0-9]{1,9})$"_s, QRegularExpression::CaseInsensitiveOption);
    const QString comm = With_Slash(Resolve_Path(Native_Path(wolk.Comm_Dir)));
    for (const QString& name : QDir(comm).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QRegularExpressionMatch m = plant_folder.match(name);
        if (!m.hasMatch()) continue;
        const int plant = m.captured(1).toInt();
        const QString rcv = Resolve_Path(comm + name + u"/RCV"_s);
        // The plant's own folder, as the import resolves it (of "P1" and "p1", one).
        if (Is_Comm_Plant(wolk, plant) &&
            With_Slash(rcv).compare(Plant_Rcv_Folder(wolk.Comm_Dir, plant), Qt::CaseSensitive) == 0)
            continue;
        if (!QFileInfo(rcv).isDir() ||
            QDir(rcv).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
            continue;
        const auto last = s.Unread_Reported.constFind(rcv);
        if (last != s.Unread_Reported.cend() && secs_since(*last) < Unread_Plant_Folder_Report_Secs) continue;
        s.Unread_Reported.insert(rcv, now);
        Write_Err_Log(u"Received files in "_s + rcv + u" are not taken: "_s + Unread_Reason(wolk, plant, name),
                      Job_Exchange);
    }
}

}  // namespace

int Auto_Import_File_Name(const QString& upper_name)
{
    if (!upper_name.startsWith(u"IMP"_s) || !upper_name.endsWith(u"TXT"_s)) return 0;
    int end = upper_name.indexOf(u'_', 3);
    if (end < 0) end = upper_name.lastIndexOf(u'.');
    if (end < 3) end = upper_name.size() - 3;
    return Str_To_Int_Def(upper_name.mid(3, end - 3), 0);
}

QString Received_File_Sort_Key(const QString& upper_name)
{
    int k1 = 0, k2 = 0, k3 = 0, station = 0;
    const QChar kind = Parse_Exchange_File_Name(upper_name, k1, k2, k3, station);
    return Num(station) + u'_' + kind + u'_' + Num(k2) + u'_' + Num(k3);
}

bool Is_Received_File_Name(const QString& name)
{
    return Is_Plain_File_Name(name) && !name.startsWith(u'.') && !name.contains(u'\\') && !name.contains(u'/');
}

void Import_Received_Files(TFrm_Wolk_Main& wolk)
{
    Report_Unread_Plant_Folders(wolk);
    if (!Import_Own_Folder(wolk)) return;
    for (const auto& entry : wolk.Lst_Comm_Plants)
        if (!Import_Plant_Folder(wolk, Plant_Of(entry))) return;
}

void Set_Ship_Dock_File_Import(TShip_Dock_File_Import fn)
{
    Ship_Dock_Fn() = std::move(fn);
}
