// Both programs started as a person starts them, from a command line and an environment: where
// each finds its plug-ins, what each start-up fault and each bad option says, and the exit
// status. Every row runs the shell (with an empty script) and the window (closing once open,
// on the offscreen platform unless the row has no display); each run's report ends with the
// ledger balanced.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CorvaneHarness.h"

namespace {

namespace fs = std::filesystem;
using corvane_harness::ChildOutcome;
using corvane_harness::RunChild;
using corvane_harness::ScratchFolder;

enum class Program { kShell, kDesktop };
// Where the program runs from: the build tree, a copy as installed (bin/ beside
// lib/kestrum/plugins/greeter.so), or a copy with no plug-in folder at all.
enum class Layout { kBuild, kInstalled, kBare };

struct Expected {
  std::string out;
  std::string err;
  int status = 0;
};

struct Row {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> plugInPath;  // KESTRUM_PLUGIN_PATH
  Expected shell;
  Expected desktop;
  bool display = true;
  Layout layout = Layout::kBuild;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }
void PrintTo(Program program, std::ostream* out) {
  *out << (program == Program::kShell ? "kestrum" : "kestrum-desktop");
}

// In texts: {name} the program's name, {program} its path, {usage} its --help text, {plugins}
// the build's plug-in folder, {scratch} the test's own folder, {source} the source tree,
// {greeter} and {not-a-plugin} modules.
const char* const kLedger = "ledger: 0 outstanding\n";

Row Both(const char* name, std::vector<std::string> args, Expected expected,
         std::optional<std::string> plugInPath = std::nullopt) {
  return {name, std::move(args), std::move(plugInPath), expected, expected};
}

Expected Listed(std::string modules) { return {std::move(modules), kLedger, 0}; }
Expected Failed(const std::string& message) {
  return {"", "{name}: " + message + "\n" + kLedger, 1};
}

std::vector<Row> StartFaults() {
  return {
      Both("UnknownLocale", {"--locale", "xx_XX"},
           Failed("--locale: no strings for the locale xx_XX (known: de_DE, en_US, en_XA)")),
      Both("NoPlugInFound", {"--plugin", "nowhere"},
           Failed("cannot find the plug-in nowhere: searched {scratch}/empty, {plugins}"),
           "{scratch}/empty"),
      Both("PlugInRefused", {"--no-default-plugins", "--plugin", "{not-a-plugin}"},
           Failed("{not-a-plugin}: not a plug-in: no GetPlugIn entry")),
      Both("DocumentRefused", {"{source}/tests/shell/fixtures/garbage.kdoc"},
           Failed("{source}/tests/shell/fixtures/garbage.kdoc: invalid literal at line 1, "
                  "column 2")),
  };
}

std::vector<Row> CommandLines() {
  std::vector<Row> rows = {
      Both("ByPath", {"--no-default-plugins", "--plugin", "{greeter}", "--list-plugins"},
           Listed("{greeter}\n")),
      Both("ByNameOnThePlugInPath",
           {"--no-default-plugins", "--plugin", "greeter", "--list-plugins"},
           Listed("{scratch}/path/greeter.so\n"), "{scratch}/empty:{scratch}/path"),
      Both("ByNameInTheProgramsFolder",
           {"--no-default-plugins", "--plugin", "greeter.so", "--list-plugins"},
           Listed("{plugins}/greeter.so\n")),
      Both("EveryModuleByDefaultByFileName", {"--list-plugins"},
           Listed("{plugins}/corvane.so\n{plugins}/greeter.so\n")),
      Both("ThePlugInPathFirstAndANameOnce", {"--list-plugins"},
           Listed("{scratch}/path/greeter.so\n{plugins}/corvane.so\n"), "{scratch}/path"),
      Both("NamedFirstThenTheDefaults", {"--plugin", "greeter", "--list-plugins"},
           Listed("{plugins}/greeter.so\n{plugins}/corvane.so\n")),
      Both("TheSameTwiceLoadsOnce",
           {"--no-default-plugins", "--plugin", "greeter", "--plugin", "{greeter}",
            "--list-plugins"},
           Listed("{plugins}/greeter.so\n")),
      Both("NoneNamedNoDefaults", {"--no-default-plugins", "--list-plugins"}, Listed("")),
      Both("Missing", {"--plugin", "nowhere"},
           Failed("cannot find the plug-in nowhere: searched {plugins}")),
      Both("MissingPath", {"--plugin", "/nonexistent/nowhere.so"},
           Failed("/nonexistent/nowhere.so: cannot load plug-in: no such file")),
      Both("AFolder", {"--plugin", "{scratch}/path"},
           Failed("{scratch}/path: cannot load plug-in: a folder, not a module (folders of "
                  "modules go in KESTRUM_PLUGIN_PATH)")),
      Both("NotAModule", {"--plugin", "{source}/README.md"},
           Failed("{source}/README.md: not a loadable module: not an ELF file")),
      Both("UnknownOption", {"--bogus"}, {"", "{name}: unknown option --bogus\n{usage}", 2}),
      Both("OptionWithoutItsValue", {"--plugin"},
           {"", "{name}: --plugin needs a value\n{usage}", 2}),
      Both("HelpWithoutDisplay", {"--help"}, {"{usage}", "", 0}),
      Both("VersionWithoutDisplay", {"--version"}, {"{name} " KESTRUM_VERSION "\n", "", 0}),
      {"NoDisplay",
       {},
       std::nullopt,
       {"", kLedger, 0},
       {"",
        "kestrum-desktop: no display: run it under a desktop session, or `xvfb-run -a {program} "
        "--quit-after-start`\n",
        1},
       false},
  };
  for (Row& row : rows)
    if (std::string(row.name).ends_with("WithoutDisplay")) row.display = false;
  Row installed = Both("InstalledBesideTheProgram", {"--list-plugins"},
                       Listed("{scratch}/installed/lib/kestrum/plugins/greeter.so\n"));
  installed.layout = Layout::kInstalled;
  Row bare = Both("NoPlugInFolder", {},
                  Failed("no plug-in found: searched {scratch}/bare/lib/kestrum/plugins"));
  bare.layout = Layout::kBare;
  rows.push_back(installed);
  rows.push_back(bare);
  return rows;
}

std::string Canonical(const std::string& path) { return fs::weakly_canonical(path).string(); }

class CommandLineTest : public ::testing::TestWithParam<std::tuple<Row, Program>> {
 protected:
  void SetUp() override {
    fs::create_directories(folder / "empty");
    fs::create_directories(folder / "path");
    fs::create_directories(folder / "config");
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    // A copy, so that the path listed tells it from the build's own.
    fs::copy_file(GREETER_MODULE, folder / "path/greeter.so");
  }

