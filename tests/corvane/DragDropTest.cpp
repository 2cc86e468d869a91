// Dragging styles out of the panel list onto the New button (duplicate) and the Delete button
// (delete): one token item per drag, accepted only for the selection each button can act on.
#include <kestrum/DragDrop.h>
#include <platform/Regions.h>

#include "PanelFixture.h"
#include "ui/UIIDs.h"

namespace corvane_test {
namespace {

using Texts = std::vector<std::string>;
using kestrum::host::ObjectModel;

// Some tests run a whole drag through the host with Drag and read the journal afterwards. Others
// build items with Item and ask a button's target directly, which shows its answer without a drop.
class DragDropTest : public PanelTest {
 protected:
  static constexpr WidgetID kNew = kNewTrapStyleButtonWidgetID;
  static constexpr WidgetID kDelete = kDeleteTrapStyleButtonWidgetID;

  // The items made by Item are released before the regions are counted, and the base class is torn
  // down last.
  void TearDown() override {
    for (Boss* item : items) item->Release();
    items.clear();
    EXPECT_EQ(KsLiveRegionCount(), 0);
    PanelTest::TearDown();
  }

  // The result says whether the drag could be run, and accepted says whether the target took it. A
  // refused drop therefore still passes the check here, and callers test accepted themselves.
  kestrum::host::DragResult Drag(WidgetID target, bool alt = false) {
    ModifierKeys keys;
    keys.alt = alt;
    auto drag = ui->DragSelection(kList, target, keys);
    EXPECT_TRUE(drag.result) << drag.result.message;
    return drag;
  }

  Texts StyleNames(IDocument* document) {
    Texts names;
    for (const auto& style : model::Styles(*host, document)) names.push_back(style.name);
    return names;
  }

  // An item of a drag made the way the host makes them, offering the flavors given.
  IQdDataObject* Item(std::vector<uint16> flavors) {
    Boss* boss = host->Objects().CreateBoss(kestrum::host::kDataObjectBoss);
    EXPECT_NE(boss, nullptr);
    if (!boss) return nullptr;
    // Stored at once, so TearDown gives back the boss's first reference however the test ends. The
    // pointer returned is valid until then, and callers don't release it.
    items.push_back(boss);
    auto* item = boss->Get<IQdDataObject>();
    for (uint16 flavor : flavors) item->PromiseFlavor(flavor, 0);
    return item;
  }

  // Gives null when the button can't be found.
  IDragDropTarget* Target(WidgetID button) {
    Boss* boss = ui->FindWidget(button);
    return boss ? boss->Get<IDragDropTarget>() : nullptr;
  }

