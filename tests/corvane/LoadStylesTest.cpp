// Loading the trap styles of another document file from the panel menu: the file choice, the
// document found open or opened and closed again, progress, the one named step and its undo,
// and what a cancelled choice leaves in the session data.

#include <filesystem>
#include <fstream>
#include <functional>

#include "StyleDialogFixture.h"
#include "core/ObjectModel.h"

namespace corvane_test {
namespace {

using kestrum::host::Allocator;
using kestrum::host::ProgressEvent;

// Fixture for the Load command, run from the panel menu. A test builds its target document and
// shows the panel, writes a source file with SavedDocument, queues the file dialog's answer with
// Choose and only then runs the menu item. The host reports progress through the printer installed
// in SetUp, which stores the events for checks after the command and can run a test's hook in the
// middle of it.
class LoadStylesTest : public StyleDialogTest {
 protected:
  void SetUp() override {
    StyleDialogTest::SetUp();
    // The event is stored before the hook runs, so the record holds it whatever the hook then does
    // to the allocator.
    model::SetProgressPrinter(*host, [this](const ProgressEvent& event) {
      progress.push_back(event);
      if (onProgress) onProgress(event);
    });
  }
  void TearDown() override {
    // A test may have armed the allocator to fail and never reached the event that resets it, so
    // this comes before anything else in the teardown. The printer holds a pointer to this fixture
    // and is taken out while the host still exists.
    Allocator::Reset();
    if (host) model::SetProgressPrinter(*host, nullptr);
    StyleDialogTest::TearDown();
  }

  // A saved document file holding these styles; closed unless keepOpen.
  std::string SavedDocument(const std::string& name, const std::vector<std::string>& styles,
                            bool keepOpen = false) {
    // Remembered and put back below, so that the menu command acts on the test's own document and
    // not on the source made here.
    IDocument* front = model::FrontDocument(*host);
    std::string error;
    IDocument* source = model::CreateDocument(*host, name, {{"", 1, 2}}, false, &error);
    EXPECT_NE(source, nullptr) << error;
    // ASSERT macros need a void function, so the failure is recorded by EXPECT and the helper
    // leaves with an empty path.
    if (!source) return {};
    AddStyles(source, styles);
    const std::string path = ScratchPath(name + ".kdoc").string();
    EXPECT_EQ(model::SaveDocument(*host, source, path), kSuccess) << model::LastFileError(*host);
    if (!keepOpen) {
      EXPECT_EQ(model::CloseDocument(*host, source), kSuccess);
    }
    if (front) model::MakeFront(*host, front);
    // The save and close done here must not count: the tests expect exactly one CloseDocument
    // call, or none, from the command itself.
    host->GetJournal().Clear();
    return path;
  }

  // An empty optional stands for a cancelled dialog.
  void Choose(std::optional<std::string> path) { host->Answers().fileChoices.push_back(path); }

  bool IsOpen(const std::string& name) {
    for (IDocument* document : model::Documents(*host))
      if (document->GetName().GetUTF8String() == name) return true;
    return false;
  }

  std::vector<ProgressEvent> RangeEvents(const std::string& kind) const {
    std::vector<ProgressEvent> events;
    // An empty title marks the events of the range over the styles; those of the task bar carry
    // one, such as "Loading trap styles".
    for (const auto& event : progress)
      if (event.title.empty() && event.kind == kind) events.push_back(event);
    return events;
  }

  std::vector<ProgressEvent> progress;
  // Optional; called within the command, once for each event, which lets a test change conditions
  // partway through the load.
  std::function<void(const ProgressEvent&)> onProgress;
};

TEST_F(LoadStylesTest, FromAClosedFileItIsOpenedForTheCopyAndClosedAgain) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  const std::string path = SavedDocument("Source", {"Gamma", "Alpha"});
  // Alpha exists on both sides. Giving the target's Alpha settings of its own makes the overwrite
  // visible in the 0.25 check, and doing so before the snapshot means that undo has to bring these
  // settings back.
  SetDistinctSettings(document, "Alpha");
  const Snapshot before = Take(document);
  Choose(path);
  RunMenu(kLoadTrapStylesActionID);

