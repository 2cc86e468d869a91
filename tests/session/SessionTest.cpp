// The session both front ends are views over, in this process with the real module loaded: the
// alerts it hands the front end, each once and after what raised it, and the names of new
// documents.
#include <gtest/gtest.h>
#include <kestrum/Alerts.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// An action the host refused without a word from the plug-in is told as an error: the host's
// own reason where it has one, the error's text otherwise; once each time the error is set, and
// not where an alert told the user already.
TEST(SessionTest, ARefusalNobodyToldIsToldOnceWithItsReason) {
  Session session;
  SessionOptions options;
  options.plugIns = {CORVANE_MODULE};
  ASSERT_TRUE(session.Start(options));
  host::Host& host = session.GetHost();
  std::vector<std::string> heard;
  session.OnAlert(
      [&](const host::AlertRecord& alert) { heard.push_back(alert.kind + " " + alert.text); });
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> heard;  // in this delivery
  } steps[] = {
      {"an error set",
       [&] { host.SetGlobalError(kNotAllowedError); },
       {"error The action is not allowed here."}},
      {"the same error, still set", [] {}, {}},
      {"the same error set again",
       [&] { host.SetGlobalError(kNotAllowedError); },
       {"error The action is not allowed here."}},
      {"with the host's reason",
       [&] {
         host.SetErrorDetail("The style table is full.");
         host.SetGlobalError(kOutOfMemoryError);
       },
       {"error The style table is full."}},
      {"the reason goes with its telling",
       [&] { host.SetGlobalError(kOutOfMemoryError); },
       {"error There was not enough memory; nothing was changed."}},
      {"told already by an alert",
       [&] {
         host.SetGlobalError(kFileWriteError);
         CAlert::ErrorAlert(QdString("Saving failed"));
       },
       {"error Saving failed"}},
      {"a cancel", [&] { host.SetGlobalError(kCancelledError); }, {}},
      {"cleared", [&] { host.SetGlobalError(kSuccess); }, {}},
      {"in German",
       [&] {
         ASSERT_EQ(host.SetLocale("de_DE"), "");
         host.SetGlobalError(kNameInUseError);
       },
       {"error Der Name wird bereits verwendet."}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    heard.clear();
    step.act();
    session.DeliverAlerts();
    EXPECT_EQ(heard, step.heard);
  }
  EndReport report = session.Finish();
  EXPECT_TRUE(report.balanced) << report.text;
}

// New at the most styles a table holds: the user hears why nothing happened, in their language.
TEST(SessionTest, NewAtTheStyleLimitSaysTheTableIsFull) {
  corvane_harness::ScratchFolder folder("session-full");
  const fs::path path = folder / "full.kdoc";
  {
    std::ofstream file(path);
    file << R"({"format": "kestrum-document", "version": 1, "sections": [{"pages": 1}],)"
         << R"( "styles": [)";
    for (int i = 0; i < host::kMaxTableStyles - 2; ++i)
      file << (i ? ", " : "") << "{\"name\": \"S" << i << "\"}";
    file << "]}";
  }
  std::ostringstream out;
  shell::Shell shell(out, false, false);
  shell::ShellOptions options;
  options.plugIns = {CORVANE_MODULE};
  options.documents = {path.string()};
  ASSERT_TRUE(shell.Boot(options));
  for (const auto& [line, printed] : std::vector<std::pair<std::string, std::string>>{
           {"button new",
            "[error] The style table is full: it holds at most 250,000 trap styles.\n"},
           {"button new",
            "[error] The style table is full: it holds at most 250,000 trap styles.\n"},
           {"locale de_DE", ""},
           {"button new",
            "[error] Die Stiltabelle ist voll: Sie fasst höchstens 250.000 "
            "Überfüllungsstile.\n"},
       }) {
    SCOPED_TRACE(line);
    out.str("");
    shell.RunLine(line);
    EXPECT_EQ(out.str(), printed);
  }
  EXPECT_TRUE(shell.Finish(out)) << out.str();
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
      {"ok",
       "[warning] A trap style of this name exists already. Please enter another name.\n"
       "the dialog refused name: set name VALUE, then ok again\n"},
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