  std::string Fill(std::string text) const {
    const Program program = std::get<1>(GetParam());
    const std::pair<std::string, std::string> values[] = {
        {"{name}", program == Program::kShell ? "kestrum" : "kestrum-desktop"},
        {"{usage}", usage},
        {"{program}", ProgramPath()},
        {"{plugins}", Canonical(PLUGIN_FOLDER)},
        {"{scratch}", folder.Path().string()},
        {"{source}", Canonical(SOURCE_DIR)},
        {"{greeter}", Canonical(GREETER_MODULE)},
        {"{not-a-plugin}", Canonical(NOT_A_PLUGIN)},
    };
    for (const auto& [key, value] : values)
      for (size_t at; (at = text.find(key)) != std::string::npos;)
        text.replace(at, key.size(), value);
    return text;
  }

  // The program to run for the row's layout, copied into the scratch folder if need be.
  std::string ProgramPath() const {
    const auto& [row, program] = GetParam();
    std::string built = program == Program::kShell ? KESTRUM_SHELL : KESTRUM_DESKTOP;
    if (row.layout == Layout::kBuild) return built;
    fs::path prefix = folder / (row.layout == Layout::kInstalled ? "installed" : "bare");
    return (prefix / "bin" / fs::path(built).filename()).string();
  }

