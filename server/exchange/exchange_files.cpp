/*
 * Names the folders of the exchange tree, reads exchange file names and copies files to the
 * plants' outgoing folders. A file is staged in the temp folder under Comm_Dir, copied to each
 * destination that is a communicating plant, then removed or kept by Finish_Staged. With a
 * TPlant_Delivery the copies skip plants that took the same content in an earlier run; that memory
 * sits on the main object and so outlives the delivery. A delivery runs in a fixed order:
 * Set_Content, then Send or Copy for each plant, then Finish, which stores or drops what is
 * remembered.
 */
#include "exchange_files.h"

#include "server/dispatch/dispatch_settings.h"
#include "server/exchange/transfer_calls.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"

#include "foundation/log/log_files.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/conversions.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/native_path.h"
#include "foundation/util/whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

#include <unistd.h>

namespace {

constexpr int Tbl_Dispatcher_Destinations = 3208;

enum TTree_Part { Tree_Temp, Tree_Broadcast, Tree_Rcv, Tree_Plant, Tree_Plant_Xmt, Tree_Plant_Rcv, Tree_Plant_Trc };

QString Part_Text(TTree_Part part, int plant)
{
    const QString p = QStringLiteral("\\P") + QString::number(plant);
    switch (part) {
    case Tree_Temp: return QStringLiteral("\\temp\\");
    case Tree_Broadcast: return QStringLiteral("\\xmt\\");
    case Tree_Rcv: return QStringLiteral("\\RCV\\");
    case Tree_Plant: return p + '\\';
    case Tree_Plant_Xmt: return p + QStringLiteral("\\XMT\\");
    case Tree_Plant_Rcv: return p + QStringLiteral("\\RCV\\");
    case Tree_Plant_Trc: return p + QStringLiteral("\\TRC\\");
    }
    return {};
}

// Comm_Dir + the folder's part, built once for each Comm_Dir text (it changes with the INI only).
const QString& Tree_Text(const QString& comm_dir, TTree_Part part, int plant = 0)
{
    // Each thread has its own cache, so no lock is needed. A changed Comm_Dir empties it, since
    // the texts in it begin with the old one.
    thread_local QString dir;
    thread_local QHash<qint64, QString> texts;
    if (comm_dir != dir) {
        dir = comm_dir;
        texts.clear();
    }
    // The parts run from 0 to 6, so eight slots per plant keep the keys apart: the XMT folder of
    // plant 3 is 3 * 8 + 4 = 28. A part numbered 8 would collide with part 0 of the next plant.
    const qint64 key = qint64(plant) * 8 + part;
    auto it = texts.find(key);
    if (it == texts.end()) it = texts.insert(key, comm_dir + Part_Text(part, plant));
    return *it;
}

// The fixed folders are resolved once and kept while they exist (Resolve_Kept_Folder).
QString Exchange_Folder(const QString& comm_dir, TTree_Part part, int plant = 0, TFolder_Stat* look = nullptr)
{
    QString p = Resolve_Kept_Folder(Tree_Text(comm_dir, part, plant), nullptr, look);
    // Callers append a bare file name to the result, so the final slash must be there.
    if (!p.endsWith('/')) p += '/';
    return p;
}

// Copies source over target_folder + name, whole (Copy_File_Whole). An existing target keeps
// its on-disk spelling.
bool Copy_Whole(const QString& source, const QString& target_folder, const QString& name, QString& error)
{
    return Copy_File_Whole(source, Resolve_Path(target_folder + name), error);
}

// What the deliveries keep for the process, on the main object.
class TDelivery_Memory : public QObject {
public:
    // One delivery key that has not reached all its plants: the digest of the content and the
    // plants that already have it. Finish writes it and Set_Content reads it back in the next run.
    struct TPending {
        QByteArray hash;
        QSet<int> taken;
    };
    QHash<QString, TPending> pending;
    QHash<int, QSet<QString>> reported;  // plant -> keys reported since it last took a file
};

TDelivery_Memory& Delivery_Memory(TFrm_Wolk_Main& wolk)
{
    return Kept_On<TDelivery_Memory>(wolk, QStringLiteral("qv_delivery_memory"));
}

// The folder of a window operation with its final slash; empty when the text names no
// folder (an empty text or a bare drive mark is not the file-system root).
QString Operation_Folder(const QString& folder)
{
    QString dir = Resolve_Path(folder);
    // Returned before the slash is added: an empty result would otherwise become "/", and
    // Delete_From would go through the files of the root folder.
    if (dir.isEmpty()) return dir;
    if (!dir.endsWith('/')) dir += '/';
    return dir;
}

int Destination_Plant(int line)
{
    // Starts at 0, a number that Is_Comm_Plant refuses, so a line for which no plant is read is
    // skipped as a destination.
    int plant = 0;
    Get_Int_Fld(Tbl_Dispatcher_Destinations, line, QStringLiteral("PLANT"), plant);
    return plant;
}

// Sends the staged file to the PLANT of every destination that is a communicating plant.
bool Send_To_Destinations(TFrm_Wolk_Main& wolk, const TOwned_String_List<TDestination_obj>& list,
                          const QString& file_name, const QString& log_text, TPlant_Delivery* delivery)
{
    // The digest decides which plants are skipped, so it is taken once the staged file is there
    // and before the first Send.
    if (delivery) delivery->Set_Content(Staged_Path(wolk, file_name));
    bool all_sent = true;
    for (const auto& entry : list) {
        const int line = entry.Object ? entry.Object->Dispatcher : Str_To_Int_Def(entry.Text, 0);
        const int plant = Destination_Plant(line);
        // A destination that is no communicating plant is not a failure. A list with none of them
        // gives true, and the staged file is then removed.
        if (!Is_Comm_Plant(wolk, plant)) continue;
        const bool sent = delivery ? delivery->Send(file_name, log_text, plant)
                                   : Send_File_To_Plant(wolk, file_name, log_text, plant);
        // The loop goes on after a failed copy, so one plant that cannot be reached does not hold
        // back the others.
        if (!sent) all_sent = false;
    }
    return all_sent;
}

// Deletes the staged file after a distribution where every copy succeeded, or always with a
// delivery (the row is sent again); otherwise it stays for a later look, with an error line.
void Finish_Staged(TFrm_Wolk_Main& wolk, const QString& file_name, bool all_sent, const TPlant_Delivery* delivery)
{
    // A name with a separator could lead Staged_Path out of the temp folder, so nothing is removed
    // under it.
    if (!Is_Plain_File_Name(file_name)) return;
    if (all_sent || delivery) {
        Remove_Staged(wolk, file_name);
        return;
    }
    const QString staged = Staged_Path(wolk, file_name);
    Write_Err_Log(QStringLiteral("Staged file kept, not sent to every plant: ") + staged, Job_Exchange);
}

void Remove_Dispatcher(TOwned_String_List<TDestination_obj>& list, int dispatcher)
{
    // Runs backwards because Delete shifts the entries behind it. Every entry of the dispatcher
    // goes, not only the first.
    for (int i = list.Count() - 1; i >= 0; --i) {
        const TDestination_obj* d = list.Object(i);
        const int line = d ? d->Dispatcher : Str_To_Int_Def(list.Text(i), 0);
        if (line == dispatcher) list.Delete(i);
    }
}

bool Export_And_Send_Order(TFrm_Wolk_Main& wolk, const TOwned_String_List<TDestination_obj>& list,
                           int order_plant, int order_number, int definition, const QString& log_text,
                           TPlant_Delivery* delivery)
{
    // Without destinations no file is exported, and the order counts as sent.
    if (list.Is_Empty()) return true;
    if (!Make_Staging_Folder(wolk.Comm_Dir)) {
        Write_Err_Log(QStringLiteral("Exchange folder missing, order not exported: \"") + wolk.Comm_Dir +
                          QStringLiteral("\""),
                      Job_Exchange);
        return false;
    }
    // Order 1250 of plant 3 becomes O3_1250.XML, which Parse_Exchange_File_Name reads back as k2 =
    // 3 and k3 = 1250.
    const QString name = QStringLiteral("O") + QString::number(order_plant) + '_' + QString::number(order_number) +
                         QStringLiteral(".XML");
    Debug_Msg(QStringLiteral("Before Export xml In Sons") + name + QStringLiteral(" From Order_Xml_E=") +
              QString::number(definition));
    const QString staging = Staging_Folder(wolk.Comm_Dir);
    // Declared outside the inner block because the result is needed after it, while the scope
    // object must end there: the copies made by Send_To_Destinations do have to reach the disk.
    bool written = false;
    {
        // Copied to the plants and removed again: only the copies need to be on disk.
        TUnsynced_Writes_Scope staged;
        written = Export_Xml_By_Def(definition, {QString::number(order_plant), QString::number(order_number)},
                                    staging, name);
    }
    Debug_Msg(QStringLiteral("after Export xml In Sons") + name);
    if (!written) {
        // Nothing to send; the transfer reported why. A partial file does not stay.
        Finish_Staged(wolk, name, true, delivery);
        return false;
    }
    const bool all_sent = Send_To_Destinations(wolk, list, name, log_text, delivery);
    Finish_Staged(wolk, name, all_sent, delivery);
    return all_sent;
}

}  // namespace

