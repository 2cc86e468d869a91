// The operations the panel, its buttons, its menu and the dialogs share. They keep no state:
// every call asks the host afresh for the panel, its list, the selection and the table.
#pragma once

#include <kestrum/Documents.h>
#include <kestrum/TrapStyles.h>
#include <kestrum/Widgets.h>

#include <vector>

namespace TrapStylePanelUtils {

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

// New, duplicate and edit: mode 1 new, 2 edit, 3 duplicate.
void OpenTrapStyleDialog(int32 mode);
// Delete styles.
void DeleteSelectedStyles(bool16 askConfirmation);
// Load styles.
void LoadTrapStyles();
int32 GetSessionInt32(int32 key, const int32* defaultValue);
// Page assignment.
void ApplyStyleToSelectedPages();
void BuildPageAssignmentText(IDocument* document, const std::vector<QdString>& names,
                             QdString& out);

}  // namespace TrapStylePanelUtils
