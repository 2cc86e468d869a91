// Documents and the front document, pages and their range texts, document files, the file
// dialog, progress and the session data store.
#include <kestrum/Alerts.h>
#include <kestrum/SessionData.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "ModelFixture.h"
#include "core/ResourceReader.h"
#include "model/ModelIDs.h"

namespace kestrum::host::test {
namespace {

using DocumentTest = ModelTest;

// The observer should hear twice in all. Opening the first document tells once; opening a hidden
// one, making the front one front again and closing the hidden one tell nothing; closing the front
// document tells the second time.
TEST_F(DocumentTest, TheActiveContextTellsWhenTheFrontDocumentChanges) {
  RecordingObserver* observer = NewObserver();
  ISession* session = GetExecutionContextSession();
  auto context = Query<ISubject>(session->GetActiveContext());
  context->AttachObserver(ISubject::kRegularAttachment, observer, IActiveContext::kDefaultIID,
                          IObserver::kDefaultIID);
  auto utils = UtilsBoss::Query<IActiveDocumentUtils>();
  // Reduces the active style owner to one comparable number. The document workspace is asked for
  // first, so an owner answering to both interfaces counts as a document's; 0 means it answers to
  // neither.
  auto ownerIID = [&]() {
    auto owner = Adopt(utils->QueryActiveStyleOwner());
    return Query<IDocumentWorkspace>(owner.get()) ? IDocumentWorkspace::kDefaultIID
           : Query<IWorkspace>(owner.get())       ? IWorkspace::kDefaultIID
                                                  : 0;
  };
  // With no document open the styles belong to the session's workspace, and the same holds again
  // once the last one is closed.
  EXPECT_EQ(ownerIID(), IWorkspace::kDefaultIID);

  IDocument* first = NewDocument();
  IDocument* hidden = NewDocument({{"", 1, 1}}, false);
  EXPECT_EQ(utils->GetFrontDocument(), first);
  EXPECT_EQ(session->GetActiveContext()->GetContextDocument(), first);
  EXPECT_EQ(ownerIID(), IDocumentWorkspace::kDefaultIID);
  model::MakeFront(*host, first);  // already front: nothing to tell
  model::CloseDocument(*host, hidden);
  EXPECT_EQ(observer->heard.size(), 1u);

  model::CloseDocument(*host, first);
  EXPECT_EQ(utils->GetFrontDocument(), nullptr);
  EXPECT_EQ(ownerIID(), IWorkspace::kDefaultIID);
  ASSERT_EQ(observer->heard.size(), 2u);
  for (const Heard& h : observer->heard) {
    EXPECT_EQ(h.protocol, IActiveContext::kDefaultIID);
    EXPECT_EQ(h.changedBy, IDocument::kDefaultIID);
  }
  context->DetachObserver(ISubject::kRegularAttachment, observer, IActiveContext::kDefaultIID,
                          IObserver::kDefaultIID);
}

// Changes the list of observers, and then drops the subject itself, from inside a notification.
// The counts follow the order a, b, c: after the first change they are 1, 0 and 1, after the
// second a stays at 1 and c reaches 2.
TEST_F(DocumentTest, ObserversThatDetachOrDestroyTheSubjectWhileTold) {
  Boss* subjectBoss = host->Objects().CreateBoss(kSubjectBoss);
  auto* subject = subjectBoss->Get<ISubject>();
  RecordingObserver* a = NewObserver();
  RecordingObserver* b = NewObserver();
  RecordingObserver* c = NewObserver();
  for (RecordingObserver* o : {a, b, c}) subject->AttachObserver(o, 1540, IObserver::kDefaultIID);
  // a detaches itself and b; b is then not told; c is.
  a->onUpdate = [&] {
    subject->DetachObserver(a, 1540, IObserver::kDefaultIID);
    subject->DetachObserver(b, 1540, IObserver::kDefaultIID);
  };
  subject->Change(kListSelectionChangedMessage, 1540);
  EXPECT_EQ(a->heard.size(), 1u);
  EXPECT_TRUE(b->heard.empty());
  EXPECT_EQ(c->heard.size(), 1u);
  subject->Change(kListSelectionChangedMessage, 1540);
  EXPECT_EQ(a->heard.size(), 1u);
  EXPECT_EQ(c->heard.size(), 2u);
  // c drops the last reference to the subject while it is told: the walk ends safely.
  c->onUpdate = [&] { std::exchange(subjectBoss, nullptr)->Release(); };
  // b comes back so that another observer is still attached when c releases the subject; the count
  // of 1 below shows that b is told all the same.
  subject->AttachObserver(b, 1540, IObserver::kDefaultIID);
  subject->Change(kListSelectionChangedMessage, 1540);
  // Null proves that c's callback ran. The exchange clears the variable before the release, so the
  // callback could not release the object through it again. The raw subject pointer must not be
  // used from here on.
  EXPECT_EQ(subjectBoss, nullptr);
  EXPECT_EQ(b->heard.size(), 1u);
}

TEST_F(DocumentTest, PageRangeTextsInBothNumberings) {
  // Positions 0 to 6 carry the labels A1, A2, A3, B1, B2, 7 and 8, while their absolute numbers
  // are 1 to 7. The unprefixed section starts at 7 so that its labels differ from the absolute
  // numbers 6 and 7.
  IDocument* doc = NewDocument({{"A", 1, 3}, {"B", 1, 2}, {"", 7, 2}});
  auto pages = Query<IPageList>(doc);
  struct Row {
    std::vector<int32> positions;
    const char* sections;
    const char* absolute;
  };
  // A range in section labels stops at the section's end, an absolute one does not: positions 2
  // and 3 give A3, B1 but 3-4. The list 6, 5, 5 comes out as 7-8, so pages are sorted and repeated
  // ones merged. No pages give an empty text.
  const Row rows[] = {
      {{0, 1, 2}, "A1-A3", "1-3"}, {{0, 1, 2, 3, 4}, "A1-A3, B1-B2", "1-5"},
      {{2, 3}, "A3, B1", "3-4"},   {{0, 2, 6}, "A1, A3, 8", "1, 3, 7"},
      {{6, 5, 5}, "7-8", "6-7"},   {{}, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sections);
    QdString text;
    // The two calls for each row differ only in the numbering they ask for, and the same text
    // object is used for both, so each call has to replace what the one before left.
    pages->GetPageRangeText(PageList(doc, row.positions), text, 1, 0, 1, 0, 1, 1);
    EXPECT_EQ(text.GetUTF8String(), row.sections);
    EXPECT_FALSE(text.IsTranslatable());
    pages->GetPageRangeText(PageList(doc, row.positions), text, 0, 1, 2, 0, 1, 1);
    EXPECT_EQ(text.GetUTF8String(), row.absolute);
  }
  QdString text;
  // Same numbering as the first call above, but with the last two arguments 0: the pages are
  // neither joined into A1-A3 nor set apart by a space after the comma.
  pages->GetPageRangeText(PageList(doc, {0, 1, 2}), text, 1, 0, 1, 0, 0, 0);
  EXPECT_EQ(text.GetUTF8String(), "A1,A2,A3");
  // Positions 0, 1 and 4 are the absolute pages 1, 2 and 5. Here they are written from the last to
  // the first, each number with a plus sign, so pages 2 and 1 form the backward range +2-+1.
  pages->GetPageRangeText(PageList(doc, {0, 1, 4}), text, 0, 1, 3, 1, 1, 1);
  EXPECT_EQ(text.GetUTF8String(), "+5, +2-+1");

  auto prefs = QuerySessionPreferencesAs<IPageNumberingPrefs>();
  ASSERT_TRUE(prefs);
  // The label is worked out when asked for: the page at position 3 is B1 by section and 4 by
  // absolute number, and changing the preference is enough to switch an open document from one to
  // the other.
  EXPECT_EQ(model::Pages(*host, doc)[3].label, "B1");
  prefs->SetNumberingMode(kTrue);
  EXPECT_EQ(model::Pages(*host, doc)[3].label, "4");
}

// Runs the parser over accepted and refused texts on one document, then sends an accepted range
// through to the selection and reads it back by the active document interface.
TEST_F(DocumentTest, PageRangesParseOrSayWhatIsWrong) {
  IDocument* doc = NewDocument({{"A", 1, 3}, {"B", 1, 2}});
  struct Row {
    const char* text;
    std::vector<int32> positions;  // empty: an error
    const char* error;
  };
  // The pages are A1, A2, A3, B1 and B2, at positions 0 to 4. No label is a bare number, so 3
  // falls back to the third page, position 2. A plus sign asks for the absolute number, so +5 is
  // B2. Spaces around entries are ignored, and B2 , +1 is expected in the order typed, positions 4
  // and 0. A range may cross sections, as A3-B1 does.
  const Row rows[] = {
      {"3", {2}, ""},
      {"1-3", {0, 1, 2}, ""},
      {"1,4-5", {0, 3, 4}, ""},
      {"A1-A3", {0, 1, 2}, ""},
      {"A3-B1", {2, 3}, ""},
      {" B2 , +1 ", {4, 0}, ""},
      {"+5", {4}, ""},
      {"", {}, "No pages given"},
      {"0", {}, "Page 0 does not exist"},
      {"-1", {}, "\"-1\" is not a page range"},
      {"99999", {}, "Page 99999 does not exist"},
      {"3-1", {}, "The page range 3-1 runs backwards"},
      {"a-b", {}, "Page a does not exist"},
      {"1,,2", {}, "An entry of \"1,,2\" is empty"},
      {"C1", {}, "Page C1 does not exist"},
      {"+6", {}, "Page +6 does not exist"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    UIDList pages;
    std::string error;
    bool ok = model::ParsePageRange(doc, row.text, pages, error);
    // An empty position list marks a row that must fail, so a text that is accepted but names no
    // page could not be written as a row here.
    EXPECT_EQ(ok, row.positions.size() > 0);
    if (ok)
      EXPECT_EQ(pages, PageList(doc, row.positions));
    else
      EXPECT_EQ(error, row.error);
  }
  std::string error;
  // B1-B2 are positions 3 and 4 of the five pages, which the list read back below has to match.
  ASSERT_TRUE(model::SelectPageRange(*host, doc, "B1-B2", error));
  UIDList selected(doc->GetDocDataBase());
  UtilsBoss::Query<IActiveDocumentUtils>()->GetSelectedPages(selected, nullptr, nullptr, 1);
  EXPECT_EQ(selected, PageList(doc, {3, 4}));
}

TEST_F(DocumentTest, LabelsAreFoundAmongManySections) {
  // Enough sections to be searched by prefix and number; prefixes that begin alike, and one
  // prefix numbered in two runs.
  IDocument* doc = NewDocument({{"A", 1, 3},
                                {"A1", 5, 2},
                                {"B", 1, 2},
                                {"B", 10, 2},
                                {"", 7, 2},
                                {"C", 1, 1},
                                {"D", 1, 1},
                                {"E", 1, 1},
                                {"F", 1, 1},
                                {"G", 99, 1}});
  // A15 is prefix A1 with number 5, because section A ends at A3; A17 fits neither section. B3
  // falls between the two runs of B, which hold 1 to 2 and 10 to 11. A01 is refused although A1
  // exists. A label wins over a page's place: 7-8 are the labels at positions 9 and 10, not the
  // seventh and eighth pages.
  const struct {
    const char* text;
    std::vector<int32> positions;  // empty: no such page
  } rows[] = {
      {"A2", {1}},  {"A3", {2}},  {"A15", {3}},     {"A16", {4}},  {"B2", {6}},
      {"B10", {7}}, {"B11", {8}}, {"7-8", {9, 10}}, {"G99", {15}}, {"A1-B1", {0, 1, 2, 3, 4, 5}},
      {"A4", {}},   {"A17", {}},  {"B3", {}},       {"B12", {}},   {"G98", {}},
      {"A01", {}},  {"9", {8}},  // no label 9: the ninth page
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    UIDList pages;
    std::string error;
    bool ok = model::ParsePageRange(doc, row.text, pages, error);
    // The parser's message is printed when a row goes the wrong way, which tells a label that was
    // not found from a text that was not understood.
    EXPECT_EQ(ok, !row.positions.empty()) << error;
    if (ok) {
      EXPECT_EQ(pages, PageList(doc, row.positions));
    }
  }
}

// Changes one thing of each kind before saving: a new style with a name beyond ASCII, settings of
// that style and of an existing one, and the style of a page. Everything is then compared with
// what the reopened document reports.
TEST_F(DocumentTest, ASavedDocumentOpensAsItWasSaved) {
  IDocument* doc = NewDocument({{"A", 1, 2}, {"B", 5, 1}});
  ITrapStyleTable* table = Table(doc);
  ASSERT_EQ(table->CreateStyle(QdString("Heavy \xE2\x9C\x93"), 0, 0, kTrue), kSuccess);
  // Index 2 is the new style, as indexes 0 and 1 are taken by the two styles a new document starts
  // with. Index 1 is edited as well, so that changes to a style the document brings itself must
  // survive the file too.
  Instantiate<ITrapStyleData>(table->GetStyleRef(2))->SetReal6(0.3);
  Instantiate<ITrapStyleData>(table->GetStyleRef(1))->SetChoice3(2);
  auto utils = Utils();
  ASSERT_EQ(utils->ApplyStyleToPages(PageList(doc, {2}), table->GetStyleRef(0)), kSuccess);
  std::string path = ::testing::TempDir() + "roundtrip.kdoc";
  ASSERT_EQ(model::SaveDocument(*host, doc, path), kSuccess) << model::LastFileError(*host);
  EXPECT_FALSE(doc->IsModified());
  // Copied out before the document is closed, since doc must not be used afterwards.
  auto saved = model::Styles(*host, doc);
  auto savedPages = model::Pages(*host, doc);
  model::CloseDocument(*host, doc);

  ErrorCode code = kFailure;
  IDocument* again = model::OpenDocumentFile(*host, path, true, &code);
  ASSERT_NE(again, nullptr) << model::LastFileError(*host);
  auto loaded = model::Styles(*host, again);
  ASSERT_EQ(loaded.size(), saved.size());
  for (size_t i = 0; i < loaded.size(); ++i) {
    EXPECT_EQ(loaded[i].settings, saved[i].settings) << i;
    EXPECT_EQ(loaded[i].isDefault, saved[i].isDefault) << i;
  }
  auto pages = model::Pages(*host, again);
  ASSERT_EQ(pages.size(), 3u);
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].label, savedPages[i].label);
    EXPECT_EQ(pages[i].style, savedPages[i].style);
  }
  // The name comes from the saved document and not from the path, whose file is called
  // roundtrip.kdoc.
  EXPECT_EQ(again->GetName().GetUTF8String(), "Test");
  // Filling a document from its file must not count as an edit, or it would look unsaved as soon
  // as it opened.
  EXPECT_FALSE(again->IsModified());
  // Opening it again finds the open document.
  auto list = Adopt(Adopt(GetExecutionContextSession()->QueryApplication())->QueryDocumentList());
  EXPECT_EQ(list->FindDocument(KsFile(path)), again);
  // The second opening returns the same pointer, and the count of one document shows that no copy
  // was made.
  EXPECT_EQ(model::OpenDocumentFile(*host, path), again);
  EXPECT_EQ(model::Documents(*host).size(), 1u);
  std::remove(path.c_str());
}

