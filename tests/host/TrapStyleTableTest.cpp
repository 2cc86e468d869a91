// The trap-style table and utilities: fixed styles, names, tests per index, changes and their
// errors, usage, loading.
#include <cstdio>
#include <fstream>

#include "ModelFixture.h"

namespace kestrum::host::test {
namespace {

using TrapStyleTableTest = ModelTest;

// Index 0 and 1 belong to the fixed styles, which differ in their rights: the first refuses both
// edit and delete, while "[Default]" lets its settings be edited and still keeps its name locked.
TEST_F(TrapStyleTableTest, FixedStylesComeFirstAndAnswerTheirTests) {
  IDocument* doc = NewDocument();
  ITrapStyleTable* table = Table(doc);
  // The first style added takes index 2, right behind the fixed pair; the third row below rests on
  // that.
  ASSERT_EQ(table->AddStyle(1, QdString("Heavy")), kSuccess);
  ASSERT_EQ(table->GetFixedStyleCount(), 2);
  struct Row {
    int32 index;
    const char* name;
    bool translatable;
    int32 canEdit, canDelete;
    bool nameLocked;
  };
  // Every name comes as a translatable text, as any text does: the panel marks the user's own.
  const Row rows[] = {{0, "[No Trap Style]", true, 0, 0, true},
                      {1, "[Default]", true, 1, 0, true},
                      {2, "Heavy", true, 1, 1, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QdString name;
    table->GetStyleName(row.index, name);
    EXPECT_EQ(name.GetUTF8String(), row.name);
    // The answer is a host boolean, so it is compared with 0 before it meets the C++ bool of the
    // row.
    EXPECT_EQ(name.IsTranslatable() != 0, row.translatable);
    EXPECT_EQ(table->CanEditStyle(row.index), row.canEdit);
    EXPECT_EQ(table->CanDeleteStyle(row.index), row.canDelete);
    auto lock = Instantiate<ITrapStyleNameLock>(table->GetStyleRef(row.index));
    // A fatal check, because the next line reads through the lock: the fixed styles and the user's
    // alike must carry this interface.
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->IsNameLocked() != 0, row.nameLocked);
  }
  EXPECT_EQ(table->GetDefaultStyleName().GetUTF8String(), "[Default]");
  // The references are compared, not the names, so the default must be the very object at index 1.
  EXPECT_EQ(table->GetDefaultStyleRef(), table->GetStyleRef(1));
}

TEST_F(TrapStyleTableTest, FixedNamesAreTranslatedAndFoundByTheirTranslation) {
  ITrapStyleTable* table = Table(nullptr);
  // The locale changes after the table was fetched, so the names must be translated at the time
  // they are asked for.
  host->SetLocale("de_DE");
  QdString name;
  table->GetStyleName(0, name);
  // GetStyleName hands out a translatable text, and the German appears through its display string.
  EXPECT_EQ(name.GetDisplayString(), "[Ohne Überfüllung]");
  // The search compares what the user reads: the German "[Standard]" leads to the style whose text
  // is "[Default]" in the test above.
  EXPECT_EQ(table->FindStyleByName(QdString("[Standard]")), 1);
  // A new style may not read like a fixed one.
  EXPECT_EQ(table->CreateStyle(QdString("[Standard]"), 0, 0, kFalse), kNameInUseError);
}

// With one style added the valid indices are 0 to 2, so -1 and 3 are the nearest wrong ones on
// either side, and 1000 lies far outside.
TEST_F(TrapStyleTableTest, IndicesOutOfRangeChangeNothing) {
  IDocument* doc = NewDocument();
  ITrapStyleTable* table = Table(doc);
  ASSERT_EQ(table->AddStyle(1, QdString("Heavy")), kSuccess);
  auto before = model::Styles(*host, doc);
  // The data comes from a real style, so the refusal of ReplaceStyleData can come from the index
  // alone.
  auto data = Instantiate<ITrapStyleData>(table->GetStyleRef(2));
  for (int32 index : {-1, 3, 1000}) {
    SCOPED_TRACE(index);
    // The name starts out filled, so an empty one afterwards shows that the table clears the
    // output for a bad index and does not merely leave it alone.
    QdString name("stale");
    table->GetStyleName(index, name);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(table->GetStyleRef(index), UIDRef::gNull);
    EXPECT_EQ(table->CanEditStyle(index), 0);
    EXPECT_EQ(table->CanDeleteStyle(index), 0);
    EXPECT_EQ(table->ReplaceStyleData(index, data.get(), 0, kFalse, kFalse, kFalse),
              kInvalidParameterError);
    // DeleteStyles takes a list, and a bad index in it is reported with the same error as a bad
    // index given to ReplaceStyleData.
    std::vector<int32> indices{index};
    EXPECT_EQ(Utils()->DeleteStyles(table, &indices, kFalse, nullptr, nullptr),
              kInvalidParameterError);
  }
  EXPECT_EQ(model::Styles(*host, doc).size(), before.size());
  EXPECT_EQ(model::UndoName(*host, doc), "New Trap Style");  // no step was added
}

TEST_F(TrapStyleTableTest, MakeUniqueNameNumbersFreshNamesAndCopies) {
  ITrapStyleTable* table = Table(nullptr);
  // "Heavy copy" is there beside "Heavy", but "Light copy" has no "Light": this tells a name that
  // is taken from one whose copy is taken.
  for (const char* n : {"Trap Style 1", "Heavy", "Heavy copy", "Light copy"})
    ASSERT_EQ(table->AddStyle(1, QdString(n)), kSuccess);
  struct Row {
    const char* base;
    const char* expected;
  };
  // An empty base asks for a fresh name: "Trap Style 1" is taken, so the answer is "Trap Style 2".
  // "Heavy" is taken and so is "Heavy copy", which gives "Heavy copy 2". A base that already ends
  // in "copy" gets a number and no second "copy". A free base such as "Light" comes back
  // unchanged, although "Light copy" exists.
  const Row rows[] = {
      {"", "Trap Style 2"},           {"Free", "Free"},   {"Heavy", "Heavy copy 2"},
      {"Heavy copy", "Heavy copy 2"}, {"Light", "Light"}, {"Light copy", "Light copy 2"},
      {"[Default]", "[Default] copy"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.base);
    QdString unique = table->MakeUniqueName(QdString(row.base));
    EXPECT_EQ(unique.GetUTF8String(), row.expected);
    // The result is plain text even for "[Default]", whose own name is translatable, so a copy's
    // name stays the same in each locale.
    EXPECT_FALSE(unique.IsTranslatable());
  }
}

TEST_F(TrapStyleTableTest, CreateAndReplaceRefuseBadNames) {
  ITrapStyleTable* table = Table(nullptr);
  // The new styles land at index 2 and 3; the replacements below address "Light" by its 3.
  ASSERT_EQ(table->CreateStyle(QdString("Heavy"), 0, 0, kFalse), kSuccess);
  ASSERT_EQ(table->CreateStyle(QdString("Light"), 0, 0, kFalse), kSuccess);
  struct Row {
    const char* name;
    ErrorCode create;
  };
  // In the last row the byte C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte,
  // so the name is not valid UTF-8 and is refused like an empty one.
  const Row rows[] = {{"", kInvalidParameterError},
                      {"Heavy", kNameInUseError},
                      {"[Default]", kNameInUseError},
                      {"bad \xC3\x28", kInvalidParameterError}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(table->CreateStyle(QdString(row.name), 0, 0, kFalse), row.create);
  }
  // Two fixed styles and the two made above: no refused name has left a style behind.
  EXPECT_EQ(table->GetStyleCount(), 4);
  struct Replace {
    int32 index;
    const char* name;
    ErrorCode expected;
  };
  // The rows run on one table, in this order. Index 0 is refused even under its own name, since it
  // cannot be edited at all. Index 1 refuses a new name but takes new settings under the old one.
  // For each index a success comes last, so an earlier success cannot hide a later refusal that
  // wrote something.
  const Replace replaces[] = {{3, "Heavy", kNameInUseError},
                              {3, "", kInvalidParameterError},
                              {0, "[No Trap Style]", kNotAllowedError},
                              {1, "Renamed", kNotAllowedError},
                              {1, "[Default]", kSuccess},
                              {3, "Lighter", kSuccess}};
  for (const Replace& row : replaces) {
    SCOPED_TRACE(row.name);
    // A new scratch for each row, filled from the stored style, so nothing of the former row's
    // name or value carries over.
    auto scratch = NewScratch();
    scratch->CopyFrom(Instantiate<ITrapStyleData>(table->GetStyleRef(row.index)).get());
    scratch->SetName(QdString(row.name));
    // The 9 is a marker: it must turn up in the stored style after a success and must not after a
    // refusal.
    scratch->SetReal1(9);
    EXPECT_EQ(table->ReplaceStyleData(row.index, scratch.get(), 0, kFalse, kFalse, kFalse),
              row.expected);
    auto stored = Instantiate<ITrapStyleData>(table->GetStyleRef(row.index));
    // Checks both directions at once: a refused replacement that still wrote its settings fails
    // here, as does an accepted one that wrote none.
    EXPECT_EQ(stored->GetReal1() == 9, row.expected == kSuccess);
  }
  // The rename to "Lighter" kept its place at index 3, and the refused names left no trace.
  EXPECT_EQ(Names(nullptr),
            (std::vector<std::string>{"[No Trap Style]", "[Default]", "Heavy", "Lighter"}));
}

TEST_F(TrapStyleTableTest, DeletedStylesPagesTakeTheReplacementOrTheDefault) {
  struct Row {
    const char* what;
    std::vector<int32> indices;  // into [No], [Default], A, B, C
    int32 replacement;           // -1: none
    ErrorCode result;
    std::vector<std::optional<std::string>> pages;  // page 1 used A, page 2 B, page 3 C
  };
  // In the third row the replacement is C, which is on the list of deleted styles itself, so pages
  // 1 and 3 fall back to "[Default]". The last two rows show that an error does not stop the work:
  // the index at fault is skipped and reported, while the other one is still deleted.
  const Row rows[] = {
      {"no replacement", {2, 3}, -1, kSuccess, {"[Default]", "[Default]", "C"}},
      {"replacement C", {2, 3}, 4, kSuccess, {"C", "C", "C"}},
      {"replacement deleted too", {2, 4}, 4, kSuccess, {"[Default]", "B", "[Default]"}},
      {"fixed skipped", {1, 2}, -1, kNotAllowedError, {"[Default]", "B", "C"}},
      {"unknown skipped", {-1, 3}, -1, kInvalidParameterError, {"A", "[Default]", "C"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets its own document of three pages, as the deletions would spoil the indices for
    // the next row.
    IDocument* doc = NewDocument({{"", 1, 3}});
    ITrapStyleTable* table = Table(doc);
    for (const char* n : {"A", "B", "C"}) ASSERT_EQ(table->AddStyle(1, QdString(n)), kSuccess);
    // Page p gets the style at index 2 + p, so pages, letters and indices run in step.
    for (int32 p = 0; p < 3; ++p)
      ASSERT_EQ(Utils()->ApplyStyleToPages(PageList(doc, {p}), table->GetStyleRef(2 + p)),
                kSuccess);
    // The reference is taken before the deletion, which moves the indices. For -1 the table
    // answers with the null reference, and the call below then passes no pointer at all.
    UIDRef replacement = table->GetStyleRef(row.replacement);
    EXPECT_EQ(Utils()->DeleteStyles(table, &row.indices, row.replacement >= 0, nullptr,
                                    row.replacement >= 0 ? &replacement : nullptr),
              row.result);
    std::vector<std::optional<std::string>> pages;
    for (const PageInfo& p : model::Pages(*host, doc)) pages.push_back(p.style);
    EXPECT_EQ(pages, row.pages);
    // The step is there for the rows with an error too, since they changed the document as well.
    EXPECT_EQ(model::UndoName(*host, doc), "Delete Trap Styles");
    model::CloseDocument(*host, doc);
  }
}

TEST_F(TrapStyleTableTest, UsageAndUsedStylesFollowThePages) {
  IDocument* doc = NewDocument();
  ITrapStyleTable* table = Table(doc);
  for (const char* n : {"Heavy", "Light", "Spare"})
    ASSERT_EQ(table->AddStyle(1, QdString(n)), kSuccess);
  // Pages are given by index: 0 and 3 take "Heavy", 4 takes "Light", and "Spare" stays without a
  // page.
  ASSERT_EQ(Utils()->ApplyStyleToPages(PageList(doc, {0, 3}), table->GetStyleRef(2)), kSuccess);
  ASSERT_EQ(Utils()->ApplyStyleToPages(PageList(doc, {4}), table->GetStyleRef(3)), kSuccess);

  std::vector<QdString> names{QdString("Heavy"), QdString("Light")};
  // The answer joins the pages of both names into one list: 0 and 3 from the first, 4 from the
  // second.
  EXPECT_EQ(Utils()->GetStyleUsage(doc, &names), PageList(doc, {0, 3, 4}));
  std::vector<QdString> spare{QdString("Spare")};
  EXPECT_TRUE(Utils()->GetStyleUsage(doc, &spare).IsEmpty());

  // The fixed styles count as used whether pages have them or not.
  UIDList used = table->GetUsedStyles(UIDList(doc->GetDocDataBase()), 2);
  // The empty candidate list asked about the whole table, and "Spare" at index 4 is the one left
  // out.
  EXPECT_EQ(used.UIDs(),
            (std::vector<UID>{table->GetStyleRef(0).GetUID(), table->GetStyleRef(1).GetUID(),
                              table->GetStyleRef(2).GetUID(), table->GetStyleRef(3).GetUID()}));
  // Given candidates narrow the answer: "Light" stays, the unused "Spare" goes, and the fixed
  // styles are not added, as they were not asked about.
  UIDList candidates(doc->GetDocDataBase(),
                     {table->GetStyleRef(3).GetUID(), table->GetStyleRef(4).GetUID()});
  EXPECT_EQ(table->GetUsedStyles(candidates, 2).UIDs(),
            (std::vector<UID>{table->GetStyleRef(3).GetUID()}));
}

TEST_F(TrapStyleTableTest, ApplyingAStyleOfAnotherTableChangesNothing) {
  IDocument* doc = NewDocument();
  // The reference is a good one, but it names a style of the table that belongs to no document, so
  // it must not reach a document's page.
  EXPECT_EQ(Utils()->ApplyStyleToPages(PageList(doc, {0}), Table(nullptr)->GetStyleRef(0)),
            kInvalidParameterError);
  EXPECT_EQ(Utils()->ApplyStyleToPages(PageList(doc, {0}), UIDRef::gNull), kInvalidParameterError);
  // An object of the same database that is no style: a page.
  const UIDList pages = PageList(doc, {0, 1});
  EXPECT_EQ(Utils()->ApplyStyleToPages(pages, UIDRef(doc->GetDocDataBase(), pages.UIDs()[1])),
            kInvalidParameterError);
  EXPECT_EQ(model::Pages(*host, doc)[0].style, "[Default]");
  // No undo step at all: the refusals come before anything is recorded, and a new document starts
  // without steps.
  EXPECT_EQ(model::UndoName(*host, doc), std::nullopt);
}

TEST_F(TrapStyleTableTest, LoadingReplacesSettingsOfNamesThatExistAndAppendsTheRest) {
  // Both tables start with the fixed styles, so "Heavy" is at index 2 on either side, and "Light"
  // at 3 in the source alone.
  IDocument* source = NewDocument({{"", 1, 1}}, false);
  IDocument* target = NewDocument({{"", 1, 2}});
  ITrapStyleTable* from = Table(source);
  ITrapStyleTable* to = Table(target);
  for (const char* n : {"Heavy", "Light"}) ASSERT_EQ(from->AddStyle(1, QdString(n)), kSuccess);
  Instantiate<ITrapStyleData>(from->GetStyleRef(2))->SetReal3(42);
  Instantiate<ITrapStyleData>(from->GetStyleRef(1))->SetReal3(77);  // [Default] stays the target's
  ASSERT_EQ(to->AddStyle(1, QdString("Heavy")), kSuccess);
  // Kept to show later that loading writes into the existing object; a style deleted and made anew
  // would have another reference, and pages using it would lose theirs.
  UIDRef heavy = to->GetStyleRef(2);
  ASSERT_EQ(Utils()->ApplyStyleToPages(PageList(target, {1}), heavy), kSuccess);

  // Cleared here so that the progress entries counted below come from this one load.
  host->GetJournal().Clear();
  {
    // The bar runs from 0 to the source's style count, which is 4 with the fixed ones.
    RangeProgressBar bar(QdString(""), 0, from->GetStyleCount(), 0, 1, nullptr, 0);
    auto owner = Instantiate<IDocumentWorkspace>(source->GetWorkspaceRef());
    EXPECT_EQ(to->LoadStylesFrom(GetUIDRef(owner.get()), &bar), kSuccess);
    // The fixed styles move the bar on as well, though nothing is taken from them; otherwise it
    // would stop at 2.
    EXPECT_EQ(bar.GetPosition(), 4);
  }
  EXPECT_EQ(Names(target),
            (std::vector<std::string>{"[No Trap Style]", "[Default]", "Heavy", "Light"}));
  EXPECT_EQ(to->GetStyleRef(2), heavy);
  // The value set in the source has replaced the target's, under the same reference.
  EXPECT_EQ(Instantiate<ITrapStyleData>(heavy)->GetReal3(), 42);
  EXPECT_NE(Instantiate<ITrapStyleData>(to->GetStyleRef(1))->GetReal3(), 77);
  EXPECT_EQ(model::Pages(*host, target)[1].style, "Heavy");
  int positions = 0;
  for (const auto& e : host->GetJournal().Find("Progress"))
    positions += e.args["kind"] == "position";
  // One position for each of the source's four styles, with no jump over the ones that are not
  // loaded.
  EXPECT_EQ(positions, 4);
  EXPECT_EQ(model::UndoName(*host, target), "Load Trap Styles");
  EXPECT_EQ(to->LoadStylesFrom(UIDRef::gNull, nullptr), kInvalidParameterError);
}

TEST_F(TrapStyleTableTest, LoadingStopsAtTheMostStylesATableHolds) {
  // A table already as full as a document may be: styles of names it has still load; a new name
  // fails the load, and nothing of it stays.
  std::string styles;
  // The two fixed styles count towards the limit, so the file holds two fewer. S0 lands at index
  // 2, and therefore S7 at index 9, the place read below.
  for (int i = 0; i < kMaxTableStyles - 2; ++i)
    styles += std::string(i ? ", " : "") + "{\"name\": \"S" + std::to_string(i) + "\"}";
  const std::string path = ::testing::TempDir() + "full-table.kdoc";
  // The stream is a temporary: it is closed, and with that written out, at the end of the
  // statement, before the file is opened as a document.
  std::ofstream(path)
      << R"({"format": "kestrum-document", "version": 1, "sections": [{"pages": 1}],)"
      << R"( "styles": [)" << styles << "]}";
  IDocument* target = model::OpenDocumentFile(*host, path);
  // Removed before the check, so the file is gone even when opening failed and the test stops
  // there.
  std::remove(path.c_str());
  ASSERT_NE(target, nullptr) << model::LastFileError(*host);
  ITrapStyleTable* to = Table(target);
  ASSERT_EQ(to->GetStyleCount(), kMaxTableStyles);

  IDocument* source = NewDocument({{"", 1, 1}}, false);
  ITrapStyleTable* from = Table(source);
  ASSERT_EQ(from->AddStyle(1, QdString("S7")), kSuccess);
  Instantiate<ITrapStyleData>(from->GetStyleRef(2))->SetReal3(42);
  auto owner = Instantiate<IDocumentWorkspace>(source->GetWorkspaceRef());
  // A full table is no hindrance here: S7 exists already, so its settings are replaced and no
  // place is needed.
  EXPECT_EQ(to->LoadStylesFrom(GetUIDRef(owner.get()), nullptr), kSuccess);
  EXPECT_EQ(Instantiate<ITrapStyleData>(to->GetStyleRef(9))->GetReal3(), 42);
  EXPECT_EQ(model::UndoName(*host, target), "Load Trap Styles");

  ASSERT_EQ(from->AddStyle(1, QdString("One Too Many")), kSuccess);
  // S7 changes in the source as well, and it comes before the new name. Should the failing load
  // keep what it did until then, the target would show 43.
  Instantiate<ITrapStyleData>(from->GetStyleRef(2))->SetReal3(43);
  EXPECT_EQ(to->LoadStylesFrom(GetUIDRef(owner.get()), nullptr), kOutOfMemoryError);
  EXPECT_EQ(to->GetStyleCount(), kMaxTableStyles);
  // Still 42 from the first load: the failed one has taken back its replacement of S7 too.
  EXPECT_EQ(Instantiate<ITrapStyleData>(to->GetStyleRef(9))->GetReal3(), 42);
  EXPECT_EQ(model::UndoNames(*host, target), std::vector<std::string>{"Load Trap Styles"});

  // Nor does a style made one at a time get past the limit.
  EXPECT_EQ(to->AddStyle(1, QdString("Added")), kOutOfMemoryError);
  EXPECT_EQ(to->CreateStyle(QdString("Created"), 0, 0, kFalse), kOutOfMemoryError);
  EXPECT_EQ(to->GetStyleCount(), kMaxTableStyles);
  EXPECT_EQ(model::UndoNames(*host, target), std::vector<std::string>{"Load Trap Styles"});
}

TEST_F(TrapStyleTableTest, DialogHelpersKeepWhatTheyAreGiven) {
  auto scratch = NewScratch();
  // The mode is another interface on the same scratch object, so the value set through it and the
  // copied style live side by side.
  auto mode = Query<ITrapStyleDialogMode>(scratch);
  mode->SetMode(3);
  EXPECT_EQ(mode->GetMode(), 3);
  scratch->CopyFrom(Instantiate<ITrapStyleData>(Table(nullptr)->GetDefaultStyleRef()).get());
  EXPECT_EQ(scratch->GetName().GetUTF8String(), "[Default]");
  // A null source is ignored: the scratch keeps the name copied before.
  scratch->CopyFrom(nullptr);
  EXPECT_EQ(scratch->GetName().GetUTF8String(), "[Default]");
  auto holder = QdRef<IUIDListHolder>::AdoptUnknown(
      CreateObject(GetObjectModelInstance(), kListHolderBoss, IUIDListHolder::kDefaultIID));
  // A new holder has no list and says so with null, so a caller must check before reading.
  EXPECT_EQ(holder->GetList(), nullptr);
  // The list goes in as a bare new and is not deleted here afterwards. It has no database, and the
  // holder does not mind.
  holder->SetList(new UIDList(nullptr, {7, 8}));
  EXPECT_EQ(holder->GetList()->Length(), 2);
}

}  // namespace
}  // namespace kestrum::host::test
