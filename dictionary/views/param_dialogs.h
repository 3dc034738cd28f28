#pragma once

// The desktop's parameter questions: the table and the batch parameter dialogs installed in the
// desktop UI port.

// Installs both dialogs: each question creates its dialog (owner the active window, if any),
// hands it the question's fields, shows it modally and gives back its values; false for Cancel.
// An error the dialog met while setting up or on OK is raised to the asking routine.
void Install_Param_Dialogs();