  std::vector<Boss*> items;
};

// Compares each field with the shared refusal constant, because an answer could fail Accepts() and
// still carry another cursor, feedback or flavor.
void ExpectRefusal(const DragDrop::TargetResponse& answer) {
  const DragDrop::TargetResponse& refusal = DragDrop::kWontAcceptTargetResponse;
  EXPECT_FALSE(answer.Accepts());
  EXPECT_EQ(answer.answer.canDo, refusal.answer.canDo);
  EXPECT_EQ(answer.answer.flavor, refusal.answer.flavor);
  EXPECT_EQ(answer.answer.conversion, refusal.answer.conversion);
  EXPECT_EQ(answer.cursor, refusal.cursor);
  EXPECT_EQ(answer.feedback, refusal.feedback);
  EXPECT_EQ(answer.reserved1, refusal.reserved1);
  EXPECT_EQ(answer.reserved2, refusal.reserved2);
}

TEST_F(DragDropTest, SeveralStylesMakeOneItemWithOneFlavor) {
  IDocument* document = MakeDocument({"Alpha", "Beta", "Gamma"});
  ShowPanel();
  // Gamma is selected before Beta, unlike their order by name, so the check of the selection at
  // the end would notice a drag that reordered it.
  SelectInOrder({"Alpha", "Gamma", "Beta"});
  const Texts before = StyleNames(document);
  // Making the document and selecting rows may add entries too. Clearing here lets the counts
  // below stand for this drag alone.
  host->GetJournal().Clear();
  // New refuses several styles, so the drag changes nothing and shows only what it carried.
  auto drag = Drag(kNew);
  EXPECT_FALSE(drag.accepted);

  auto& journal = host->GetJournal();
  auto added = journal.Find("IDragDropController::AddDragItem");
  ASSERT_EQ(added.size(), 1u);
  // Three selected styles still ask for one item, which promises one flavor. The number of styles
  // does not show in the drag's item count.
  EXPECT_EQ(added[0].args["count"], 1);
  auto promised = journal.Find("IQdDataObject::PromiseFlavor");
  ASSERT_EQ(promised.size(), 1u);
  EXPECT_EQ(promised[0].args["flavor"], kQdTrapStyleListFlavor);
  EXPECT_EQ(promised[0].args["flags"], 0);
  auto source = journal.Find("IDragDropController::SetSourceHandler");
  ASSERT_EQ(source.size(), 1u);
  EXPECT_EQ(source[0].args["flavor"], kQdTrapStyleListFlavor);
  auto ended = journal.Find("DragDrop::End");
  ASSERT_EQ(ended.size(), 1u);
  // The drag had content even though New refused it: having something to carry is decided at the
  // source, acceptance at the target.
  EXPECT_EQ(ended[0].args["content"], true);
  EXPECT_EQ(ended[0].args["items"], 1);

  EXPECT_EQ(SelectedNames(), (Texts{"Alpha", "Gamma", "Beta"}));
  EXPECT_EQ(StyleNames(document), before);
}

// A drag whose item cannot be made: the flavor's handler is there, but AddDragItem gives
// nothing, as when the host runs out of memory.
class ItemlessDrag final : public IDragDropController {
 public:
  // The object model is borrowed and must outlive this object. The one thing owned here is a
  // reference to the source handler, given back in the destructor.
  explicit ItemlessDrag(ObjectModel& model) : objects(model) {}
  ~ItemlessDrag() {
    if (source) source->Release();
  }
  IQdUnknown* QueryInterface(QdIID iid) const override {
    return iid == IDragDropController::kDefaultIID ? const_cast<ItemlessDrag*>(this) : nullptr;
  }
  // The object lives on the test's stack, so its lifetime is its scope and counting references
  // would have nothing to free.
  void AddRef() const override {}
  void Release() const override {}
  // A new boss is made on each call, and its first reference passes to the caller, who has to
  // release it. Other flavors get null.
  IDataExchangeHandler* QueryFlavorHandler(const uint16& flavor) const override {
    if (flavor != kQdTrapStyleListFlavor) return nullptr;
    Boss* boss = objects.CreateBoss(kTrapStyleListDEHandlerBoss);
    return boss ? boss->Get<IDataExchangeHandler>() : nullptr;  // the boss's first reference
  }
  void SetSourceHandler(IDataExchangeHandler* handler) override {
    // The new handler gets its reference before the old one loses its own. If the same handler is
    // set twice, the other order could destroy it before it is stored.
    if (handler) handler->AddRef();
    if (source) source->Release();
    source = handler;
  }
  IQdDataObject* AddDragItem(int32) override { return nullptr; }
  int32 GetItemCount() const override { return 0; }

