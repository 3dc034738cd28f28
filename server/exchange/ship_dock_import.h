#pragma once

#include <QString>

class TFrm_Wolk_Main;

// Delivery tickets received from a plant (files of kinds Q and S).

// -1: no such ticket; the invoicing branch of an invoiced one (SHD_INVOICE_NO > 0 and
// SHD_INVOICE_BRANCH below 999999999); 0 otherwise.
int Check_Shd_Exist(int plant, int number);

// Clears SHD_ERP_LINK of the ticket; a failure is logged and not raised, unless the database
// may come back (Is_Transient_Db_Error): that one is raised as it came.
void Reset_SHD_ERP_LINK(int plant, int number);

// The ticket road of one received file of plant `plant` for ticket `number` at `path`: the
// import and every follow-up write in one transaction; what a rollback cannot take back (files
// forwarded to other plants) only after the commit. false when the file was not imported
// because its ticket is invoiced under another branch (the file is done with). Raises on a
// failure, after the rollback, and reports nothing itself: the caller decides about the file.
// A failed XML import raises as Import_Xml_File does; a failure after it (also a ticket the file
// did not bring) raises EXml_Import_Failure with "Error on Ship Doc. Import :" + path (its file
// name in upper case) + "," + text; a database error that may pass raises as it came.
bool Import_Ship_Dock_File(TFrm_Wolk_Main& wolk, int plant, int number, const QString& path);