TEST_F(DocumentTest, BrokenFilesAreRefusedWithAMessageNamingFileAndFault) {
  // The smallest text that opens, 86 characters long. Rows cut its last character, the closing
  // brace, add a faulty entry and close it again. The row with the oversized start cuts three
  // characters instead, to get inside the section object.
  const std::string good =
      R"({"format": "kestrum-document", "version": 1, "sections": [{"prefix": "", "pages": 1}]})";
  struct Row {
    const char* what;
    std::string text;  // empty: no file at all
    ErrorCode code;
    const char* message;
  };
  // The expected columns follow from the texts. Without its brace the good text has 85 characters
  // and the next key takes 7, so 1e999 starts at column 93. In the deep nesting the object is
  // level 1 and six characters come before the first bracket; the 64th bracket opens level 65, at
  // column 6 + 64 = 70. Quoted text is cut after 40 characters, so a long name cannot swell a
  // message.
  const Row rows[] = {
      {"missing", "", kFileNotFoundError, "no such file"},
      {"malformed", "{\"format\": \"kestrum-document\",\n  \"version\": 1,,}", kFileFormatError,
       "unexpected ','; expected string literal at line 2, column 16"},
      {"empty", " ", kFileFormatError, "at line 1"},
      // The bad token is not quoted back, however long, even when it holds a " - " itself.
      {"long bad token", "{\"io - " + std::string(3000, 'b') + "}", kFileFormatError,
       "invalid string: missing closing quote at line 1, column 3009"},
      {"not an object", "[1, 2]", kFileFormatError, "not a Kestrum document"},
      {"wrong format", R"({"format": "other", "version": 1})", kFileFormatError,
       "not a Kestrum document (format \"other\")"},
      {"future version",
       R"({"format": "kestrum-document", "version": 2, "sections": [{"pages": 1}]})",
       kFileVersionError, "version 2 is newer than this host reads (up to 1)"},
      {"no sections", R"({"format": "kestrum-document", "version": 1})", kFileFormatError,
       "has no \"sections\""},
      {"invalid UTF-8", good.substr(0, good.size() - 1) + ", \"name\": \"bad \xC3\x28\"}",
       kFileFormatError, "invalid UTF-8 at line 1"},
      {"unknown style", good.substr(0, good.size() - 1) + R"(, "pages": [{"style": "Nope"}]})",
       kFileFormatError, "page 1 refers to the unknown trap style \"Nope\""},
      {"duplicate style",
       good.substr(0, good.size() - 1) + R"(, "styles": [{"name": "A"}, {"name": "A"}]})",
       kFileFormatError, "trap style \"A\" appears twice"},
      {"page count", good.substr(0, good.size() - 1) + R"(, "pages": [{}, {}]})", kFileFormatError,
       "the sections hold 1 pages but 2 are listed"},
      {"bad setting",
       good.substr(0, good.size() - 1) + R"(, "styles": [{"name": "A", "flag2": 3}]})",
       kFileFormatError, "trap style \"A\" flag2 must be 0 or 1"},
      // Entries are checked in the file's order, each name against those before it first.
      {"fixed on another style",
       good.substr(0, good.size() - 1) + R"(, "styles": [{"name": "A", "fixed": true}]})",
       kFileFormatError, "trap style \"A\" is not a fixed trap style"},
      {"fixed with a bad setting",
       good.substr(0, good.size() - 1) +
           R"(, "styles": [{"name": "A", "fixed": true, "flag2": 3}]})",
       kFileFormatError, "trap style \"A\" flag2 must be 0 or 1"},
      {"fixed style twice",
       good.substr(0, good.size() - 1) +
           R"(, "styles": [{"name": "A"}, {"name": "[Default]"}, {"name": "[Default]"}]})",
       kFileFormatError, "trap style \"[Default]\" appears twice"},
      {"twice, then a bad setting",
       good.substr(0, good.size() - 1) +
           R"(, "styles": [{"name": "A"}, {"name": "A", "flag2": 3}]})",
       kFileFormatError, "trap style \"A\" appears twice"},
      {"a bad setting, then twice",
       good.substr(0, good.size() - 1) +
           R"(, "styles": [{"name": "A", "flag2": 3}, {"name": "B"}, {"name": "B"}, 7]})",
       kFileFormatError, "trap style \"A\" flag2 must be 0 or 1"},
      {"no object, then a bad setting",
       good.substr(0, good.size() - 1) +
           R"(, "styles": [{"name": "B"}, 7, {"name": "A", "flag2": 3}]})",
       kFileFormatError, "trap style 2 must be an object"},
      {"choice past the drop-down's items",
       good.substr(0, good.size() - 1) + R"(, "styles": [{"name": "A", "choice2": 2}]})",
       kFileFormatError, "trap style \"A\" choice2 must be 0 to 1, not 2"},
      {"negative choice",
       good.substr(0, good.size() - 1) + R"(, "styles": [{"name": "B", "choice3": -1}]})",
       kFileFormatError, "trap style \"B\" choice3 must be 0 to 3, not -1"},
      {"bad default", good.substr(0, good.size() - 1) + R"(, "default_style": "X"})",
       kFileFormatError, "the default trap style \"X\" is not among the trap styles"},
      {"long bad prefix",
       R"({"format": "kestrum-document", "version": 1, "sections": [{"prefix": ")" +
           std::string(40, 'p') + std::string(3000, ',') + R"(", "pages": 1}]})",
       kFileFormatError,
       "the section prefix \"pppppppppppppppppppppppppppppppppppppppp...\" may not hold ',', "
       "'-', '+' or spaces"},
      {"long unknown default",
       good.substr(0, good.size() - 1) + R"(, "default_style": ")" + std::string(3000, 'x') + "\"}",
       kFileFormatError,
       "the default trap style \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is not among the "
       "trap styles"},
      // What a few bytes can ask for: each refused with its place, before anything is made.
      {"nested deep", "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       kFileFormatError, "nested deeper than 64 levels at line 1, column 70"},
      {"key twice",
       R"({"format": "kestrum-document", "version": 1,)"
       "\n"
       R"( "version": 1})",
       kFileFormatError, "the key \"version\" appears twice in one object at line 2, column 2"},
      {"number past a double", good.substr(0, good.size() - 1) + R"(, "x": 1e999})",
       kFileFormatError, "the number 1e999 is too large at line 1, column 93"},
      {"number past int64",
       good.substr(0, good.size() - 3) + R"(, "start": 18446744073709551615}]})", kFileFormatError,
       "section 1 start must be a whole number"},
      {"long format", R"({"format": ")" + std::string(100000, 'x') + R"(", "version": 1})",
       kFileFormatError,
       "not a Kestrum document (format \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\")"},
      {"huge section",
       R"({"format": "kestrum-document", "version": 1, "sections": [{"pages": 100000000}]})",
       kFileFormatError, "the sections hold more than 1000000 pages, the most a document holds"},
      {"many sections",
       R"({"format": "kestrum-document", "version": 1, "sections": [)" +
           [] {
             std::string list;
             // 101 sections of 9999 pages make 1009899, while 100 of them make 999900 and would
             // fit. No section is too big by itself, so the limit has to be checked on the running
             // sum.
             for (int i = 0; i < 101; ++i)
               list += (i ? ", " : "") + std::string(R"({"prefix": "S)") + std::to_string(i) +
                       R"(", "pages": 9999})";
             return list;
           }() +
           "]}",
       kFileFormatError, "the sections hold more than 1000000 pages, the most a document holds"},
      {"last number past int32",
       R"({"format": "kestrum-document", "version": 1, "sections": [{"start": 2147483647, "pages": 2}]})",
       kFileFormatError,
       "section 1 would number its last page 2147483648, past the highest page number 2147483647"},
      {"too many styles",
       good.substr(0, good.size() - 1) + R"(, "styles": [)" +
           [] {
             std::string list = "{}";
             // One entry before the loop and 250000 in it make 250001, one more than a document
             // holds.
             for (int i = 0; i < 250000; ++i) list += ", {}";
             return list;
           }() +
           "]}",
       kFileFormatError, "\"styles\" lists more than the 250000 trap styles a document holds"},
  };
  std::string path = ::testing::TempDir() + "broken.kdoc";
  auto utility = UtilsBoss::Query<IDocumentFileUtils>();  // made once, kept by the host
  // Taken after the utility above exists, so that its creation is not mistaken for an object left
  // behind by a refused file.
  int64 bossesBefore = static_cast<int64>(host->Objects().LiveBosses().size());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row starts without a file, which the row for a missing file relies on. Since an empty
    // text stands for no file, the row for an empty document writes a single space.
    std::remove(path.c_str());
    if (!row.text.empty()) Write(path, row.text);
    ErrorCode code = kSuccess;
    EXPECT_EQ(model::OpenDocumentFile(*host, path, true, &code), nullptr);
    EXPECT_EQ(code, row.code);
    const std::string& message = model::LastFileError(*host);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the path. The row's text may stand anywhere after it.
    EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
    EXPECT_NE(message.find(row.message), std::string::npos) << message;
    EXPECT_TRUE(model::Documents(*host).empty());
    // A refusal must give back whatever it had built by then: no document is listed and the number
    // of live objects is the same as before the first row.
    EXPECT_EQ(static_cast<int64>(host->Objects().LiveBosses().size()), bossesBefore);
  }
  std::remove(path.c_str());
  // A good file with a page left without a style opens.
  Write(path, good.substr(0, good.size() - 1) + R"(, "pages": [{"style": null}]})");
  IDocument* doc = model::OpenDocumentFile(*host, path);
  ASSERT_NE(doc, nullptr) << model::LastFileError(*host);
  // A null style is kept as no style at all, which is neither an error nor replaced by the default
  // one.
  EXPECT_EQ(model::Pages(*host, doc)[0].style, std::nullopt);
  std::remove(path.c_str());
}

