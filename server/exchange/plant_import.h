#pragma once

#include <QString>

#include <functional>

class TFrm_Wolk_Main;

// Do_Import of the exchange job: the files received since the last run, first those of the
// head office's own import folder (CONCRETE/AUTO_IMPORT_DIR, or Comm_Dir + "\RCV\"), then the
// RCV folder of every communicating plant, each imported by its kind with the follow-up work
// the head office owes it, then deleted (a trace copy first when File_Trace is set).
//
// Files are found, moved and deleted by their names on disk; upper-case names are for parsing,
// sorting and the log lines. A file is taken once its size and time stayed the same across two
// looks Received_File_Settle_Secs apart, whatever its time says against the clock; one written
// again while it was imported is looked at afresh instead of being deleted or kept; a text file
// whose last line has not ended stays where it is, with one error-log line. A name that
// is no received file name is skipped with one error-log line. A file whose import meets the
// database busy, locked or gone (Is_Transient_Db_Error, or the embedded database file removed
// or replaced under the connection) stays where it is and ends the run, with one error-log
// line; the next run takes it again. A file whose import fails otherwise, or that met such a database
// 5 runs in a row, moves to a FAILED folder beside the folder it came from
// (P<n>\FAILED\ for a plant, the import folder's sibling FAILED\ for the head office's own),
// with one report (Tables_Error) of why and where it went; when its size or time changes there
// afterwards (a writer was still at it), it goes back once. A file that can be neither moved
// nor deleted is reported once and left alone until the server starts again. Raises nothing
// for one file's failure.
void Import_Received_Files(TFrm_Wolk_Main& wolk);

// The road of a received delivery ticket (kinds Q and S): Import_Ship_Dock_File unless a test
// installs another. It raises when the file failed, as Import_Ship_Dock_File does.
using TShip_Dock_File_Import = std::function<bool(TFrm_Wolk_Main& wolk, int plant, int number, const QString& path)>;
void Set_Ship_Dock_File_Import(TShip_Dock_File_Import fn);  // an empty function restores the default

// The definition id of a text file for the ASCII import: "IMP" + id [ "_" ...] + ".TXT"
// (upper-case name); 0 when the name selects none.
int Auto_Import_File_Name(const QString& upper_name);

// Seconds a received file's size and time must stay the same before it is taken: two runs of
// the exchange job, which runs at most every 3 s.
inline constexpr double Received_File_Settle_Secs = 6;

// A name the import takes from a folder: a plain file name (Is_Plain_File_Name) without "\"
// or "/", not beginning with ".".
bool Is_Received_File_Name(const QString& name);

// The order key of a plant's received file: station + "_" + kind + "_" + k2 + "_" + k3.
QString Received_File_Sort_Key(const QString& upper_name);
