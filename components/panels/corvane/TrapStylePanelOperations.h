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

// New, duplicate and edit.
void OpenTrapStyleDialog(TrapStyleDialogMode mode);
// Delete styles.
void DeleteSelectedStyles(bool16 askConfirmation);
// Load styles.
void LoadTrapStyles();
int32 GetSessionInt32(int32 key, const int32* defaultValue);

}  // namespace TrapStylePanelUtils
