// New, duplicate and edit; delete; load.
#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"
