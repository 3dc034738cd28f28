#pragma once

// Makes Print_Ship_Dock(request) print the delivery ticket with the report library's ticket
// printing: the request's copies are its default copies, its printer index its printer number.
// A ticket that the printing does not find with its site row is a failure of its print.
void Install_Ship_Dock_Printing();