// ---- folders ----

QString Staging_Folder(const QString& comm_dir)
{
    return Exchange_Folder(comm_dir, Tree_Temp);
}

QString Plant_Folder(const QString& comm_dir, int plant)
{
    return Exchange_Folder(comm_dir, Tree_Plant, plant);
}

QString Plant_Xmt_Folder(const QString& comm_dir, int plant)
{
    return Exchange_Folder(comm_dir, Tree_Plant_Xmt, plant);
}

QString Plant_Rcv_Folder(const QString& comm_dir, int plant)
{
    return Exchange_Folder(comm_dir, Tree_Plant_Rcv, plant);
}

QString Plant_Trc_Folder(const QString& comm_dir, int plant)
{
    return Exchange_Folder(comm_dir, Tree_Plant_Trc, plant);
}

QString Broadcast_Folder(const QString& comm_dir)
{
    return Exchange_Folder(comm_dir, Tree_Broadcast);
}

QString Head_Office_Rcv_Folder(const QString& comm_dir)
{
    return Exchange_Folder(comm_dir, Tree_Rcv);
}

namespace {

QString Looked_Folder(const QString& comm_dir, TTree_Part part, int plant, TFolder_Look& look)
{
    TFolder_Stat stat;
    const QString folder = Exchange_Folder(comm_dir, part, plant, &stat);
    look = Look_At_Folder(stat, folder);
    return folder;
}

}  // namespace

