// The shell drives the user interface as a user would, through UISubsystem.h; the subsystem's
// records are the UI's own.
#include "shell/Shell.h"
#include "ui/UIPrivate.h"
