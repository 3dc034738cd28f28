#pragma once

// Desktop mode ("/W"): the main window object with its view, on the process main thread.
int Run_Desktop_Application(int argc, char** argv);

// The desktop's windows, boxes and port in place of the service's answers (the tour uses them too).
void Install_Desktop_Hooks();