// The text as composed, with backslashes and not resolved. The reference points into the thread's
// cache and may dangle once a later call adds a folder or brings another Comm_Dir, so use or copy
// it at once.
const QString& Plant_Xmt_Text(const QString& comm_dir, int plant)
{
    return Tree_Text(comm_dir, Tree_Plant_Xmt, plant);
}

QString Plant_Rcv_Folder(const QString& comm_dir, int plant, TFolder_Look& look)
{
    return Looked_Folder(comm_dir, Tree_Plant_Rcv, plant, look);
}

QString Head_Office_Rcv_Folder(const QString& comm_dir, TFolder_Look& look)
{
    return Looked_Folder(comm_dir, Tree_Rcv, 0, look);
}

QString Broadcast_Folder(const QString& comm_dir, TFolder_Look& look)
{
    return Looked_Folder(comm_dir, Tree_Broadcast, 0, look);
}

QString Staged_Path(const TFrm_Wolk_Main& wolk, const QString& file_name)
{
    return Resolve_Path(Staging_Folder(wolk.Comm_Dir) + file_name);
}

void Remove_Staged(const TFrm_Wolk_Main& wolk, const QString& file_name)
{
    // unlink removes no folder; a name not there is nothing to remove.
    const QString path = Staged_Path(wolk, file_name);
    // A failed unlink is not reported, so callers may ask for the removal of a file that was never
    // written, as after an export that gave nothing.
    if (::unlink(QFile::encodeName(path).constData()) == 0) Note_Path_Removed(path);
}

bool Make_Staging_Folder(const QString& comm_dir)
{
    // With a blank Comm_Dir the folder texts would start at the root, "\temp\" for the staging
    // folder, so it is refused before any path is built.
    if (comm_dir.trimmed().isEmpty()) return false;
    bool tree = false;
    Resolve_Kept_Folder(comm_dir, &tree);
    // Only the temp folder is made here. The tree itself must exist already; a missing one gives
    // false and is not created.
    if (!tree) return false;
    bool staging = false;
    const QString folder = Resolve_Kept_Folder(Tree_Text(comm_dir, Tree_Temp), &staging);
    if (!staging) Force_Directories(folder);  // a folder that cannot be made fails the export
    return true;
}

