/*
 * Fills, checks and applies a dialog that gives one trap style to all pages of the front document
 * or to a typed page range. The controller stores nothing between calls: the document, the style
 * table and the choices are looked up anew each time, the choices from the widgets. A style
 * travels by name, put in the drop-down at the start and looked up in the table when applied.
 * Validation comes before applying, because only validation reports a bad range to the user.
 */
#include "AssignTrapStyelDialogController.h"

#include <kestrum/Alerts.h>
#include <kestrum/TrapStyles.h>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

namespace {

using TrapStylePanelUtils::FrontDocument;

// Drop-down position that appends.
constexpr int32 kAtEnd = -2;

}  // namespace

AssignTrapStyelDialogController::AssignTrapStyelDialogController(IQdUnknown* boss)
    : CDialogController(boss) {}

AssignTrapStyelDialogController::~AssignTrapStyelDialogController() = default;

// One widget serves as plain text when the field is cleared and as a page range when it is read,
// so the caller picks the interface. The callers test the result, since the panel or the widget
// may be missing.
template <class I>
QdRef<I> AssignTrapStyelDialogController::QueryRangeField() const {
  auto panel = Query<IPanelControlData>(this);
  IControlView* field =
      panel ? panel->FindWidget(kAssignPageRangeWidgetID, IPanelControlData::kMaxSearchDepth)
            : nullptr;
  return Query<I>(field);
}

void AssignTrapStyelDialogController::InitializeDialogFields(IActiveContext*) {
  if (auto parent = Query<IWidgetParent>(this)) {
    auto options = QdRef<IDialogWindowOptions>::AdoptUnknown(
        parent->QueryParentFor(IDialogWindowOptions::kDefaultIID));
    if (options) options->SetWindowOption(0);
  }

  IDocument* document = FrontDocument();
  auto styleUtils = UtilsBoss::Query<ITrapStyleUtils>();
  auto table =
      styleUtils ? Adopt(styleUtils->QueryTrapStyleTable(document)) : QdRef<ITrapStyleTable>();

  std::vector<QdString> names;
  TrapStylePanelUtils::GetPanelStyleNames(GetOwner(), names, kFalse);

  auto styles = Adopt(QueryListControlDataInterface(kAssignStyleListWidgetID));
  if (styles) {
    styles->Clear(kFalse, kFalse);
    for (const QdString& name : names) styles->AddString(name, kAtEnd, kFalse, kFalse);
    // The default style is found by its name in the filled list. With five names and the default
    // third, index is 2; with no table it is -1 and the next step picks 0; an empty list keeps -1
    // and nothing is selected.
    int32 index = table ? styles->GetIndex(table->GetDefaultStyleName(), 0) : -1;
    // The default style missing from the list: start on its first item rather than on none.
    if (index < 0 && styles->Length() > 0) index = 0;
    if (auto selection = Query<IDropDownSelection>(styles); selection && index >= 0)
      selection->SelectIndex(index, kTrue, kTrue);
  }

  if (auto range = QueryRangeField<ITextControlData>())
    range->SetString(QdString(), kFalse, kFalse, kTrue);
  // All pages starts as the choice, so the range just emptied is not checked until the user
  // switches to it.
  SetTriStateControlData(kAssignAllPagesWidgetID, kTrue, nullptr, kFalse, kFalse);
  SetTriStateControlData(kAssignPageRangeChoiceWidgetID, kFalse, nullptr, kFalse, kFalse);

  QdString summary;
  TrapStylePanelUtils::BuildPageAssignmentText(document, names, summary);
  // The summary is built from style names, which must appear as they are and not be looked up as
  // translatable text.
  summary.SetTranslatable(kFalse);
  SetTextControlData(kAssignSummaryWidgetID, summary, nullptr, kTrue, kTrue);
}

// All pages is tested first and wins if both are selected. With neither selected the result is
// kInvalidWidgetID, which leaves the page list empty in ApplyDialogFields.
WidgetID AssignTrapStyelDialogController::GetSelectedPageChoice() {
  if (GetTriStateControlData(kAssignAllPagesWidgetID) == ITriStateControlData::kSelected)
    return kAssignAllPagesWidgetID;
  if (GetTriStateControlData(kAssignPageRangeChoiceWidgetID) == ITriStateControlData::kSelected)
    return kAssignPageRangeChoiceWidgetID;
  return kInvalidWidgetID;
}

WidgetID AssignTrapStyelDialogController::ValidateDialogFields(IActiveContext*) {
  if (GetTriStateControlData(kAssignAllPagesWidgetID) == ITriStateControlData::kSelected ||
      GetTriStateControlData(kAssignPageRangeChoiceWidgetID) != ITriStateControlData::kSelected)
    return kInvalidWidgetID;

  IDocument* document = FrontDocument();
  UIDList pages(document ? document->GetDocDataBase() : nullptr);
  int32 error = 0;
  if (auto range = QueryRangeField<IPageRangeControlData>()) range->GetPageUIDs(pages, &error);
  // A missing range field leaves the list empty, so it is refused just as a range that gives no
  // pages or an error.
  if (pages.Length() < 1 || error != 0) {
    QdString message("Value out of range");
    message.Translate();
    CAlert::ErrorAlert(message);
    return kAssignPageRangeWidgetID;
  }
  return kInvalidWidgetID;
}

void AssignTrapStyelDialogController::ApplyDialogFields(IActiveContext*, const WidgetID& widget) {
  // Only Assign assigns; OK merely keeps what the presses did.
  if (widget != kAssignButtonWidgetID) return;
  IDocument* document = FrontDocument();
  auto styleUtils = UtilsBoss::Query<ITrapStyleUtils>();
  if (!document) return;
  KS_CHECK_OR_RETURN(styleUtils);
  auto table = Adopt(styleUtils->QueryTrapStyleTable(document));
  if (!table) return;

  UIDList pages(document->GetDocDataBase());
  const WidgetID choice = GetSelectedPageChoice();
  if (choice == kAssignAllPagesWidgetID) {
    if (auto pageList = Query<IPageList>(document)) {
      for (int32 i = 0; i < pageList->GetPageCount(); ++i) pages.Append(pageList->GetNthPageUID(i));
    }
  } else if (choice == kAssignPageRangeChoiceWidgetID) {
    // No error is asked for here: a press of Assign runs the validation first and stops there if
    // the range is refused.
    if (auto range = QueryRangeField<IPageRangeControlData>()) range->GetPageUIDs(pages, nullptr);
  }

  auto styles = Adopt(QueryListControlDataInterface(kAssignStyleListWidgetID));
  auto selection = Query<IDropDownSelection>(styles);
  if (!selection) return;
  const int32 index = selection->GetSelectedIndex();
  if (index < 0 || index >= styles->Length()) return;
  const UIDRef style = table->GetStyleRef(table->FindStyleByName(styles->GetString(index)));

  // A name no longer in the table or an empty page list changes nothing; otherwise one call covers
  // all the pages.
  if (style != UIDRef::gNull && !pages.IsEmpty()) styleUtils->ApplyStyleToPages(pages, style);
}