  auto filters = Calls("IOpenFileDialog::AddFilter");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].args["family"], "Documents and templates");
  EXPECT_EQ(filters[0].args["extension"], "kdoc");
  EXPECT_EQ(filters[1].args["extension"], "kdot");

  auto opened = Calls("IDocumentFileUtils::OpenDocument");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].args["path"], path);
  EXPECT_EQ(opened[0].args["openFlags"], 1);
  EXPECT_EQ(opened[0].args["makeFront"], kFalse);
  auto closed = Calls("IDocumentFileUtils::CloseDocument");
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].args["closeMode"], 2);
  EXPECT_FALSE(IsOpen("Source"));
  EXPECT_EQ(model::FrontDocument(*host), document);

  // Alpha is in both documents and keeps a single row; Gamma is the one row added.
  EXPECT_EQ(Rows(), (std::vector<std::string>{kNone, kDefault, "Alpha", "Gamma"}));
  EXPECT_EQ(Settings(document, "Alpha")->real1, 0.25) << "Alpha took the loaded settings";

  // Progress: the task bar of two tasks, and the range over the source's styles.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().kind, "begin");
  EXPECT_EQ(progress.front().title, "Loading trap styles");
  EXPECT_EQ(progress.front().maximum, 2);
  auto range = RangeEvents("begin");
  ASSERT_EQ(range.size(), 1u);
  EXPECT_EQ(range[0].minimum, 0);
  // The two fixed styles count as well: 2 + Gamma + Alpha = 4. A source with no styles of its own
  // gives 2.
  EXPECT_EQ(range[0].maximum, 4);
  EXPECT_EQ(RangeEvents("end").size(), 1u);

  EXPECT_FALSE(model::IsSequenceOpen(*host));
  ExpectUndoRestores(document, "Load Trap Style", before);
}

TEST_F(LoadStylesTest, FromAnOpenFileTheOpenDocumentIsUsedAndStaysOpen) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  const std::string path = SavedDocument("Source", {"Gamma"}, true);
  const Snapshot before = Take(document);
  Choose(path);
  RunMenu(kLoadTrapStylesActionID);
  EXPECT_TRUE(Calls("IDocumentFileUtils::OpenDocument").empty());
  EXPECT_TRUE(Calls("IDocumentFileUtils::CloseDocument").empty());
  EXPECT_TRUE(IsOpen("Source"));
  // Rows count from 0: the two fixed styles, then Alpha at 2 and Gamma at 3.
  EXPECT_EQ(RowOf("Gamma"), 3);
  ExpectUndoRestores(document, "Load Trap Style", before);
}

TEST_F(LoadStylesTest, AFailedCopyIsAGlobalErrorAndTheOpenedFileIsStillClosed) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  const std::string path = SavedDocument("Source", {"Gamma", "Delta"});
  const Snapshot before = Take(document);
  // Nothing can be made while the range bar is up: the copy cannot make its new styles.
  onProgress = [](const ProgressEvent& event) {
    // The task bar's titled events pass without effect, so allocation fails just between the begin
    // and the end of the range, and work after that can allocate again.
    if (!event.title.empty()) return;
    if (event.kind == "begin") Allocator::FailAfter(0, 1000000);
    if (event.kind == "end") Allocator::Reset();
  };
  Choose(path);
  RunMenu(kLoadTrapStylesActionID);
  auto copied = Calls("ITrapStyleTable::LoadStylesFrom");
  ASSERT_EQ(copied.size(), 1u);
  // Stops the test if the copy succeeded after all, since the checks below only mean something for
  // a failed one.
  ASSERT_NE(copied[0].args["result"], kSuccess);
  auto errors = Calls("ErrorUtils::QdSetGlobalErrorCode");
  ASSERT_EQ(errors.size(), 1u);
  // The global error has to be the very code the copy returned, not a general failure.
  EXPECT_EQ(errors[0].args["error"], copied[0].args["result"]);
  EXPECT_FALSE(model::IsSequenceOpen(*host));
  EXPECT_EQ(Calls("IDocumentFileUtils::CloseDocument").size(), 1u);
  EXPECT_FALSE(IsOpen("Source"));
  // No half-made style may remain in the target.
  EXPECT_EQ(Take(document), before);
  model::ClearGlobalError(*host);
}

