// The operations the panel, its buttons, its menu and the dialogs share. They keep no state:
// every call asks the host afresh for the panel, its list, the selection and the table. The
// commands' operations are declared in TrapStylePanelOperations.h, included here.
#pragma once

#include <kestrum/Check.h>
#include <kestrum/Dialogs.h>
#include <kestrum/Documents.h>
#include <kestrum/Session.h>
#include <kestrum/TrapStyles.h>
#include <kestrum/Widgets.h>

#include <vector>

#include "TrapStylePanelOperations.h"

namespace TrapStylePanelUtils {

// The Trap Styles panel, or an empty holder while the host shows none.
QdRef<IPanelControlData> QueryTrapStylePanel();
// The document in front, not AddRef'd; null while none is open.
IDocument* FrontDocument();
// A new dialog from one of the plug-in's view resources. Not AddRef'd: the host keeps it.
IDialog* CreatePlugInDialog(int32 resourceID);
// The interface I of the widget found from `from` (any part of a widget in the same window).
template <class I>
QdRef<I> QueryWidget(const IWidgetUtils& widgetUtils, const IQdUnknown* from, WidgetID widget) {
  return QdRef<I>::AdoptUnknown(widgetUtils.QueryWidgetInterface(from, widget, I::kDefaultIID));
}
template <class I>
QdRef<I> QueryWidget(const IQdUnknown* from, WidgetID widget) {
  auto widgetUtils = UtilsBoss::Query<IWidgetUtils>();
  KS_CHECK_OR_RETURN(widgetUtils, {});
  return QueryWidget<I>(*widgetUtils, from, widget);
}

// Selection and names. A panel argument is where the list is searched from: the panel's
// IPanelControlData, or a dialog's owner view; null looks the panel up.
IListBoxController* QueryPanelListController(IQdUnknown* panel);
void GetPanelSelection(std::vector<int32>& selection, IQdUnknown* panel);
void GetPanelStyleNames(IQdUnknown* panel, std::vector<QdString>& names, bool16 selectedOnly);
bool IsSingleStyleSelected(IQdUnknown* panel);
ITrapStyleTable* QueryActiveTrapStyleTable();
bool CanDeleteSelectedStyles(IQdUnknown* panel);
bool CanEditSelectedStyles(IQdUnknown* panel);
void SelectUnusedStyles();

// Page assignment.
void ApplyStyleToSelectedPages();
void BuildPageAssignmentText(IDocument* document, const std::vector<QdString>& names,
                             QdString& out);

}  // namespace TrapStylePanelUtils
