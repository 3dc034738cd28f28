#pragma once

// The desktop's part of the loaded interface settings: right-to-left layout and the
// translated title as the application's display name.
void Install_Desktop_Ui_Hook();