// What is wrong inside a damaged file is told in the session's language, the place named in
// it too; the JSON parser's own words stay as they are, in a German frame.
TEST_F(DocumentTest, WhatIsWrongInsideAFileIsToldInGerman) {
  // SetLocale answers with an error text, so the empty string means that the language was changed.
  ASSERT_EQ(host->SetLocale("de_DE"), "");
  // Unlike the text in the test before, this one already lacks its closing brace: a row built on
  // it adds its entry and the brace.
  const std::string good =
      R"({"format": "kestrum-document", "version": 1, "sections": [{"prefix": "", "pages": 1}])";
  struct Row {
    std::string text;
    const char* message;
  };
  const Row rows[] = {
      {R"({"format": "kestrum-document", "version": 1})",
       "das Dokument hat keinen Eintrag \"sections\""},
      {R"({"format": "kestrum-document", "version": 1, "sections": [{"prefix": ""}]})",
       "Abschnitt 1 hat keinen Eintrag \"pages\""},
      {R"({"format": "kestrum-document", "version": 1, "sections": [{"pages": 1.5}]})",
       "Abschnitt 1 pages muss eine ganze Zahl sein"},
      {R"({"format": "kestrum-document", "version": 1, "sections": {}})",
       "\"sections\" muss eine Liste von Abschnitten sein"},
      {good + R"(, "pages": [7]})", "Seite 1 muss ein Objekt sein"},
      {good + R"(, "pages": [{"style": 3}]})", "Seite 1 style muss eine Zeichenkette sein"},
      {good + R"(, "pages": [{"style": "Nope"}]})",
       "Seite 1 verweist auf den unbekannten Überfüllungsstil \"Nope\""},
      {good + R"(, "pages": [{}, {}]})",
       "Die Abschnitte umfassen 1 Seiten, aufgeführt sind aber 2"},
      {good + R"(, "styles": [{"name": "A", "choice2": 2}]})",
       "Überfüllungsstil \"A\" choice2 muss 0 bis 1 sein, nicht 2"},
      {good + R"(, "styles": [{"name": "A", "real1": "x"}]})",
       "Überfüllungsstil \"A\" real1 muss eine Zahl sein"},
      {good + R"(, "styles": [{"name": "A", "fixed": 1}]})",
       "Überfüllungsstil \"A\" fixed muss true oder false sein"},
      {good + R"(, "styles": [{"name": "A"}, 7]})", "Überfüllungsstil 2 muss ein Objekt sein"},
      {good + R"(, "styles": [{"name": "A"}, {"name": "A"}]})",
       "Überfüllungsstil \"A\" kommt zweimal vor"},
      {good + R"(, "default_style": "X"})",
       "Der Standard-Überfüllungsstil \"X\" ist keiner der Überfüllungsstile"},
      {R"({"format": "kestrum-document", "version": 1, "sections": [{"pages": 100000000}]})",
       "Die Abschnitte umfassen mehr als 1000000 Seiten, das Höchste, was ein Dokument fasst"},
      {R"({"format": "kestrum-document", "version": 1, "sections": [{"start": 2147483647, "pages": 2}]})",
       "Abschnitt 1 würde seine letzte Seite mit 2147483648 nummerieren, über der höchsten "
       "Seitenzahl 2147483647"},
      {R"({"format": "kestrum-document", "version": 1, "sections": [{"prefix": "a-b", "pages": 1}]})",
       "Das Abschnittspräfix \"a-b\" darf weder ',', '-', '+' noch Leerzeichen enthalten"},
      {"{\"format\": \"kestrum-document\",\n  \"version\": 1,,}",
       "unexpected ','; expected string literal in Zeile 2, Spalte 16"},
  };
  std::string path = ::testing::TempDir() + "kaputt.kdoc";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    Write(path, row.text);
    ErrorCode code = kSuccess;
    EXPECT_EQ(model::OpenDocumentFile(*host, path, true, &code), nullptr);
    EXPECT_EQ(code, kFileFormatError);
    // The whole message is compared, not a part of it, so any piece left in English fails the row.
    // The exception is the last row, whose first half is the JSON parser's own English inside the
    // German words for line and column.
    EXPECT_EQ(model::LastFileError(*host), path + ": " + row.message);
    EXPECT_TRUE(model::Documents(*host).empty());
  }
  std::remove(path.c_str());
  ASSERT_EQ(host->SetLocale("en_US"), "");
}

