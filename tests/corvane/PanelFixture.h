// Boots the stand-in host with the real module, makes documents as a user would have them, shows
// the Trap Styles panel and listens to what the panel is told.
#pragma once

#include <gtest/gtest.h>
#include <kestrum/HostIDs.h>
#include <kestrum/Session.h>
#include <kestrum/Subject.h>
#include <kestrum/TrapStyles.h>
#include <kestrum/Widgets.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneHarness.h"
#include "CorvaneID.h"
#include "core/ObjectModel.h"
#include "model/ModelApi.h"
#include "ui/UISubsystem.h"

namespace corvane_test {

namespace model = kestrum::host::model;
using corvane_harness::kDefault;
using corvane_harness::kNone;
using kestrum::host::Boss;
using kestrum::host::Host;
using kestrum::host::Ledger;
using kestrum::host::ModifierKeys;
using kestrum::host::UISubsystem;

// Hears what a subject tells under one protocol. Not a boss: the subject does not hold it.
class Listener final : public IObserver {
 public:
  explicit Listener(QdIID heard) : protocol(heard) {}
  IQdUnknown* QueryInterface(QdIID iid) const override {
    return iid == IObserver::kDefaultIID ? const_cast<Listener*>(this) : nullptr;
  }
  void AddRef() const override {}
  void Release() const override {}
  void Update(const ClassID& change, ISubject*, const QdIID& heard, void*) override {
    if (heard == protocol) changes.push_back(change);
  }
  void AutoAttach() override {}
  void AutoDetach() override {}
  void SetAttachIID(const QdIID&) override {}
  QdIID GetAttachIID() const override { return IObserver::kDefaultIID; }
  void SetEnabled(bool16) override {}
  bool16 IsEnabled() const override { return kTrue; }
  void LazyUpdate(ISubject*, const QdIID&, const LazyNotificationData*) override {}

  int Count(ClassID change) const {
    return static_cast<int>(std::count(changes.begin(), changes.end(), change));
  }

  const QdIID protocol;
  std::vector<ClassID> changes;
};

class PanelTest : public ::testing::Test {
 protected:
  static constexpr WidgetID kPanel = kTrapStylePanelWidgetID;
  static constexpr WidgetID kList = kTrapStyleListWidgetID;

  void SetUp() override {
    std::string error;
    host = corvane_harness::BootHostWithModule(error, corvane_harness::Calls::kRecorded);
    ASSERT_TRUE(error.empty()) << error;
    ui = host->Find<UISubsystem>();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ui->PanelBoss(kPanel), nullptr) << "the module's resources built no panel";
    Listen(ui->PanelBoss(kPanel), panelHeard);
  }

  void TearDown() override {
    if (ui) {
      Unlisten(ui->PanelBoss(kPanel), panelHeard);
      if (ui->IsDialogOpen()) ui->PressCancel();
    }
    EXPECT_EQ(corvane_harness::DescribeMisses(*host), "");
    EXPECT_EQ(Ledger::Outstanding(host->Objects()), 0) << Ledger::Describe(host->Objects());
    host.reset();
    scratch.reset();
  }

  // ---- Documents and styles ---------------------------------------------------------------------

  // A document of `pages` pages whose table holds the two fixed styles and then `styles`, in
  // that order; it becomes the front document.
  IDocument* MakeDocument(const std::vector<std::string>& styles, int32 pages = 4,
                          const std::string& name = "Test") {
    std::string error;
    IDocument* document = model::CreateDocument(*host, name, {{"", 1, pages}}, true, &error);
    EXPECT_NE(document, nullptr) << error;
    if (document) AddStyles(document, styles);
    return document;
  }

