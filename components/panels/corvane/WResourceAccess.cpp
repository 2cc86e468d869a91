/*
 * Holds the out-of-line destructor of the module's resource reader.
 */
#include "WResourceAccess.h"

WResourceAccess::~WResourceAccess() = default;