// A file's styles take their UIDs in the file's order, fixed ones given in between taking
// their places, and get their objects only when something reaches them: a file of many styles
// makes none, and a style reached, edited and taken back is the one the file gave.
TEST_F(DocumentTest, AFilesStylesGetTheirObjectsWhenFirstReached) {
  const std::string path = ::testing::TempDir() + "styles.kdoc";
  // The fixed style [Default] stands between A and B on purpose, with a setting of its own: it
  // must take its usual place and the file's value without shifting the order of the others.
  Write(path, R"({"format": "kestrum-document", "version": 1, "sections": [{"pages": 2}],
                  "styles": [{"name": "A"}, {"name": "[Default]", "real1": 0.5}, {"name": "B"},
                             {"name": "C", "real1": 0.75}],
                  "pages": [{"style": "C"}, {}]})");
  // Counts the style objects alive in the whole host, which shows whether a step made one. Only
  // differences from the first count matter, as styles outside this document may be alive already.
  auto styleBosses = [&] {
    int count = 0;
    for (const Boss* boss : host->Objects().LiveBosses())
      count += boss->GetClass() == kTrapStyleBoss ? 1 : 0;
    return count;
  };
  const int before = styleBosses();
  IDocument* doc = model::OpenDocumentFile(*host, path);
  ASSERT_NE(doc, nullptr) << model::LastFileError(*host);
  // The file is gone before any of its styles is reached, so the objects made later have to be
  // filled from what was read on opening.
  std::remove(path.c_str());
  // The two fixed styles are made with the document, as a new one's are; the file's make none.
  EXPECT_EQ(styleBosses(), before + 2);
  // Names and UIDs can be listed without making objects. The list is kept to be compared again
  // after the undo, which must change neither.
  const std::vector<std::pair<UID, std::string>> names = model::StyleNames(*host, doc);
  std::vector<std::string> shown;
  for (const auto& [uid, name] : names) shown.push_back(name);
  EXPECT_EQ(shown, (std::vector<std::string>{"[No Trap Style]", "[Default]", "A", "B", "C"}));
  // Rising UIDs show that they were given out in the order of the table, with the two fixed styles
  // first.
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(names[i - 1].first, names[i].first) << i;
  EXPECT_EQ(model::Styles(*host, doc)[1].settings.real1, 0.5);
  EXPECT_EQ(model::Pages(*host, doc)[0].style, std::optional<std::string>("C"));
  // Reading names, settings and a page's style has still made no object for A, B or C.
  EXPECT_EQ(styleBosses(), before + 2);

  ITrapStyleTable* table = Table(doc);
  // Index 4 is C, behind the two fixed styles, A and B. Taking a reference is not yet reaching the
  // style; the instantiation below is.
  const UIDRef c = table->GetStyleRef(4);
  EXPECT_EQ(c.GetUID(), names[4].first);
  {
    auto data = Instantiate<ITrapStyleData>(c);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetName().GetUTF8String(), "C");
    EXPECT_EQ(data->GetReal1(), 0.75);
    // One object more, for C alone: A and B remain without one.
    EXPECT_EQ(styleBosses(), before + 3);
    // Reached again, it is the same object.
    EXPECT_EQ(Instantiate<ITrapStyleData>(c).get(), data.get());
    // 0.125, like 0.5 and 0.75, is exact in binary, so the values can be compared for equality
    // without a tolerance.
    data->SetReal1(0.125);
  }
  // The block has released its pointer, yet the object stays, as the document keeps it together
  // with the edit.
  EXPECT_EQ(styleBosses(), before + 3);
  EXPECT_EQ(model::Styles(*host, doc)[4].settings.real1, 0.125);
  // Undoing leads back to the 0.75 of the file, not to a style's initial value, and both the
  // settings list and the object itself must show it.
  ASSERT_EQ(model::Undo(*host, doc), kSuccess);
  EXPECT_EQ(model::Styles(*host, doc)[4].settings.real1, 0.75);
  EXPECT_EQ(Instantiate<ITrapStyleData>(c)->GetReal1(), 0.75);
  EXPECT_EQ(model::StyleNames(*host, doc), names);
  model::CloseDocument(*host, doc);
  // Closing the document lets go of the fixed styles' objects and of C's.
  EXPECT_EQ(styleBosses(), before);
}

