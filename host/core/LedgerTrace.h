// The ledger's stacks: where a reference was taken (when tracing) and where a release too many
// came from. Boost.Stacktrace stays behind this header.
#pragma once

#include <string>

namespace kestrum::host {
class Boss;
}

namespace kestrum::host::ledger {

bool Tracing();
// A counted reference taken, and one given back.
void Took(const Boss* boss);
void Gave(const Boss* boss);
// Gives back the reference taken last (Boss::From's own).
void GaveLatest(const Boss* boss);
void Forget(const Boss* boss);
// Prints the stacks recorded so far, while a module about to go can still name its frames.
void PrintBeforeUnload();
// "  reference N taken at:" and its stack, for each reference recorded.
std::string Taken(const Boss* boss);
// Flushes the session's output, prints the headline and the caller's stack, ends with status 70.
[[noreturn]] void Stop(const std::string& headline);

}  // namespace kestrum::host::ledger
