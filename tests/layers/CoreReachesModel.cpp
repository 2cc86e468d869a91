// The core is the lowest layer of the host: the document model is built on it, never the other
// way round.
#include "core/Host.h"
#include "model/ModelApi.h"
