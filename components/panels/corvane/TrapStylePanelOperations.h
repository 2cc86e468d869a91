// The operations behind the panel's commands: new, duplicate and edit through the trap style
// dialog, delete, and load. Part of the shared panel utilities (TrapStylePanelUtils.h).
#pragma once

#include <kestrum/KestrumTypes.h>

namespace TrapStylePanelUtils {

// The trap style dialog's modes, as its ITrapStyleDialogMode holds them.
enum class TrapStyleDialogMode : int32 { kNew = 1, kEdit = 2, kDuplicate = 3 };
// The dialog's window title in a mode; empty for a mode outside the three.
const char* TrapStyleDialogTitle(TrapStyleDialogMode mode);
// The name of the undo step a mode's OK makes; null for a mode outside the three.
const char* TrapStyleSequenceName(TrapStyleDialogMode mode);

// Returns when the dialog closes; the dialog itself makes the change on OK, as one undo step.
void OpenTrapStyleDialog(TrapStyleDialogMode mode);
// Styles that pages still use go through the replacement dialog, which deletes on OK.
void DeleteSelectedStyles(bool16 askConfirmation);
// Copies into the active table the styles of a document file the user chooses, as one step.
void LoadTrapStyles();
// The default (0 without one) when the store holds no int32 under key.
int32 GetSessionInt32(int32 key, const int32* defaultValue);

}  // namespace TrapStylePanelUtils
