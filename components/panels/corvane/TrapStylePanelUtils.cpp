// Selection and names, and page assignment.
#include "TrapStylePanelUtils.h"

#include "CorvaneID.h"
