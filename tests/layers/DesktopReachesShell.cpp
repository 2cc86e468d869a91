// The window and the shell are peers over the same host: neither is built on the other.
#include "desktop/Desktop.h"
#include "shell/Shell.h"
