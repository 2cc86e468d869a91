// help set names the fields of the plug-in's three dialogs as set takes them: by their
// resources' names, a group of radio buttons by its group.
#include <regex>
#include <set>
#include <string>

#include "ShellFixture.h"

namespace kestrum::shell {
namespace {

using HelpSetTest = ShellTest;

// The names set takes in the open dialog.
std::set<std::string> SettableFields(Shell& shell) {
  std::set<std::string> names;
  for (const host::FieldInfo& field : shell.UI().DialogFields()) {
    if (field.kind == "static" || field.kind == "group" || field.kind == "button") continue;
    const size_t dash = field.name.find('-');
    names.insert(field.kind == "radio" && dash != std::string::npos ? field.name.substr(0, dash)
                                                                    : field.name);
  }
  return names;
}

TEST_F(HelpSetTest, ListsEveryFieldOfTheThreeDialogsByItsResourceName) {
  Run("help set");
  EXPECT_EQ(out.str(),
            "set FIELD VALUE\n"
            "  fill in a field of the open dialog\n"
            "  Trap style dialog: name; width, blackWidth, imageWidth, step, blackColor, "
            "blackDensity, slidingTrap (numbers); join, end, placement (an item as shown); "
            "objectsToImages, imagesToImages, internalImages, oneBitImages (on, off, mixed). "
            "Assign dialog: style, pages all|range, range TEXT. Replacement dialog: "
            "replacement.\n");
  const std::string help = out.str();
  const struct {
    const char* dialog;
    std::vector<std::string> opening;
  } dialogs[] = {
      {"Trap Style", {"new", "menu new"}},
      {"Assign Trap Style", {"menu assign"}},
      // The replacement dialog follows the deletion of a style some page uses.
      {"Replace Trap Style",
       {"button new", "select-pages 1", "alt click \"Trap Style 1\"", "click \"Trap Style 1\"",
        "answer yes", "button delete"}},
  };
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog.dialog);
    for (const std::string& line : dialog.opening) Run(line);
    ASSERT_TRUE(shell->UI().Dialog());
    EXPECT_EQ(shell->UI().Dialog()->name, dialog.dialog);
    const std::set<std::string> fields = SettableFields(*shell);
    EXPECT_FALSE(fields.empty());
    for (const std::string& field : fields)
      EXPECT_TRUE(std::regex_search(help, std::regex("[ ,;]" + field + "[ ,;.]"))) << field;
    Run("cancel");
  }
}

}  // namespace
}  // namespace kestrum::shell
