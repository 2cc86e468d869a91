// The shell and the window are peers over the same host: neither is built on the other.
#include "desktop/MainWindow.h"
#include "shell/Shell.h"
