// The user interface uses the document model through its public headers alone; the model's own
// records stay the model's.
#include "model/Model.h"
#include "ui/UISubsystem.h"