// A document and a resource section are read as JSON alike: a broken text is placed at the
// same line and column by both, counted from 1, a line break belonging to the line it ends.
TEST_F(DocumentTest, ABrokenTextIsPlacedAlikeInADocumentAndInResources) {
  const struct {
    std::string text;
    const char* document;   // the document reader's message, past the file's name
    const char* resources;  // the resource reader's, past the module's name
  } rows[] = {
      {"{\n  \"a\": 1,,\n}", "unexpected ','; expected string literal at line 2, column 10",
       ":2:10: malformed resources: syntax error while parsing object key - unexpected ','; "
       "expected string literal"},
      {"{\"a\": \"x\ny\"}",
       "invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n at line "
       "1, column 9",
       ":1:9: malformed resources: syntax error while parsing value - invalid string: control "
       "character U+000A (LF) must be escaped to \\u000A or \\n; last read: '\"x<U+000A>'"},
      {"{\n\"a\": [1, 2", "unexpected end of input; expected ']' at line 2, column 11",
       ":2:11: malformed resources: syntax error while parsing array - unexpected end of input; "
       "expected ']'"},
      {"{\"a\":\n\t-1e999}", "the number -1e999 is too large at line 2, column 2",
       ":2:2: malformed resources: the number -1e999 is too large"},
      {"[\n" + std::string(100, '['), "nested deeper than 64 levels at line 2, column 64",
       ":2:64: malformed resources: nested deeper than 64 levels"},
      {"{\n  \"a\": \"\xC3\x28\"}", "invalid UTF-8 at line 2, column 10",
       ":2:10: malformed resources: syntax error while parsing value - invalid string: "
       "ill-formed UTF-8 byte; last read: '\"\xC3\x28'"},
  };
  const std::string path = ::testing::TempDir() + "placed.kdoc";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    Write(path, row.text);
    EXPECT_EQ(model::OpenDocumentFile(*host, path), nullptr);
    EXPECT_EQ(model::LastFileError(*host), path + ": " + row.document);
    nlohmann::json resources;
    std::string error;
    // The resource parser gets the text itself, and the name serves only to begin its message, so
    // no file called module.so is needed.
    EXPECT_FALSE(ParseResourceJson("module.so", row.text, resources, error));
    EXPECT_EQ(error, std::string("module.so") + row.resources);
  }
  std::remove(path.c_str());
}