  // A file of the test's own scratch folder, made at the first call and removed at tear-down.
  std::filesystem::path ScratchPath(const std::string& file) {
    if (!scratch)
      scratch.emplace("corvane-panel",
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    return *scratch / file;
  }

  // Opens a document written as a file, for what only a file can hold (pages with no style).
  IDocument* OpenDocument(const nlohmann::json& content, const std::string& name = "doc") {
    std::filesystem::path path = ScratchPath(name + ".kdoc");
    std::ofstream(path) << content.dump();
    ErrorCode code = kSuccess;
    IDocument* document = model::OpenDocumentFile(*host, path.string(), true, &code);
    EXPECT_NE(document, nullptr) << model::LastFileError(*host);
    return document;
  }

  // Styles added the way the host adds them, each its own step; the lazy notifications are
  // delivered as after any event.
  void AddStyles(IDocument* document, const std::vector<std::string>& styles) {
    ITrapStyleTable* table = model::StyleTable(*host, document);
    for (const std::string& style : styles)
      ASSERT_EQ(table->CreateStyle(QdString(style), 0, 0, kFalse), kSuccess) << style;
    model::DeliverLazyNotifications(*host);
  }

  // The stored style of that name in the document's table (null: the application's).
  UIDRef StyleRef(IDocument* document, const std::string& name) {
    ITrapStyleTable* table = model::StyleTable(*host, document);
    return table->GetStyleRef(table->FindStyleByName(QdString(name)));
  }
  QdRef<ITrapStyleData> StyleData(IDocument* document, const std::string& name) {
    return Instantiate<ITrapStyleData>(StyleRef(document, name));
  }

  void Rename(IDocument* document, const std::string& from, const std::string& to) {
    auto data = StyleData(document, from);
    ASSERT_TRUE(data) << from;
    data->SetName(QdString(to));
    model::DeliverLazyNotifications(*host);
  }

  // A change of settings only: nothing moves in the list.
  void ChangeSettings(IDocument* document, const std::string& name) {
    auto data = StyleData(document, name);
    ASSERT_TRUE(data) << name;
    data->SetReal1(data->GetReal1() + 0.25);
    model::DeliverLazyNotifications(*host);
  }

  void Delete(IDocument* document, const std::vector<std::string>& names) {
    ITrapStyleTable* table = model::StyleTable(*host, document);
    std::vector<int32> indices;
    for (const std::string& name : names) indices.push_back(table->FindStyleByName(QdString(name)));
    auto utils = UtilsBoss::Query<ITrapStyleUtils>();
    ASSERT_TRUE(utils);
    ASSERT_EQ(utils->DeleteStyles(table, &indices, kFalse, nullptr, nullptr), kSuccess);
    model::DeliverLazyNotifications(*host);
  }

  // Gives the pages of a range text the style, as one host call.
  void AssignStyle(IDocument* document, const std::string& style, const std::string& pages) {
    std::string error;
    UIDList list(document->GetDocDataBase());
    ASSERT_TRUE(model::ParsePageRange(document, pages, list, error)) << error;
    auto styleUtils = UtilsBoss::Query<ITrapStyleUtils>();
    ASSERT_EQ(styleUtils->ApplyStyleToPages(list, StyleRef(document, style)), kSuccess);
    model::DeliverLazyNotifications(*host);
  }

  // Stored style names of the pages, in page order ("-" for none).
  std::vector<std::string> PageStyles(IDocument* document) {
    std::vector<std::string> styles;
    for (const auto& page : model::Pages(*host, document))
      styles.push_back(page.style.value_or("-"));
    return styles;
  }

  void SelectPages(IDocument* document, const std::string& range) {
    std::string error;
    ASSERT_TRUE(model::SelectPageRange(*host, document, range, error)) << error;
  }

  // What every dialog of the plug-in is created with: its view in the current locale, a
  // movable modal dialog.
  static nlohmann::json DialogArguments(int32 view) {
    return {{"locale", "en_US"},   {"plugIn", kCorvanePluginID},
            {"type", 0x56494557u}, {"id", view},
            {"initialize", 1},     {"kind", 1},
            {"windowStyle", 1},    {"movable", 1},
            {"floating", 0}};
  }

  // ---- The panel --------------------------------------------------------------------------------

  void ShowPanel() {
    auto shown = ui->ShowPanel(kPanel);
    ASSERT_TRUE(shown) << shown.message;
  }

  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const auto& row : ui->ListRows(kList)) rows.push_back(row.text);
    return rows;
  }

  // The selected rows' texts, in the order they were selected.
  std::vector<std::string> SelectedNames() const {
    std::vector<std::string> names;
    auto rows = Rows();
    for (int32 row : ui->ListSelection(kList))
      names.push_back(row >= 0 && row < static_cast<int32>(rows.size()) ? rows[row] : "?");
    return names;
  }

  int32 RowOf(const std::string& text) const {
    auto rows = Rows();
    auto found = std::find(rows.begin(), rows.end(), text);
    return found == rows.end() ? -1 : static_cast<int32>(found - rows.begin());
  }

  void Click(const std::string& text, ModifierKeys keys = {}) {
    int32 row = RowOf(text);
    ASSERT_GE(row, 0) << text << " is not in the list";
    auto clicked = ui->ClickRow(kList, row, keys);
    ASSERT_TRUE(clicked) << clicked.message;
  }

  // Selects the rows of these texts, in this order, as a user clicking with Command held.
  void SelectInOrder(const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ModifierKeys keys;
      keys.command = i > 0;
      Click(texts[i], keys);
    }
  }

  // A click on the first row and a Command-click on it again leave no row selected.
  void ClearSelection() {
    ASSERT_TRUE(ui->ClickRow(kList, 0));
    ModifierKeys command;
    command.command = true;
    ASSERT_TRUE(ui->ClickRow(kList, 0, command));
    ASSERT_TRUE(ui->ListSelection(kList).empty());
  }

  Boss* ListBoss() const { return ui->FindWidget(kList); }

  static void Listen(const IQdUnknown* widget, Listener& listener) {
    auto subject = Query<ISubject>(widget);
    ASSERT_TRUE(subject);
    subject->AttachObserver(ISubject::kRegularAttachment, &listener, listener.protocol,
                            IObserver::kDefaultIID);
  }
  static void Unlisten(const IQdUnknown* widget, Listener& listener) {
    if (auto subject = Query<ISubject>(widget))
      subject->DetachObserver(ISubject::kRegularAttachment, &listener, listener.protocol,
                              IObserver::kDefaultIID);
  }

  std::unique_ptr<Host> host;
  UISubsystem* ui = nullptr;
  // What the panel's own subject hears from its list.
  Listener panelHeard{IListBoxStrings::kDefaultIID};
  std::optional<corvane_harness::ScratchFolder> scratch;
};

}  // namespace corvane_test