bool Is_Plain_File_Name(const QString& file_name)
{
    if (file_name.isEmpty() || file_name == QLatin1String(".") || file_name == QLatin1String("..")) return false;
    // The backslash counts as a separator because the folder texts of this tree are written with
    // it and then resolved. A null character would cut the name short in C calls such as unlink.
    for (const QChar c : file_name)
        if (c == '/' || c == '\\' || c == ':' || c == QChar(0)) return false;
    return true;
}

// ---- names ----

Exchange_File_Kind Exchange_Kind_Of(QChar letter)
{
    // Only the ASCII letters fold: a dotless i is no "I".
    char16_t c = letter.unicode();
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    switch (c) {
    case u'C': return Exchange_File_Kind::Customer;
    case u'D': return Exchange_File_Kind::Supplier_Docket;
    case u'E': return Exchange_File_Kind::Customer_Site;
    case u'I': return Exchange_File_Kind::Invoice;
    case u'L': return Exchange_File_Kind::Contract;
    case u'O': return Exchange_File_Kind::Order;
    case u'P': return Exchange_File_Kind::Temp_Tickets;
    case u'Q': return Exchange_File_Kind::Ticket_Q;
    case u'R': return Exchange_File_Kind::Comm_Request;
    case u'S': return Exchange_File_Kind::Ticket;
    case u'T': return Exchange_File_Kind::Receipt;
    case u'W': return Exchange_File_Kind::Truck_Work_Plan;
    default: return Exchange_File_Kind::Table_Data;
    }
}

TExchange_Kind_Keys Exchange_Kind_Keys(Exchange_File_Kind kind)
{
    switch (kind) {
    case Exchange_File_Kind::Customer: return {"Cust_XML_E", "", ""};
    case Exchange_File_Kind::Customer_Site: return {"SITE_XML_E", "", ""};
    case Exchange_File_Kind::Contract: return {"CONTRACT_XML_E", "", ""};
    case Exchange_File_Kind::Order: return {"ORDER_XML_E", "ORDER_XML_E_S", ""};
    case Exchange_File_Kind::Temp_Tickets: return {"SDT_XML_E", "", "SD_XML_I"};
    case Exchange_File_Kind::Ticket_Q: return {"", "", "SD_XML_I"};
    case Exchange_File_Kind::Ticket: return {"SD_XML_E_HO", "", "SD_XML_I"};
    case Exchange_File_Kind::Comm_Request: return {"COMM_REQ_XML", "", ""};
    case Exchange_File_Kind::Truck_Work_Plan: return {"TWP_XML_E", "", ""};
    default: return {"", "", ""};  // the definition comes from the document
    }
}

QChar Parse_Exchange_File_Name(const QString& file_name, int& k1, int& k2, int& k3, int& station)
{
    const int len = file_name.size();
    // Four characters or fewer leave nothing in front of the extension. The caller's k1, k2, k3
    // and station are then not touched, so test for '?' before using them.
    if (len <= 4) return QChar('?');
    auto number = [](const QString& text) { return Str_To_Int_Def(text, 0); };

    const int p = file_name.indexOf('#');
    QString base;
    // A '#' in first place is treated as no station mark. With that, base holds at least one
    // character in both branches, which base.at(0) at the end relies on.
    if (p < 1) {
        base = file_name.left(len - 4);
        station = 0;
    } else {
        base = file_name.left(p);
        // The last four characters are taken as the extension, whatever they are. When the '#'
        // stands among them the count would be negative, and mid would then take the whole rest of
        // the name; the maximum with 0 gives an empty text and station 0.
        station = number(file_name.mid(p + 1, std::max(0, len - 4 - (p + 1))));
    }

    const int u1 = base.indexOf('_');
    const int u2 = u1 < 0 ? -1 : base.indexOf('_', u1 + 1);
    if (u1 < 0) {
        k1 = k2 = 0;
        k3 = number(base.mid(1));
    } else if (u2 < 0) {
        k1 = 0;
        k2 = number(base.mid(1, u1 - 1));
        k3 = number(base.mid(u1 + 1));
    } else {
        k1 = number(base.mid(1, u1 - 1));
        k2 = number(base.mid(u1 + 1, u2 - u1 - 1));
        k3 = number(base.mid(u2 + 1));
    }
    return base.at(0);
}