// The byte FF cannot occur in UTF-8. Quoting the prefix would carry it into the message and make
// that invalid as well, so the error describes the rule only.
TEST_F(DocumentTest, ASectionPrefixThatIsNotUtf8IsRefusedWithoutQuotingIt) {
  std::string error;
  EXPECT_EQ(model::CreateDocument(*host, "bytes", {{"A\xFF", 1, 1}}, true, &error), nullptr);
  EXPECT_EQ(error, "a section prefix must be valid UTF-8");
  EXPECT_TRUE(model::Documents(*host).empty());
}

// Tries a device, a pipe, a folder and an oversized file. Reading the first would not end and
// reading the second would block, so the kind and the size have to be looked at before any
// content.
TEST_F(DocumentTest, WhatIsNotARegularFileIsRefusedWithoutWaitingOrReadingIt) {
  const std::string folder = ::testing::TempDir() + "not-files";
  std::filesystem::create_directories(folder);
  const std::string fifo = folder + "/pipe.kdoc";
  // A pipe left by an interrupted run would make mkfifo fail, because it does not replace an
  // existing name.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // nobody writes to it: reading would wait forever
  const std::string sparse = folder + "/huge.kdoc";
  // The file has to exist before it can be resized. 300 shifted by 20 bits is 300 MB, above the
  // limit of 256 MB.
  Write(sparse, "");
  std::filesystem::resize_file(sparse, std::uintmax_t{300} << 20);  // takes no room on the disk
  // The first three are refused as unreadable, the last as a format error: it is a regular file,
  // only larger than a document may be.
  const struct {
    std::string path;
    ErrorCode code;
    const char* message;
  } rows[] = {
      {"/dev/zero", kFileReadError, "is a device, not a document"},
      {fifo, kFileReadError, "is a pipe, not a document"},
      {folder, kFileReadError, "is a folder, not a document"},
      {sparse, kFileFormatError, "larger than 256 MB, the most a document file holds"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    ErrorCode code = kSuccess;
    EXPECT_EQ(model::OpenDocumentFile(*host, row.path, true, &code), nullptr);
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(model::LastFileError(*host), row.path + ": " + row.message);
    EXPECT_TRUE(model::Documents(*host).empty());
  }
  std::filesystem::remove_all(folder);
}

// A stored choice always holds one of its drop-down's items, so that what is saved opens again.
TEST_F(DocumentTest, AStoredChoiceStaysWithinItsItemsAndTheLastOfEachSavesAndOpens) {
  IDocument* doc = NewDocument();
  ITrapStyleTable* table = Table(doc);
  // The new style lands at index 2, after the two that the document starts with.
  ASSERT_EQ(table->AddStyle(1, QdString("Edge")), kSuccess);
  auto stored = Instantiate<ITrapStyleData>(table->GetStyleRef(2));
  // 2, 1 and 3 are the last items of the three drop-downs. They serve as the values that must
  // survive the loop below and as the upper edge for saving and opening.
  stored->SetChoice1(2);
  stored->SetChoice2(1);
  stored->SetChoice3(3);
  struct Row {
    void (ITrapStyleData::*set)(int32);
    int32 value;
  };
  // Each choice is tried one past its last item and with a value below zero or far above, through
  // a pointer to its setter so that one loop serves all three.
  const Row rows[] = {{&ITrapStyleData::SetChoice1, 3},  {&ITrapStyleData::SetChoice2, 2},
                      {&ITrapStyleData::SetChoice3, 4},  {&ITrapStyleData::SetChoice1, -1},
                      {&ITrapStyleData::SetChoice2, -1}, {&ITrapStyleData::SetChoice3, 99}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    (stored.get()->*row.set)(row.value);
    // The stored style is guarded in its setter, which leaves the old value in place. A scratch
    // copy is guarded later, when the table is asked to take it over. A new copy for each row
    // keeps the row's value the only wrong one in it.
    auto scratch = NewScratch();
    scratch->CopyFrom(stored.get());
    (scratch.get()->*row.set)(row.value);
    EXPECT_EQ(table->ReplaceStyleData(2, scratch.get(), 0, kTrue, kTrue, kFalse),
              kInvalidParameterError);
  }
  EXPECT_EQ(stored->GetChoice1(), 2);
  EXPECT_EQ(stored->GetChoice2(), 1);
  EXPECT_EQ(stored->GetChoice3(), 3);
  std::string path = ::testing::TempDir() + "choices.kdoc";
  ASSERT_EQ(model::SaveDocument(*host, doc, path), kSuccess) << model::LastFileError(*host);
  model::CloseDocument(*host, doc);
  IDocument* again = model::OpenDocumentFile(*host, path);
  ASSERT_NE(again, nullptr) << model::LastFileError(*host);
  const StyleSettings s = model::Styles(*host, again)[2].settings;
  EXPECT_EQ(std::vector<int32>({s.choice1, s.choice2, s.choice3}), std::vector<int32>({2, 1, 3}));
  std::remove(path.c_str());
}

// Fails two saves in different ways: onto a folder, with a document that has unsaved changes, and
// into a folder that does not exist, after a good save.
TEST_F(DocumentTest, AFailedSaveLeavesTheOldFileWholeAndTheDocumentModified) {
  IDocument* doc = NewDocument();
  std::string dir = ::testing::TempDir() + "save-target.kdoc";
  std::remove(dir.c_str());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "/inside'").c_str()), 0);
  // An edit made before the failing save, so that there is a modified state to keep.
  ASSERT_EQ(Table(doc)->AddStyle(1, QdString("Unsaved")), kSuccess);
  // The name is taken by a folder with something in it: the replace fails.
  EXPECT_EQ(model::SaveDocument(*host, doc, dir), kFileWriteError);
  EXPECT_NE(model::LastFileError(*host).find(dir + ": cannot be saved"), std::string::npos);
  EXPECT_TRUE(doc->IsModified());
  // The document does not take on the path of a save that failed, so it still counts as one
  // without a file.
  EXPECT_TRUE(doc->GetFile().IsEmpty());

  std::string path = ::testing::TempDir() + "old.kdoc";
  ASSERT_EQ(model::SaveDocument(*host, doc, path), kSuccess);
  std::string old = Read(path);
  // This failure comes right after a good save, so the document stays unmodified and the file
  // written before must keep every byte.
  EXPECT_EQ(model::SaveDocument(*host, doc, "/nonexistent-dir/x.kdoc"), kFileWriteError);
  EXPECT_EQ(Read(path), old);
  EXPECT_FALSE(doc->IsModified());
  std::system(("rm -rf '" + dir + "' '" + path + "'").c_str());
}

