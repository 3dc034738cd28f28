#pragma once

// Installs the factory of the report manager (frm_rep_Manage), which the server data module
// calls when its connections are open, and the table runtime's call of the manager.
void Install_Report_Modules();
