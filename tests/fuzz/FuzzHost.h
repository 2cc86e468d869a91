// One host with the real module for the whole fuzzing run: booting per input would measure the
// loader, not the code under test.
#pragma once

#include <memory>
#include <string>

#include "CorvaneHarness.h"
#include "core/ObjectModel.h"
#include "ui/UISubsystem.h"

namespace fuzz {

kestrum::host::Host& SharedHost();
kestrum::host::UISubsystem& SharedUI();
// A file in memory-backed storage when there is some, for inputs that must be files.
std::string ScratchFile(const char* name);
void WriteScratch(const std::string& path, const unsigned char* data, std::size_t size);
// Stops the run when an input left a reference or a region behind.
void ExpectBalanced();

}  // namespace fuzz