TEST_F(LoadStylesTest, ASourceWithoutStylesOfItsOwnIsStillCopied) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  const std::string path = SavedDocument("Empty", {});
  const Snapshot before = Take(document);
  Choose(path);
  RunMenu(kLoadTrapStylesActionID);
  auto copied = Calls("ITrapStyleTable::LoadStylesFrom");
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0].args["loaded"], 0);
  EXPECT_EQ(copied[0].args["progress"], true) << "the copy moves the range bar";
  auto range = RangeEvents("begin");
  ASSERT_EQ(range.size(), 1u);
  // Nothing was loaded, yet the range is not empty, because its length counts styles in the source
  // and not styles copied.
  EXPECT_EQ(range[0].maximum, 2) << "only the fixed styles";
  EXPECT_EQ(Take(document), before);
  EXPECT_FALSE(IsOpen("Empty"));
  EXPECT_FALSE(model::IsSequenceOpen(*host));
}

TEST_F(LoadStylesTest, AFileThatCannotBeOpenedLoadsNothingAndOpensNoSequence) {
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  const std::string path = ScratchPath("broken.kdoc").string();
  // The temporary stream is destroyed at the end of this statement, so the text is on disk before
  // the command reads the file.
  std::ofstream(path) << "{ not a document";
  const Snapshot before = Take(document);
  // Compared again at the end: an empty step left by the failed load would change the name even
  // though the styles stayed the same.
  const auto lastStep = model::UndoName(*host, document);
  Choose(path);
  RunMenu(kLoadTrapStylesActionID);
  auto opened = Calls("IDocumentFileUtils::OpenDocument");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].args["result"], kSuccess);
  EXPECT_TRUE(Calls("CmdUtils::BeginCommandSequence").empty());
  EXPECT_TRUE(Calls("IDocumentFileUtils::CloseDocument").empty());
  EXPECT_EQ(Take(document), before);
  EXPECT_EQ(model::UndoName(*host, document), lastStep);
}

TEST_F(LoadStylesTest, ACancelledChoiceWritesTheResultOnlyWhenWatchedByANonZeroInt32) {
  const struct {
    const char* what;
    std::optional<KestrumSessionDataValue> watch;
    bool written;
  } rows[] = {
      {"absent", std::nullopt, false},
      {"int32 0", KestrumSessionDataValue(int32(0)), false},
      {"int32 5", KestrumSessionDataValue(int32(5)), true},
      {"another kind of value", KestrumSessionDataValue(QdString("5")), false},
      {"a non-zero uint32", KestrumSessionDataValue(uint32(5)), false},
  };
  IDocument* document = MakeDocument({"Alpha"});
  ShowPanel();
  const Snapshot before = Take(document);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The session data manager is shared by the rows. Without removing both keys, the result
    // written for "int32 5" would still be there for the two rows after it, which expect none.
    KestrumSessionDataManager::GetInstance()->Remove(kSessionDataStyleLoadResultKey);
    KestrumSessionDataManager::GetInstance()->Remove(kSessionDataStyleLoadWatchKey);
    if (row.watch) SetSessionValue(kSessionDataStyleLoadWatchKey, *row.watch);
    Choose(std::nullopt);
    RunMenu(kLoadTrapStylesActionID);
    auto result = SessionValue(kSessionDataStyleLoadResultKey);
    if (row.written) {
      ASSERT_TRUE(result);
      // Checked first because boost::get on a reference throws when the variant holds another
      // type.
      ASSERT_EQ(result->which(), 2) << "the int32 alternative";
      EXPECT_EQ(boost::get<int32>(*result), 1019);
    } else {
      EXPECT_FALSE(result);
    }
    // Events are never cleared between the rows, so this also covers the rows before.
    EXPECT_TRUE(progress.empty()) << "no progress without a file";
  }
  EXPECT_EQ(Take(document), before);
  EXPECT_TRUE(Calls("IDocumentFileUtils::OpenDocument").empty());
}

}  // namespace
}  // namespace corvane_test
