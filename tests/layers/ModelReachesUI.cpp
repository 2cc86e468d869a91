// The document model knows nothing of widgets: the user interface stands on it.
#include "model/ModelApi.h"
#include "ui/UISubsystem.h"