// Works through the file utility's own interface instead of the model functions, and checks the
// journal for the arguments it was called with.
TEST_F(DocumentTest, OpeningWithoutMakingFrontAndClosingWithoutAsking) {
  IDocument* front = NewDocument();
  IDocument* other = NewDocument({{"", 1, 1}}, false);
  std::string path = ::testing::TempDir() + "source.kdoc";
  ASSERT_EQ(model::SaveDocument(*host, other, path), kSuccess);
  model::CloseDocument(*host, other);

  auto files = UtilsBoss::Query<IDocumentFileUtils>();
  // The searches below expect exactly one opening and look at the first closing, so calls recorded
  // during the preparation have to go.
  host->GetJournal().Clear();
  UIDRef ref;
  ASSERT_EQ(files->OpenDocument(ref, KsFile(path), 1, 1, 0, 0, 0), kSuccess);
  EXPECT_EQ(model::FrontDocument(*host), front);
  // The call returns a status only; the document is reached through the reference it filled in,
  // and closed by that reference too.
  ASSERT_NE(Instantiate<IDocument>(ref), nullptr);
  EXPECT_EQ(files->CloseDocument(ref, 2), kSuccess);
  EXPECT_EQ(model::Documents(*host).size(), 1u);
  auto opened = host->GetJournal().Find("IDocumentFileUtils::OpenDocument");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].args["makeFront"], 0);
  EXPECT_EQ(host->GetJournal().Find("IDocumentFileUtils::CloseDocument")[0].args["closeMode"], 2);

  // Reporting errors: the failure is also shown as an error alert; without, it is not.
  host->Answers().alerts.clear();
  // The second number after the file decides about the alert: with 0 the error code is all the
  // caller gets, with 1 the same code comes with one alert naming the file.
  EXPECT_EQ(files->OpenDocument(ref, KsFile(path + ".missing"), 1, 0, 0, 0, 0), kFileNotFoundError);
  EXPECT_TRUE(host->Answers().alerts.empty());
  EXPECT_EQ(files->OpenDocument(ref, KsFile(path + ".missing"), 1, 1, 0, 0, 0), kFileNotFoundError);
  ASSERT_EQ(host->Answers().alerts.size(), 1u);
  EXPECT_EQ(host->Answers().alerts.back().kind, "error");
  EXPECT_NE(host->Answers().alerts.back().text.find(".missing"), std::string::npos);
  std::remove(path.c_str());
}

TEST_F(DocumentTest, TheFileDialogAnswersFromTheQueue) {
  std::vector<QdString> extensions;
  FileTypeRegistry::GetAllFileExtension(kDocumentFileTypeID, extensions, kTrue);
  // With kFalse the second call adds to the list instead of starting it again, so both extensions
  // end up in it, in the order of the calls.
  FileTypeRegistry::GetAllFileExtension(kTemplateFileTypeID, extensions, kFalse);
  ASSERT_EQ(extensions.size(), 2u);
  EXPECT_EQ(extensions[0].GetUTF8String(), "kdoc");
  EXPECT_EQ(extensions[1].GetUTF8String(), "kdot");

  // Prepared answers are used up in order: a path is a chosen file, an empty optional is a
  // cancelled dialog. Two answers for three dialogs leave the last one without any.
  host->Answers().fileChoices = {std::string("/tmp/a.kdoc"), std::nullopt};
  struct Row {
    bool16 answer;
    int32 files;
  };
  // The cancelled and the unanswered dialog look the same to the caller, kFalse and no files; what
  // tells them apart is the unanswered entry checked after the loop.
  const Row rows[] = {{kTrue, 1}, {kFalse, 0}, {kFalse, 0}};
  for (const Row& row : rows) {
    auto dialog = QdRef<IOpenFileDialog>::AdoptUnknown(
        CreateObject(GetObjectModelInstance(), kOpenFileDialogBoss, IOpenFileDialog::kDefaultIID));
    ASSERT_TRUE(dialog);
    for (const QdString& e : extensions) dialog->AddFilter(QdString("Documents"), e);
    SysFileList files;
    EXPECT_EQ(dialog->DoDialog(nullptr, &files, 0, nullptr, nullptr), row.answer);
    EXPECT_EQ(files.Length(), row.files);
  }
  EXPECT_TRUE(host->Answers().unanswered.has_value());  // the third found no answer
  auto filters = host->GetJournal().Find("IOpenFileDialog::AddFilter");
  // Three dialogs with two filters each make six entries. Entry 1 is the second filter of the
  // first dialog, hence kdot.
  ASSERT_EQ(filters.size(), 6u);
  EXPECT_EQ(filters[1].args["extension"], "kdot");
  EXPECT_EQ(filters[1].args["family"], "Documents");
  EXPECT_TRUE(WFileUtility(SysFile{"/"}).Exists());
  EXPECT_FALSE(WFileUtility(SysFile{"/no/such/file"}).Exists());
}

