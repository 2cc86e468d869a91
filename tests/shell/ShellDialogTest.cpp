// The shell at a dialog that refuses its OK, run in this process with the real module loaded:
// it names the field to set again, from what the host's UI model says, with no call journal.
#include <gtest/gtest.h>

#include <string>

#include "ShellFixture.h"
#include "shell/StatePrinter.h"

namespace kestrum::shell {
namespace {

using ShellDialogTest = ShellTest;

TEST_F(ShellDialogTest, ARefusedOKNamesTheFieldToSetAgain) {
  ASSERT_FALSE(shell->GetHost().GetJournal().Recording());
  Printed("new A:4");
  Printed("button new");
  Printed("alt button new");
  const struct {
    const char* set;
    const char* printed;
  } cases[] = {
      {"set name \"\"",
       "[warning] Please enter a name for the trap style.\n"
       "the dialog refused name: set name VALUE, then ok again\n"},
      {"set name \"Trap Style 1\"",
       "[warning] A trap style of this name exists already. Please enter another name.\n"
       "the dialog refused name: set name VALUE, then ok again\n"},
      {"set width 9",
       "[warning] Trap width: please enter a number from 0 pt to 8 pt.\n"
       "the dialog refused width: set width VALUE, then ok again\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_EQ(Printed("set name Coated"), "");
    ASSERT_EQ(Printed("set width 1"), "");
    ASSERT_EQ(Printed(c.set), "");
    EXPECT_EQ(Printed("ok"), c.printed);
    EXPECT_EQ(BuildState(*shell)["dialog"]["title"], "New Trap Style");
  }
  // Refused nothing: nothing to name, and the next command names nothing either.
  ASSERT_EQ(Printed("set width 1"), "");
  EXPECT_EQ(Printed("ok"), "");
  EXPECT_EQ(shell->RefusedField(), "");
  EXPECT_TRUE(BuildState(*shell)["dialog"].is_null());
  EXPECT_TRUE(shell->GetHost().GetJournal().Entries().empty());
}

}  // namespace
}  // namespace kestrum::shell
