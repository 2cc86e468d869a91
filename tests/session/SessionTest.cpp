// The session both front ends are views over, in this process with the real module loaded: the
// alerts it hands the front end, each once and after what raised it, and the names of new
// documents.
#include <gtest/gtest.h>
#include <kestrum/Alerts.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CorvaneHarness.h"
#include "model/ModelApi.h"
#include "session/Session.h"
#include "shell/Shell.h"

namespace kestrum::session {
namespace {

namespace fs = std::filesystem;

TEST(SessionTest, TheFrontEndHearsEachAlertOnceFromTheTimeItListens) {
  Session session;
  SessionOptions options;
  options.plugIns = {CORVANE_MODULE};
  ASSERT_TRUE(session.Start(options));
  std::vector<std::string> heard;
  CAlert::WarningAlert(QdString("before anyone listened"));
  session.OnAlert(
      [&](const host::AlertRecord& alert) { heard.push_back(alert.kind + " " + alert.text); });
  struct Step {
    const char* warning;  // raised before the delivery; none when null
    const char* error;
    std::vector<std::string> heard;  // all heard so far
  } steps[] = {
      {nullptr, nullptr, {}},
      {"one", nullptr, {"warning one"}},
      {nullptr, nullptr, {"warning one"}},
      {"two", "three", {"warning one", "warning two", "error three"}},
  };
  for (const Step& step : steps) {
    if (step.warning) CAlert::WarningAlert(QdString(step.warning));
    if (step.error) CAlert::ErrorAlert(QdString(step.error));
    session.DeliverAlerts();
    EXPECT_EQ(heard, step.heard);
  }
  EndReport report = session.Finish();
  EXPECT_TRUE(report.balanced) << report.text;
  EXPECT_EQ(report.text, "ledger: 0 outstanding\n");
}

TEST(SessionTest, ANewDocumentTakesTheFirstUntitledNameNoOpenDocumentHas) {
  corvane_harness::ScratchFolder folder("session-untitled");
  fs::copy_file(SAMPLE_DOCUMENT, folder / "Untitled-1.kdoc");
  Session session;
  SessionOptions options;
  options.plugIns = {CORVANE_MODULE};
  options.documents = {(folder / "Untitled-1.kdoc").string()};
  ASSERT_TRUE(session.Start(options));
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    names.push_back(session.NextUntitledName());
    std::string error;
    ASSERT_TRUE(
        host::model::CreateDocument(session.GetHost(), names.back(), {{"", 1, 1}}, true, &error))
        << error;
  }
  EXPECT_EQ(names, std::vector<std::string>({"Untitled-2", "Untitled-3"}));
  EXPECT_TRUE(session.Finish().balanced);
}

// The shell as a view over the session: each alert printed after the command that raised it,
// a question with the answer it got, and none again.
TEST(SessionTest, TheShellPrintsEachAlertAfterItsCommand) {
  std::ostringstream out;
  shell::Shell shell(out, false, false);
  shell::ShellOptions options;
  options.plugIns = {CORVANE_MODULE};
  options.documents = {SAMPLE_DOCUMENT};
  ASSERT_TRUE(shell.Boot(options));
  struct Line {
    const char* line;
    const char* printed;
  } lines[] = {
      {"click Heavy", ""},
      {"menu duplicate", ""},
      {"set name Light", ""},
      {"ok", "[warning] A trap style of this name exists already. Please enter another name.\n"},
      {"cancel", ""},
      {"click Light", ""},
      {"answer no", ""},
      {"button delete", "[modal] Delete the selected trap styles? -> No\n"},
      {"echo done", "done\n"},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.line);
    out.str("");
    shell.RunLine(line.line);
    EXPECT_EQ(out.str(), line.printed);
  }
  std::ostringstream err;
  EXPECT_TRUE(shell.Finish(err)) << err.str();
}

}  // namespace
}  // namespace kestrum::session
