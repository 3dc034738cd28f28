#pragma once

#include <QByteArray>
#include <QChar>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include "foundation/util/native_path.h"

class TFrm_Wolk_Main;

// Plant_Exchange_Folders: the exchange tree under Comm_Dir (a Windows path as in the INI).
// Each function gives a native path ending in "/", every part matched without regard to case
// against disk and spelt as found there ("Temp" on disk serves "\temp\"); parts that do not
// exist keep the spelling given. A folder found is kept for the process while it exists (looked
// at once per exchange run, walked again when gone). Nothing is created.
QString Staging_Folder(const QString& comm_dir);                // \temp\ .
QString Plant_Folder(const QString& comm_dir, int plant);       // \P<plant>\ .
QString Plant_Xmt_Folder(const QString& comm_dir, int plant);   // \P<plant>\XMT\ : out to the plant
QString Plant_Rcv_Folder(const QString& comm_dir, int plant);   // \P<plant>\RCV\ : in from the plant
QString Plant_Trc_Folder(const QString& comm_dir, int plant);   // \P<plant>\TRC\ : trace copies
QString Broadcast_Folder(const QString& comm_dir);              // \xmt\ : to every plant
QString Head_Office_Rcv_Folder(const QString& comm_dir);        // \RCV\ : the head office's own import
// Comm_Dir + "\\P" + plant + "\\XMT\\" as a text, unresolved (built once per Comm_Dir text).
const QString& Plant_Xmt_Text(const QString& comm_dir, int plant);

// A folder of the tree with the look at it, both from one stat.
QString Plant_Rcv_Folder(const QString& comm_dir, int plant, TFolder_Look& look);
QString Head_Office_Rcv_Folder(const QString& comm_dir, TFolder_Look& look);
QString Broadcast_Folder(const QString& comm_dir, TFolder_Look& look);

// The staging folder's file of that name, and its removal (when it is there).
QString Staged_Path(const TFrm_Wolk_Main& wolk, const QString& file_name);
void Remove_Staged(const TFrm_Wolk_Main& wolk, const QString& file_name);

// Makes the staging folder when it is missing, inside an existing exchange tree only (never the
// tree itself); false when Comm_Dir is not set or not there.
bool Make_Staging_Folder(const QString& comm_dir);

// A plain file name: not empty, no path separator, no drive mark, not "." or "..". Routines
// that place a file in a folder refuse any other name.
bool Is_Plain_File_Name(const QString& file_name);

// Exchange_File_Kind: the first letter of an exchange file name, with the INI keys (section
// "Concrete") of the transfer definitions used for that kind; empty where none.
enum class Exchange_File_Kind : char16_t {
    Customer = u'C',
    Supplier_Docket = u'D',
    Customer_Site = u'E',
    Invoice = u'I',
    Contract = u'L',
    Order = u'O',
    Temp_Tickets = u'P',
    Ticket_Q = u'Q',
    Comm_Request = u'R',
    Ticket = u'S',
    Receipt = u'T',
    Truck_Work_Plan = u'W',
    Table_Data = u'?',  // any other letter
};

struct TExchange_Kind_Keys {
    const char* Export_Key;        // "Cust_XML_E", ...
    const char* Export_Short_Key;  // orders only: "ORDER_XML_E_S"
    const char* Import_Key;        // "SD_XML_I" for tickets and temporary tickets
};

Exchange_File_Kind Exchange_Kind_Of(QChar letter);  // ASCII case-insensitive; Table_Data for others
TExchange_Kind_Keys Exchange_Kind_Keys(Exchange_File_Kind kind);

// Exchange_File_Name: kind + k1 [ "_" k2 [ "_" k3 ] ] [ "#" station ] + ".XML". Returns the
// kind letter; keys are aligned to the right (S123 gives k3 = 123), keys that are not numbers
// read 0. A name of four characters or fewer gives '?' and leaves the keys as they were.
QChar Parse_Exchange_File_Name(const QString& file_name, int& k1, int& k2, int& k3, int& station);

// Whether a name has the form of a file a plant sends (kinds D, I, O, P, Q, S, T followed by
// their decimal keys, an optional station, ".XML"), in any letter case: S5002.XML, D1_1_7001.XML.
bool Is_Plant_File_Name(const QString& file_name);

// Whether a site's plants list ("*" or "@p#" tokens) holds the plant.
bool Plants_List_Has_Plant(const QString& plants_list, int plant);

// Whether the plant is in Lst_Comm_Plants (its folder existed when the list was loaded).
bool Is_Comm_Plant(const TFrm_Wolk_Main& wolk, int plant);

