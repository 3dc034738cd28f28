#pragma once

#include "transfer/xml/xml_import.h"

#include <QString>

class TFrm_Wolk_Main;

// Delivery tickets received from a plant (files of kinds Q and S).

// The rows a ticket file of plant `plant` for ticket `number` may write: the ticket's rows of
// ZU_SHIP_DOCK and of the tables that hang on a ticket (additions, raw-material quantities,
// remarks, batch quantities, driver, price details).
TXml_Row_Scope Ship_Dock_Row_Scope(int plant, int number);
// The rows a supplier-docket file (D + type _ branch _ number) of plant `plant` may write.
TXml_Row_Scope Supp_Dock_Row_Scope(int plant, int type, int branch, int number);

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
// The file writes only the rows of that ticket (Ship_Dock_Row_Scope), else it is refused whole.
// A failed XML import raises as Import_Xml_File does; a failure after it (also a ticket the file
// did not bring) raises EXml_Import_Failure with "Error on Ship Doc. Import :" + path (its file
// name in upper case) + "," + text; a database error that may pass raises as it came.
bool Import_Ship_Dock_File(TFrm_Wolk_Main& wolk, int plant, int number, const QString& path);
