// The shared ways to the host's objects, selection and names, and page assignment.
#include "TrapStylePanelUtils.h"

#include <kestrum/Alerts.h>
#include <kestrum/HostIDs.h>
#include <kestrum/Session.h>

#include <unordered_map>

#include "CorvaneID.h"

namespace TrapStylePanelUtils {

QdRef<IPanelControlData> QueryTrapStylePanel() {
  auto panelUtils = UtilsBoss::Query<IPanelUtils>();
  KS_CHECK_OR_RETURN(panelUtils, {});
  return Adopt(panelUtils->QueryPanelByWidgetID(kTrapStylePanelWidgetID));
}

IDocument* FrontDocument() {
  auto documentUtils = UtilsBoss::Query<IActiveDocumentUtils>();
  KS_CHECK_OR_RETURN(documentUtils, nullptr);
  return documentUtils->GetFrontDocument();
}

IDialog* CreatePlugInDialog(int32 resourceID) {
  ISession* session = GetExecutionContextSession();
  KS_CHECK_OR_RETURN(session, nullptr);
  auto application = Adopt(session->QueryApplication());
  auto dialogManager = Query<IDialogManager>(application);
  KS_CHECK_OR_RETURN(dialogManager, nullptr);
  ResourceSpec spec(WLocaleSetting::GetLocale(), kCorvanePluginID, kViewRsrcType, resourceID,
                    kTrue);
  const int32 kind = IDialog::kMovableModal;
  return dialogManager->CreateNewDialog(spec, kind, 1, kTrue, kFalse);
}

namespace {

// The panel to search from: the one given, else the Trap Styles panel itself.
QdRef<IQdUnknown> PanelOrLookUp(IQdUnknown* panel) {
  if (panel) return QdRef<IQdUnknown>::Wrap(panel);
  return QueryTrapStylePanel();
}

// The interface I of the panel's list, searched from panel.
template <class I>
QdRef<I> QueryPanelList(const IQdUnknown* panel) {
  auto panelUtils = UtilsBoss::Query<IPanelUtils>();
  auto widgetUtils = UtilsBoss::Query<IWidgetUtils>();
  KS_CHECK_OR_RETURN(panelUtils && widgetUtils, {});
  if (!panel) return {};
  WidgetID list = panelUtils->GetPanelListWidgetID(kTrapStylePanelWidgetID, kFalse);
  return QueryWidget<I>(*widgetUtils, panel, list);
}

// Whether every selected style passes the table's test, and at least one is selected.
bool EverySelectedStyle(IQdUnknown* panel, int32 (ITrapStyleTable::*test)(int32) const) {
  auto searched = PanelOrLookUp(panel);
  if (!searched) return false;
  std::vector<QdString> names;
  GetPanelStyleNames(searched.get(), names, kTrue);
  if (names.empty()) return false;
  auto table = Adopt(QueryActiveTrapStyleTable());
  if (!table) return false;
  for (const QdString& name : names) {
    if (((*table).*test)(table->FindStyleByName(name)) == 0) return false;
  }
  return true;
}

}  // namespace

IListBoxController* QueryPanelListController(IQdUnknown* panel) {
  auto searched = PanelOrLookUp(panel);
  return QueryPanelList<IListBoxController>(searched.get()).release();
}

void GetPanelSelection(std::vector<int32>& selection, IQdUnknown* panel) {
  auto controller = Adopt(QueryPanelListController(panel));
  if (controller) controller->GetSelected(selection);
}

void GetPanelStyleNames(IQdUnknown* panel, std::vector<QdString>& names, bool16 selectedOnly) {
  // A dialog opened without an owner has no list to read: it gets no names.
  auto strings = QueryPanelList<IListBoxStrings>(panel);
  if (!strings) return;
  if (!selectedOnly) {
    for (int32 row = 0; row < strings->GetCount(); ++row) names.push_back(strings->GetString(row));
    return;
  }
  auto controller = Query<IListBoxController>(strings);
  if (!controller) return;
  std::vector<int32> selected;
  controller->GetSelected(selected);
  for (int32 row : selected) names.push_back(strings->GetString(row));
}

bool IsSingleStyleSelected(IQdUnknown* panel) {
  std::vector<int32> selection;
  if (panel) {
    auto controller = Adopt(QueryPanelListController(panel));
    if (controller) controller->GetSelected(selection);
  } else {
    GetPanelSelection(selection, nullptr);
  }
  return selection.size() == 1;
}

ITrapStyleTable* QueryActiveTrapStyleTable() {
  auto documents = UtilsBoss::Query<IActiveDocumentUtils>();
  KS_CHECK_OR_RETURN(documents, nullptr);
  auto owner = Adopt(documents->QueryActiveStyleOwner());
  return Query<ITrapStyleTable>(owner).release();
}

bool CanDeleteSelectedStyles(IQdUnknown* panel) {
  return EverySelectedStyle(panel, &ITrapStyleTable::CanDeleteStyle);
}

bool CanEditSelectedStyles(IQdUnknown* panel) {
  return EverySelectedStyle(panel, &ITrapStyleTable::CanEditStyle);
}

void SelectUnusedStyles() {
  auto controller = Adopt(QueryPanelListController(nullptr));
  auto strings = Query<IListBoxStrings>(controller);
  if (!controller || !strings) return;
  std::vector<int32> before;
  controller->GetSelected(before);

  auto table = Adopt(QueryActiveTrapStyleTable());
  if (!table) return;
  UIDList used = table->GetUsedStyles(UIDList(GetDataBase(table.get())), 2);
  for (int32 row = 0; row < strings->GetCount(); ++row) {
    UIDRef ref = table->GetStyleRef(table->FindStyleByName(strings->GetString(row)));
    if (used.Location(ref.GetUID()) == -1)
      controller->Select(row, kFalse, kFalse);
    else
      controller->Deselect(row, kFalse, kFalse);
  }

  std::vector<int32> after;
  controller->GetSelected(after);
  // The flags above told nobody, so the panel hears of a real change here, once.
  if (before == after) return;
  auto panelSubject = QueryWidget<ISubject>(controller.get(), kTrapStylePanelWidgetID);
  if (panelSubject)
    panelSubject->Change(kListSelectionChangedMessage, IListBoxStrings::kDefaultIID, nullptr);
}

void ApplyStyleToSelectedPages() {
  if (!IsOptionAltKeyPressed()) return;
  auto panel = QueryTrapStylePanel();
  if (!panel) return;
  std::vector<QdString> names;
  GetPanelStyleNames(panel.get(), names, kTrue);
  if (names.size() != 1) return;

  auto documents = UtilsBoss::Query<IActiveDocumentUtils>();
  auto styleUtils = UtilsBoss::Query<ITrapStyleUtils>();
  KS_CHECK_OR_RETURN(documents && styleUtils);
  IDocument* document = documents->GetFrontDocument();
  if (!document) return;
  auto table = Adopt(styleUtils->QueryTrapStyleTable(document));
  if (!table) return;
  // A name the table no longer knows gives -1, whose reference the host refuses to assign.
  int32 index = table->FindStyleByName(names.front());

  UIDList pages(document->GetDocDataBase());
  documents->GetSelectedPages(pages, nullptr, nullptr, 1);
  if (pages.IsEmpty()) return;
  // One call makes the whole change, so no sequence is opened around it.
  styleUtils->ApplyStyleToPages(pages, table->GetStyleRef(index));
}

void BuildPageAssignmentText(IDocument* document, const std::vector<QdString>& names,
                             QdString& out) {
  if (!document) return;
  auto styleUtils = UtilsBoss::Query<ITrapStyleUtils>();
  KS_CHECK_OR_RETURN(styleUtils);
  auto table = Adopt(styleUtils->QueryTrapStyleTable(document));
  if (!table) return;
  IDataBase* db = document->GetDocDataBase();
  const int32 count = static_cast<int32>(names.size());

  // Each style's bucket by UID: a search of the names for every page grew with pages times
  // styles. The first name of a UID keeps it, as a search would find it.
  std::unordered_map<UID, int32> bucketOf;
  bucketOf.reserve(names.size());
  for (int32 i = 0; i < count; ++i)
    bucketOf.emplace(
        table->GetStyleRef(table->FindStyleByName(names[static_cast<std::size_t>(i)])).GetUID(), i);

  auto pageList = Query<IPageList>(document);
  if (!pageList) return;
  std::vector<UIDList> buckets(static_cast<std::size_t>(count), UIDList(db));
  for (int32 p = 0; p < pageList->GetPageCount(); ++p) {
    UID page = pageList->GetNthPageUID(p);
    auto pageStyle = Instantiate<IPageTrapStyle>(db, page);
    UID style = pageStyle ? pageStyle->GetTrapStyleUID() : kInvalidUID;
    // A page without a style is told under the first name; a page whose style is not among the
    // names belongs to no bucket rather than to one that does not exist.
    auto found = style == kInvalidUID ? bucketOf.end() : bucketOf.find(style);
    int32 bucket = style == kInvalidUID ? 0 : found == bucketOf.end() ? -1 : found->second;
    if (bucket < 0 || bucket >= count) continue;
    buckets[static_cast<std::size_t>(bucket)].Append(page);
  }

  QdString colon("kFormatColon");
  colon.Translate();
  bool first = true;
  for (int32 i = 0; i < count; ++i) {
    const UIDList& bucket = buckets[static_cast<std::size_t>(i)];
    if (bucket.IsEmpty()) continue;
    QdString name = names[static_cast<std::size_t>(i)];
    if (name.IsTranslatable() && !name.HasTranslated()) name.Translate();
    // Entries are separated, not terminated, so the text never ends in an empty line.
    if (!first) out.Append(std::string_view("\n\n"));
    first = false;
    out.Append(name);
    out.Append(colon);
    out.Append(std::string_view("\n"));

    auto numbering = QuerySessionPreferencesAs<IPageNumberingPrefs>();
    bool16 absolute = numbering ? numbering->GetNumberingMode() : kFalse;
    QdString range;
    if (absolute)
      pageList->GetPageRangeText(bucket, range, kFalse, kTrue, 2, kFalse, kTrue, kTrue);
    else
      pageList->GetPageRangeText(bucket, range, kTrue, kFalse, 1, kFalse, kTrue, kTrue);
    range.Insert(QdString("  "), 0);
    out.Append(range);
    range.clear();
  }
}

}  // namespace TrapStylePanelUtils