bool Is_Plant_File_Name(const QString& file_name)
{
    // One to three numbers and an optional station. Q5.XML and s1_2_30#4.xml pass; C88.XML fails
    // on its letter and T1_2_3_4.XML on its fourth number. Static, so the pattern is built once.
    static const QRegularExpression form(QStringLiteral(R"(^[DIOPQST][0-9]+(_[0-9]+){0,2}(#[0-9]+)?\.XML$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return form.match(file_name).hasMatch();
}

bool Plants_List_Has_Plant(const QString& plants_list, int plant)
{
    if (plants_list.trimmed() == QLatin1String("*")) return true;
    // The marks on both sides belong to the search: plant 1 is not found in "@12#", as a search
    // for the bare digit would have it.
    return plants_list.contains('@' + QString::number(plant) + '#');
}

bool Is_Comm_Plant(const TFrm_Wolk_Main& wolk, int plant)
{
    // The list is searched by the plant number as text. Zero and negative numbers are refused
    // before the search.
    return plant > 0 && wolk.Lst_Comm_Plants.Index_Of(QString::number(plant)) >= 0;
}

// ---- sending ----

// ---- deliveries ----

TPlant_Delivery::TPlant_Delivery(TFrm_Wolk_Main& wolk, const QString& key) : wolk_(wolk), key_(key)
{
}

void TPlant_Delivery::Set_Content(const QString& path)
{
    QFile f(path);
    // A file that cannot be read leaves the digest empty. Then no plant is skipped, and Finish
    // neither stores nor drops anything under the key.
    hash_ = f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
                                        : QByteArray();
    taken_before_.clear();
    if (hash_.isEmpty()) return;
    const TDelivery_Memory& memory = Delivery_Memory(wolk_);
    const auto it = memory.pending.constFind(key_);
    // Earlier takes count only for the same content. Once the file under this key has changed,
    // every plant gets it again.
    if (it != memory.pending.cend() && it->hash == hash_) taken_before_ = it->taken;
}

bool TPlant_Delivery::Taken_Before(int plant) const
{
    return taken_before_.contains(plant);
}

template <typename Fn>
bool TPlant_Delivery::Deliver(int plant, Fn&& copy)
{
    // A plant that has this content already counts as sent, without a copy and without a call to
    // Record.
    if (Taken_Before(plant)) return true;
    // Handing over an error text keeps the copy functions from writing their own error line.
    // Record keeps the reason, and Finish reports it.
    QString error;
    const bool taken = copy(&error);
    Record(plant, taken, error);
    return taken;
}

bool TPlant_Delivery::Send(const QString& file_name, const QString& log_text, int plant)
{
    return Deliver(plant, [&](QString* error) { return Send_File_To_Plant(wolk_, file_name, log_text, plant, error); });
}

bool TPlant_Delivery::Copy(const QString& source_path, const QString& file_name, int plant)
{
    return Deliver(plant,
                   [&](QString* error) { return Copy_File_To_Plant(wolk_, source_path, file_name, plant, error); });
}

void TPlant_Delivery::Record(int plant, bool taken, const QString& why)
{
    TDelivery_Memory& memory = Delivery_Memory(wolk_);
    if (taken) {
        taken_.insert(plant);
        // The last attempt decides: a plant that failed and then took a file in the same delivery
        // no longer holds up Finish.
        failed_.remove(plant);
        // Taking any file clears all keys reported for the plant, so its next failure gets an
        // error line again.
        memory.reported.remove(plant);  // it takes files again
    } else {
        failed_.insert(plant, why);
    }
}

void Forget_Plant_Takes(TFrm_Wolk_Main& wolk, int plant)
{
    TDelivery_Memory& memory = Delivery_Memory(wolk);
    // The next run copies even unchanged content to this plant again. The digests and the other
    // plants' takes stay, so those plants are still skipped.
    for (auto it = memory.pending.begin(); it != memory.pending.end(); ++it) it->taken.remove(plant);
}

bool TPlant_Delivery::Finish(const QString& step, const QString& name)
{
    TDelivery_Memory& memory = Delivery_Memory(wolk_);
    // No failure also covers a delivery that had no plant to send to. The key is then forgotten,
    // and the same content sent later goes to every plant.
    if (failed_.isEmpty()) {
        if (!hash_.isEmpty()) memory.pending.remove(key_);
        return true;
    }
    if (!hash_.isEmpty()) {
        TDelivery_Memory::TPending& kept = memory.pending[key_];
        kept.hash = hash_;
        // The union keeps takes from earlier runs. If plants 2 and 5 took the file and 7 failed,
        // the second run tries only 7; should it fail again, taken_ is empty, and without
        // taken_before_ plants 2 and 5 would get the file a third time round.
        kept.taken = taken_before_ | taken_;
    }
    QStringList reasons;
    for (auto it = failed_.cbegin(); it != failed_.cend(); ++it) {
        QSet<QString>& reported = memory.reported[it.key()];
        // Each pair of plant and key is reported once until the plant takes a file. The run still
        // returns false when every failure was reported before and no line is written.
        if (reported.contains(key_)) continue;
        reported.insert(key_);
        reasons << QStringLiteral("plant ") + QString::number(it.key()) + QStringLiteral(": ") + it.value();
    }
    if (!reasons.isEmpty())
        Write_Err_Log(step + QStringLiteral(" not sent, kept for the next run: ") + name + QStringLiteral(" (") +
                          reasons.join(QStringLiteral("; ")) + ')',
                      Job_Exchange);
    return false;
}

// ---- sending ----

bool Send_File_To_Plant(TFrm_Wolk_Main& wolk, const QString& file_name, const QString& log_text, int plant,
                        QString* error)
{
    // Checked before the staged path is built from the name, so a name with a separator never
    // reaches the source path.
    if (!Is_Plain_File_Name(file_name)) {
        const QString text = QStringLiteral("Refused file name: \"") + file_name + QStringLiteral("\" for plant:") +
                             QString::number(plant);
        // Whoever passes an error text does the reporting; without one the error line is written
        // here. Copy_File_To_Plant follows the same rule, so a failure is not logged twice.
        if (error) *error = text;
        else Write_Err_Log(text, Job_Exchange);
        return false;
    }
    if (!Copy_File_To_Plant(wolk, Staged_Path(wolk, file_name), file_name, plant, error)) return false;
    wolk.Log_srv(log_text + ' ' + file_name + QStringLiteral("sent to plant:") + QString::number(plant),
                 QStringLiteral("SEND_FILES"));
    return true;
}

bool Copy_File_To_Plant(TFrm_Wolk_Main& wolk, const QString& source_path, const QString& file_name, int plant,
                        QString* error)
{
    const QString target_folder = Plant_Xmt_Folder(wolk.Comm_Dir, plant);
    // The reason for a refused name: the condition below then stops before Copy_Whole, which would
    // otherwise supply the text.
    QString why = QStringLiteral("not a plain file name");
    if (Is_Plain_File_Name(file_name) && Copy_Whole(source_path, target_folder, file_name, why)) return true;
    const QString text = QStringLiteral("Copy failed From:") + source_path + QStringLiteral("  To:") + target_folder +
                         file_name + QStringLiteral(" : ") + why;
    if (error) *error = text;
    else Write_Err_Log(text, Job_Exchange);
    return false;
}

bool Send_Xml_To_Sons(TFrm_Wolk_Main& wolk, int dispatcher, int excluded_dispatcher, const QString& file_name,
                      TPlant_Delivery* delivery)
{
    TOwned_String_List<TDestination_obj> sons;
    // Nothing is exported here, so the file must already be in the temp folder under this name.
    Load_Destinations(dispatcher, excluded_dispatcher, false, sons);
    const bool all_sent = Send_To_Destinations(wolk, sons, file_name, QStringLiteral("file to Sons "), delivery);
    Finish_Staged(wolk, file_name, all_sent, delivery);
    return all_sent;
}

bool Send_Orders_To_Sons(TFrm_Wolk_Main& wolk, int dispatcher, int order_plant, int order_number, int definition,
                         TPlant_Delivery* delivery)
{
    TOwned_String_List<TDestination_obj> sons;
    Load_Destinations(dispatcher, 0, false, sons);
    return Export_And_Send_Order(wolk, sons, order_plant, order_number, definition, QStringLiteral("file"), delivery);
}

bool Send_orders_To_Brothers(TFrm_Wolk_Main& wolk, int dispatcher, int order_plant, int order_number,
                             int definition, bool include_itself, TPlant_Delivery* delivery)
{
    // The brothers are the destinations of the dispatcher's master. The dispatcher can stand in
    // that list itself, which is why it is taken out unless include_itself is set.
    int master = 0;
    Get_Int_Fld(Tbl_Dispatcher_Destinations, dispatcher, QStringLiteral("MASTER_DISPATCHER"), master);
    TOwned_String_List<TDestination_obj> brothers;
    Load_Destinations(master, 0, true, brothers);
    if (!include_itself) Remove_Dispatcher(brothers, dispatcher);
    return Export_And_Send_Order(wolk, brothers, order_plant, order_number, definition, QStringLiteral("File"),
                                 delivery);
}

// ---- the window's file operations ----

bool Copy_From_To(const QString& source_folder, const QString& target_folder)
{
    const QString source = Operation_Folder(source_folder);
    const QString target = Operation_Folder(target_folder);
    // Both folders are checked before the first copy, so a bad target leaves nothing half done.
    if (source.isEmpty() || target.isEmpty()) {
        Write_Err_Log(QStringLiteral("Copy refused, no folder From:\"") + source_folder + QStringLiteral("\"  To:\"") +
                          target_folder + '"',
                      Job_Exchange);
        return false;
    }
    bool all_copied = true;
    // The names are read once, before copying; a file that arrives during the loop is left for
    // another call. Subfolders are not entered.
    const QStringList names = QDir(source).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (Is_Partial_File_Name(name)) continue;  // still being written
        QString error;
        if (Copy_Whole(source + name, target, name, error)) continue;
        Write_Err_Log(QStringLiteral("Copy failed From:") + source + name + QStringLiteral("  To:") + target + name +
                          QStringLiteral(" : ") + error,
                      Job_Exchange);
        all_copied = false;
    }
    return all_copied;
}

bool Delete_From(const QString& folder)
{
    const QString dir = Operation_Folder(folder);
    if (dir.isEmpty()) {
        Write_Err_Log(QStringLiteral("Delete refused, no folder: \"") + folder + '"', Job_Exchange);
        return false;
    }
    bool all_deleted = true;
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // Partial files are not passed over as in Copy_From_To: every listed file goes, hidden ones
    // included. Subfolders stay, and a file that cannot be removed does not stop the rest.
    for (const QString& name : names)
        if (!QFile::remove(dir + name)) all_deleted = false;
    return all_deleted;
}

bool Send_Xml_To_Zone(TFrm_Wolk_Main& wolk, int zone, const QString& file_name)
{
    bool all_sent = true;
    for (const auto& entry : wolk.Lst_Comm_Plants) {
        const TObj_Plant* p = entry.Object.get();
        if (!p || p->Zone != zone) continue;
        // The staged file stays in the temp folder after this call, unlike with the calls for sons
        // and brothers. A zone without plants gives true.
        if (!Send_File_To_Plant(wolk, file_name, QStringLiteral("file to Zone"), p->plant)) all_sent = false;
    }
    return all_sent;
}

bool Send_data_To_Sons(TFrm_Wolk_Main& wolk, int dispatcher, const QString& file_name)
{
    TOwned_String_List<TDestination_obj> sons;
    Load_Destinations(dispatcher, 0, false, sons);
    // Without a delivery nothing is remembered between runs: each failed copy writes its error
    // line at once, and Finish_Staged keeps the staged file if a plant missed it.
    const bool all_sent = Send_To_Destinations(wolk, sons, file_name, QStringLiteral("File"), nullptr);
    Finish_Staged(wolk, file_name, all_sent, nullptr);
    return all_sent;
}

bool Send_data_To_Brothers(TFrm_Wolk_Main& wolk, int dispatcher, bool include_itself, const QString& file_name)
{
    int master = 0;
    Get_Int_Fld(Tbl_Dispatcher_Destinations, dispatcher, QStringLiteral("MASTER_DISPATCHER"), master);
    TOwned_String_List<TDestination_obj> brothers;
    Load_Destinations(master, 0, true, brothers);
    // Done before the sending, so the dispatcher's own plant does not get the file through its own
    // entry.
    if (!include_itself) Remove_Dispatcher(brothers, dispatcher);
    const bool all_sent = Send_To_Destinations(wolk, brothers, file_name, QStringLiteral("File"), nullptr);
    Finish_Staged(wolk, file_name, all_sent, nullptr);
    return all_sent;
}