TEST_F(DocumentTest, ProgressIsJournalledAndPrinted) {
  std::vector<std::string> printed;
  model::SetProgressPrinter(*host, [&](const ProgressEvent& e) {
    printed.push_back(e.kind + " " + std::to_string(e.position) + "/" + std::to_string(e.maximum));
  });
  {
    // Both bars end when the block does, in reverse order of their making: the range at 3/3 first,
    // then the tasks at 1/2, as only one of the two was done. Without the block the end events
    // would come after the check.
    TaskProgressBar tasks(QdString("kLoadingStyles"), 2, 1, 1, nullptr, 0);
    tasks.DoTask(QdString(""), 1);
    RangeProgressBar range(QdString(""), 0, 3, 0, 1, nullptr, 0);
    range.SetPosition(1);
    range.SetPosition(7);  // clamped
  }
  EXPECT_EQ(printed, (std::vector<std::string>{"begin 0/2", "task 1/2", "begin 0/3", "position 1/3",
                                               "position 3/3", "end 3/3", "end 1/2"}));
  // Each of the seven printed events also has its journal entry, so neither channel drops any.
  EXPECT_EQ(host->GetJournal().Find("Progress").size(), printed.size());
}

// A bar moved at every step of a long range tells each hundredth of the way once, and its end.
TEST_F(DocumentTest, ALongRangeTellsEachHundredthOnce) {
  std::vector<int32> told;
  model::SetProgressPrinter(*host, [&](const ProgressEvent& e) {
    // Begin and end events are left out, so the count below is that of the positions alone.
    if (e.kind == "position") told.push_back(e.position);
  });
  {
    RangeProgressBar range(QdString(""), 0, 100'000, 0, 1, nullptr, 0);
    // A hundredth of 100000 is 1000, so the loop's 100000 calls tell 100 positions, from 1000 to
    // 100000. Index 49 is therefore the fiftieth, 50000. Setting the end once more is told again,
    // which makes 101.
    for (int32 i = 1; i <= 100'000; ++i) range.SetPosition(i);
    range.SetPosition(100'000);
  }
  ASSERT_EQ(told.size(), 101u);
  EXPECT_EQ(told[0], 1000);
  EXPECT_EQ(told[49], 50'000);
  EXPECT_EQ(told[99], 100'000);
  EXPECT_EQ(told[100], 100'000);
}

TEST_F(DocumentTest, TheJournalKeepsTheLatestCallsOnly) {
  Journal& journal = host->GetJournal();
  journal.Clear();
  // Far more than the journal may hold, so it has to drop entries along the way, and the odd 7
  // keeps the end off a multiple of the limit.
  const size_t recorded = 3 * Journal::kKept + 7;
  for (size_t i = 0; i < recorded; ++i) journal.Record("Call", {{"n", i}});
  // The size may lie anywhere between the limit and twice the limit, so code reading the journal
  // must not count on an exact number of entries.
  EXPECT_GE(journal.Entries().size(), Journal::kKept);
  EXPECT_LE(journal.Entries().size(), 2 * Journal::kKept);
  EXPECT_EQ(journal.Entries().back().args["n"], recorded - 1);
  // Each entry carries its own number, so first and last together show that only the oldest were
  // dropped. If the limit were 10, 37 calls would be recorded, and with 17 left they would be
  // numbers 20 to 36.
  EXPECT_EQ(journal.Entries().front().args["n"], recorded - journal.Entries().size());
  journal.SetRecording(false);
  journal.Record("Call");
  // Nothing at all is left, so turning the recording off also gives up the entries kept until
  // then.
  EXPECT_TRUE(journal.Entries().empty());
  journal.SetRecording(true);
}

TEST_F(DocumentTest, TheSessionDataStoreKeepsVariantsPerHost) {
  KestrumSessionDataManager* store = KestrumSessionDataManager::GetInstance();
  ASSERT_NE(store, nullptr);
  // The variant needs some value to start with; the first lookup fails, and the later ones
  // overwrite it.
  KestrumSessionDataValue value = int8(0);
  EXPECT_FALSE(store->GetValue(kSessionDataStyleLoadWatchKey, value));
  EXPECT_TRUE(store->Insert(kSessionDataStyleLoadResultKey, int32(1019)));
  ASSERT_TRUE(store->GetValue(kSessionDataStyleLoadResultKey, value));
  EXPECT_EQ(boost::get<int32>(value), 1019);
  // An int16 picks the later of the two int16 alternatives.
  EXPECT_TRUE(store->Insert(kSessionDataStyleLoadWatchKey, int16(5)));
  ASSERT_TRUE(store->GetValue(kSessionDataStyleLoadWatchKey, value));
  EXPECT_EQ(value.which(), 3);
  // Asking for the wrong type throws when the variant is given by reference and yields null when
  // it is given by pointer.
  EXPECT_THROW(boost::get<int32>(value), boost::bad_get);
  EXPECT_EQ(boost::get<int32>(&value), nullptr);
  EXPECT_TRUE(store->Remove(kSessionDataStyleLoadWatchKey));
  // Removing reports whether there was something to remove, so the second call for the same key is
  // false.
  EXPECT_FALSE(store->Remove(kSessionDataStyleLoadWatchKey));

  // Another host has a store of its own.
  host.reset();
  // The old host is reset first: assigning alone would build the new one while the old one was
  // still alive. The store has to be asked for again, because the earlier pointer belongs to the
  // host that is gone.
  host = CreateStandardHost();
  KestrumSessionDataManager* fresh = KestrumSessionDataManager::GetInstance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->GetValue(kSessionDataStyleLoadResultKey, value));
}

}  // namespace
}  // namespace kestrum::host::test
