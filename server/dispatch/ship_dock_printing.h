#pragma once

// Makes Print_Ship_Dock(request) print the delivery ticket with the report library's ticket
// printing: the request's copies are its default copies, its printer index its printer number.
void Install_Ship_Dock_Printing();