  ObjectModel& objects;
  IDataExchangeHandler* source = nullptr;
};

// The handler is set, but a drag without its item has no content, and says so.
TEST_F(DragDropTest, ADragWhoseItemCannotBeMadeHasNoContent) {
  MakeDocument({"Alpha"});
  ShowPanel();
  Click("Alpha");
  // The list's drag source is called directly, since a drag run through the host would use the
  // host's controller and not the one that fails.
  auto source = Query<IDragDropSource>(ListBoss());
  ASSERT_TRUE(source);
  ItemlessDrag drag(host->Objects());
  EXPECT_FALSE(source->AddDragContent(&drag));
  ASSERT_NE(drag.source, nullptr);
  EXPECT_EQ(drag.source->GetFlavor(), kQdTrapStyleListFlavor);
  EXPECT_EQ(SelectedNames(), (Texts{"Alpha"}));
}

TEST_F(DragDropTest, TheFlavorsHandlerNamesItsFlavor) {
  // No drag is involved, so the test itself holds the boss's first reference and releases it at
  // the end.
  Boss* handler = host->Objects().CreateBoss(kTrapStyleListDEHandlerBoss);
  ASSERT_NE(handler, nullptr);
  auto* exchange = handler->Get<IDataExchangeHandler>();
  ASSERT_NE(exchange, nullptr);
  EXPECT_EQ(exchange->GetFlavor(), kQdTrapStyleListFlavor);
  EXPECT_TRUE(exchange->CanInternalizeData(kQdTrapStyleListFlavor));
  handler->Release();
}

TEST_F(DragDropTest, DropsOnTheButtons) {
  struct Row {
    const char* what;
    WidgetID target;
    Texts selection;
    bool alt;
    bool accepted;
    int dialogView;  // 0: none
    // How many confirmations were shown. Two styles dropped on Delete give 1, and the same drop
    // with Alt gives 0, yet both leave just Beta.
    size_t alerts;
    // The fixed styles are not listed here; the loop puts them in front. The accepted drops on New
    // keep the same three names because their dialog is cancelled.
    Texts remaining;  // the user's styles left
  };
  // New needs exactly one style and takes a fixed one, since duplicating leaves the original
  // alone. Delete takes several but refuses the whole drag if a fixed style is among them, and Alt
  // does not change that.
  const Row rows[] = {
      {"one style onto New",
       kNew,
       {"Beta"},
       false,
       true,
       kTrapStyleDialogRsrcID,
       0,
       {"Alpha", "Beta", "Gamma"}},
      {"one style onto New with Alt",
       kNew,
       {"Beta"},
       true,
       true,
       kTrapStyleDialogRsrcID,
       0,
       {"Alpha", "Beta", "Gamma"}},
      {"two styles onto New",
       kNew,
       {"Alpha", "Beta"},
       false,
       false,
       0,
       0,
       {"Alpha", "Beta", "Gamma"}},
      {"a fixed style onto New",
       kNew,
       {kDefault},
       false,
       true,
       kTrapStyleDialogRsrcID,
       0,
       {"Alpha", "Beta", "Gamma"}},
      {"two styles onto Delete", kDelete, {"Alpha", "Gamma"}, false, true, 0, 1, {"Beta"}},
      {"two styles onto Delete with Alt", kDelete, {"Alpha", "Gamma"}, true, true, 0, 0, {"Beta"}},
      {"a fixed style among them onto Delete",
       kDelete,
       {"Alpha", kDefault},
       false,
       false,
       0,
       0,
       {"Alpha", "Beta", "Gamma"}},
      {"a fixed style among them onto Delete with Alt",
       kDelete,
       {kNone, "Beta"},
       true,
       false,
       0,
       0,
       {"Alpha", "Beta", "Gamma"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets its own document, closed at the end of the pass, so styles deleted in one row
    // are there again in the next.
    IDocument* document = MakeDocument({"Alpha", "Beta", "Gamma"}, 2, row.what);
    ShowPanel();
    SelectInOrder(row.selection);
    host->Answers().alerts.clear();
    // Queued even for rows that should not ask, so an unexpected alert shows up as a wrong count
    // below. The queue is emptied after the row, or an unused answer would be left over.
    host->Answers().alertButtons = {1};  // Yes, if asked
    host->GetJournal().Clear();

    auto drag = Drag(row.target, row.alt);
    EXPECT_EQ(drag.accepted, row.accepted);
    // A refused drop must not reach the command at all, so its absence is checked as well as the
    // answer.
    EXPECT_EQ(host->GetJournal().Find("IDragDropTarget::ProcessDragDropCommand").size(),
              row.accepted ? 1u : 0u);
    auto dialog = ui->Dialog();
    EXPECT_EQ(dialog ? dialog->view : 0, row.dialogView);
    if (dialog) {
      EXPECT_EQ(dialog->title, "Duplicate Trap Style");
      EXPECT_EQ(dialog->owner, kPanel);
      // Cancelled before the names are read, so the duplicate is not created and the table must be
      // as it was before the drop.
      ASSERT_TRUE(ui->PressCancel());
    }
    EXPECT_EQ(host->Answers().alerts.size(), row.alerts);
    Texts remaining = {kNone, kDefault};
    remaining.insert(remaining.end(), row.remaining.begin(), row.remaining.end());
    EXPECT_EQ(StyleNames(document), remaining);
    host->Answers().alertButtons.clear();
    ASSERT_EQ(model::CloseDocument(*host, document), kSuccess);
  }
}

TEST_F(DragDropTest, AnAcceptingAnswerCarriesTheFlavorAnswerUnchanged) {
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  for (WidgetID button : {kNew, kDelete}) {
    SCOPED_TRACE(button == kNew ? "New" : "Delete");
    // The second button starts from the same single selected style as the first, whatever the
    // first pass left selected.
    ClearSelection();
    Click("Alpha");
    DataObjectIterator drag({Item({kQdTrapStyleListFlavor})});
    // The expected values come from the same drag that the button is asked about. A canDo of zero
    // would be a refusal and leave nothing worth comparing, so it is ruled out first.
    const DataExchangeResponse flavor = drag.FlavorExistsInAllObjects(kQdTrapStyleListFlavor);
    ASSERT_NE(flavor.canDo, 0);
    IDragDropTarget* target = Target(button);
    ASSERT_NE(target, nullptr);
    const DragDrop::TargetResponse answer = target->CouldAcceptTypes(&drag, nullptr, nullptr);
    EXPECT_EQ(answer.answer.canDo, flavor.canDo);
    EXPECT_EQ(answer.answer.flavor, flavor.flavor);
    EXPECT_EQ(answer.answer.conversion, flavor.conversion);
    EXPECT_EQ(answer.cursor, 1);
    EXPECT_EQ(answer.feedback, 0);
    EXPECT_EQ(answer.reserved1, 0);
    EXPECT_EQ(answer.reserved2, 0);
  }
}

TEST_F(DragDropTest, DragsWithoutTheFlavorInEveryItemAreRefused) {
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  // One user style is a selection that both buttons accept, so the refusals below can be due only
  // to the items.
  Click("Alpha");
  struct Row {
    const char* what;
    // The outer list holds the drag's items and the inner one the flavors each offers. In the last
    // row the first item alone would do, but the second lacks the flavor, so the whole drag is
    // refused.
    std::vector<std::vector<uint16>> items;
  };
  constexpr uint16 kOther = 0x5458;
  const Row rows[] = {
      {"no item", {}},
      {"an item of another flavor", {{kOther}}},
      {"one item lacking the flavor", {{kQdTrapStyleListFlavor}, {kOther}}},
  };
  for (WidgetID button : {kNew, kDelete}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(button == kNew ? "New: " : "Delete: ") + row.what);
      std::vector<IQdDataObject*> objects;
      for (const auto& flavors : row.items) objects.push_back(Item(flavors));
      DataObjectIterator drag(objects);
      ExpectRefusal(Target(button)->CouldAcceptTypes(&drag, nullptr, nullptr));
    }
    SCOPED_TRACE("no items at all");
    // Here there is no iterator at all, unlike the row above whose iterator is empty. The target
    // has to answer this without reading through the pointer.
    ExpectRefusal(Target(button)->CouldAcceptTypes(nullptr, nullptr, nullptr));
  }
}

TEST_F(DragDropTest, TheAnswerFollowsTheSelectionDuringTheDrag) {
  MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  // One drag serves all rows, so nothing but the selection differs between the answers. A target
  // that kept its first answer, or judged by the item alone, would fail.
  DataObjectIterator drag({Item({kQdTrapStyleListFlavor})});
  struct Row {
    Texts selection;
    bool newAccepts;
    bool deleteAccepts;
  };
  // Two user styles suit Delete but not New, and the default style suits New but not Delete, so
  // neither button can pass by following the other's rule.
  const Row rows[] = {{{"Alpha"}, true, true},
                      {{"Alpha", "Beta"}, false, true},
                      {{kDefault}, true, false},
                      {{}, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.selection));
    // Without this the empty row would find the default style still selected from the row before,
    // and New would accept.
    ClearSelection();
    SelectInOrder(row.selection);
    EXPECT_EQ(Target(kNew)->CouldAcceptTypes(&drag, nullptr, nullptr).Accepts(), row.newAccepts);
    EXPECT_EQ(Target(kDelete)->CouldAcceptTypes(&drag, nullptr, nullptr).Accepts(),
              row.deleteAccepts);
  }
}

TEST_F(DragDropTest, DroppingStylesInUseOnDeleteWithAltAsksForTheirReplacement) {
  IDocument* document = MakeDocument({"Alpha", "Beta"});
  ShowPanel();
  Click("Alpha");
  SelectPages(document, "1-2");
  ModifierKeys alt;
  alt.alt = true;
  // With pages selected, a click with Alt assigns the style to them. This puts Alpha in use, which
  // the check on the first page confirms before the drag begins.
  ASSERT_TRUE(ui->ClickRow(kList, RowOf("Alpha"), alt));
  ASSERT_EQ(PageStyles(document)[0], "Alpha");
  host->Answers().alerts.clear();

  // Alt skips the confirmation but not the question of what replaces a style in use: no alert
  // appears, yet the replacement dialog opens.
  auto drag = Drag(kDelete, true);
  EXPECT_TRUE(drag.accepted);
  EXPECT_TRUE(host->Answers().alerts.empty());
  auto dialog = ui->Dialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->view, kDeleteTrapStyleDialogRsrcID);
  ASSERT_TRUE(ui->PressCancel());
  // The drop was accepted, but Alpha is still listed because the deletion waits for the dialog's
  // OK and the dialog was cancelled.
  EXPECT_GE(RowOf("Alpha"), 0);
}

}  // namespace
}  // namespace corvane_test