  void MakeLayout() const {
    const Row& row = std::get<0>(GetParam());
    if (row.layout == Layout::kBuild) return;
    fs::path program = ProgramPath();
    fs::create_directories(program.parent_path());
    fs::copy_file(std::get<1>(GetParam()) == Program::kShell ? KESTRUM_SHELL : KESTRUM_DESKTOP,
                  program);
    if (row.layout == Layout::kInstalled) {
      fs::path plugins = program.parent_path() / "../lib/kestrum/plugins";
      fs::create_directories(plugins);
      fs::copy_file(GREETER_MODULE, plugins / "greeter.so");
    }
  }

  // Runs the program in an environment of the test's making: nothing of the caller's
  // plug-in path, display or settings.
  ChildOutcome Run(const std::vector<std::string>& args, bool display,
                   const std::optional<std::string>& plugInPath) const {
    std::vector<std::string> env = {
        "HOME=" + folder.Path().string(),
        "XDG_CONFIG_HOME=" + (folder / "config").string(),
        "XDG_RUNTIME_DIR=" + (folder / "runtime").string(),
        // The offscreen platform's own chatter is not the program's to answer for.
        "QT_LOGGING_RULES=default.warning=false",
    };
    if (display) env.push_back("QT_QPA_PLATFORM=offscreen");
    if (plugInPath) env.push_back("KESTRUM_PLUGIN_PATH=" + Fill(*plugInPath));

    std::vector<std::string> argv = {ProgramPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChild(argv, env, folder.Path());
  }

  // What starting it gives: the row's arguments after the ones that make a start end by itself.
  void ExpectRow() {
    const auto& [row, program] = GetParam();
    MakeLayout();
    std::vector<std::string> args = {program == Program::kShell ? "--script"
                                                                : "--quit-after-start"};
    if (program == Program::kShell) args.push_back("/dev/null");
    for (const std::string& arg : row.args) args.push_back(Fill(arg));
    const Expected& expected = program == Program::kShell ? row.shell : row.desktop;
    if ((expected.out + expected.err).find("{usage}") != std::string::npos) {
      // The usage text itself is the program's to word; that it is one is checked here.
      ChildOutcome help = Run({"--help"}, false, std::nullopt);
      ASSERT_EQ(
          help.out.rfind(Fill("usage: {name} [--plugin PATH|NAME]... [--no-default-plugins]"), 0),
          0u)
          << help.out;
      usage = help.out;
    }
    ChildOutcome outcome = Run(args, row.display, row.plugInPath);
    EXPECT_EQ(outcome.out, Fill(expected.out));
    EXPECT_EQ(outcome.err, Fill(expected.err));
    EXPECT_EQ(outcome.status, expected.status);
  }

  std::string usage;
  // Canonical, so that the folders the programs name and the ones of the rows read alike.
  ScratchFolder folder{"session-command-line", {}, fs::canonical(fs::temp_directory_path())};
};

std::string RowName(const ::testing::TestParamInfo<std::tuple<Row, Program>>& info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) == Program::kShell ? "_Shell" : "_Desktop");
}

TEST_P(CommandLineTest, GivesItsMessageAndStatus) { ExpectRow(); }

INSTANTIATE_TEST_SUITE_P(StartFaults, CommandLineTest,
                         ::testing::Combine(::testing::ValuesIn(StartFaults()),
                                            ::testing::Values(Program::kShell, Program::kDesktop)),
                         RowName);
INSTANTIATE_TEST_SUITE_P(CommandLines, CommandLineTest,
                         ::testing::Combine(::testing::ValuesIn(CommandLines()),
                                            ::testing::Values(Program::kShell, Program::kDesktop)),
                         RowName);

}  // namespace