// An object the exchange keeps for the process on the main object (owner), under its name;
// made at the first call.
template <typename T>
T& Kept_On(QObject& owner, const QString& name)
{
    if (auto* kept = dynamic_cast<T*>(owner.findChild<QObject*>(name, Qt::FindDirectChildrenOnly))) return *kept;
    auto* kept = new T;
    kept->setObjectName(name);
    kept->setParent(&owner);
    return *kept;
}

// One file on its way to plants in an exchange run. What it learns is kept for the process (on
// the main object) under its key while some plant has not taken the file: a plant that took
// the same content in an earlier run is not sent it again (a changed content goes to every
// plant again). A plant's failure is reported once per key until that plant takes a file again.
class TPlant_Delivery {
public:
    TPlant_Delivery(TFrm_Wolk_Main& wolk, const QString& key);

    // The content to deliver, once written (a native path); without it no plant is skipped.
    void Set_Content(const QString& path);
    // Whether the plant took this content in an earlier run.
    bool Taken_Before(int plant) const;
    // The staged file to the plant (as Send_File_To_Plant) unless it took it before; false when
    // the copy failed (not reported here).
    bool Send(const QString& file_name, const QString& log_text, int plant);
    // A file from any path into the plant's folder under file_name, without the log line.
    bool Copy(const QString& source_path, const QString& file_name, int plant);
    // An outcome found elsewhere (a file written straight into the plant's folder).
    void Record(int plant, bool taken, const QString& why);

    // Ends the run's delivery: true when no plant failed, and the key is forgotten (once there
    // was content). Else kept; the failures not reported before are written to the error log
    // as one line: step + " not sent, kept for the next run: " + name + " (plant p: reason...)".
    bool Finish(const QString& step, const QString& name);

private:
    template <typename Fn>
    bool Deliver(int plant, Fn&& copy);

    TFrm_Wolk_Main& wolk_;
    QString key_;
    QByteArray hash_;
    QSet<int> taken_before_;
    QSet<int> taken_;
    QMap<int, QString> failed_;  // plant -> reason
};

// A plant's copies of earlier runs that did not reach the disk (its folder's sync failed): no
// delivery counts them as taken any more, so they go to that plant again.
void Forget_Plant_Takes(TFrm_Wolk_Main& wolk, int plant);

// Copies the staged file into the plant's XMT folder (whole: written under a name no reader
// takes there and renamed over the target), then logs log_text + " " + file + "sent to plant:" +
// plant ("SEND_FILES"). A failed copy gives false; it is written to the error log unless the
// caller takes the reason (error).
bool Send_File_To_Plant(TFrm_Wolk_Main& wolk, const QString& file_name, const QString& log_text, int plant,
                        QString* error = nullptr);
// The same copy from any file (source_path, a native path) to the plant's XMT folder under
// file_name, without the log line.
bool Copy_File_To_Plant(TFrm_Wolk_Main& wolk, const QString& source_path, const QString& file_name, int plant,
                        QString* error = nullptr);

// Routing over code table 3208. Each returns whether every copy succeeded. Without a delivery
// the staged file is deleted only then (otherwise it stays in the staging folder, reported);
// with one, the copies go through it (failures for it to report) and the staged file is always
// deleted: the row stays to send and its file is written again. The order exports write nothing
// when Comm_Dir is not set or not there (reported).
bool Send_Xml_To_Sons(TFrm_Wolk_Main& wolk, int dispatcher, int excluded_dispatcher, const QString& file_name,
                      TPlant_Delivery* delivery = nullptr);
bool Send_Orders_To_Sons(TFrm_Wolk_Main& wolk, int dispatcher, int order_plant, int order_number, int definition,
                         TPlant_Delivery* delivery = nullptr);
bool Send_orders_To_Brothers(TFrm_Wolk_Main& wolk, int dispatcher, int order_plant, int order_number,
                             int definition, bool include_itself, TPlant_Delivery* delivery = nullptr);

// The window's file operations (no job calls them). An empty folder text is refused.
bool Copy_From_To(const QString& source_folder, const QString& target_folder);  // every file
bool Delete_From(const QString& folder);                                         // every file
bool Send_Xml_To_Zone(TFrm_Wolk_Main& wolk, int zone, const QString& file_name);
bool Send_data_To_Sons(TFrm_Wolk_Main& wolk, int dispatcher, const QString& file_name);
// include_itself as for Send_orders_To_Brothers.
bool Send_data_To_Brothers(TFrm_Wolk_Main& wolk, int dispatcher, bool include_itself, const QString& file_name);
