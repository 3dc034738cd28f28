#pragma once

// Desktop mode ("/W"): the main window object with its view, on the process main thread.
int Run_Desktop_Application(int argc, char** argv);
