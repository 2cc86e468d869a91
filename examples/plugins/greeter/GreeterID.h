// The IDs of the Greeter plug-in: its own prefix, apart from every other plug-in's.
#pragma once

#include <kestrum/KestrumTypes.h>

constexpr PluginID kGreeterPrefix = 0x20B00;
constexpr PluginID kGreeterPluginID = kGreeterPrefix + 1;
constexpr ImplementationID kGreetButtonObserverImpl = kGreeterPrefix + 1;
