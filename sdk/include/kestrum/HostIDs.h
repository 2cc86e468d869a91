// Change IDs, widget IDs and other numbers of the host that plug-ins use.
#pragma once

#include <kestrum/KestrumTypes.h>

// Changes, as ClassIDs.
constexpr ClassID kButtonPressedMessage = 1896;
constexpr ClassID kListSelectionChangedMessage = 1899;
constexpr ClassID kListUserSelectionMessage = 1900;
constexpr ClassID kTextEditedMessage = 1908;
constexpr ClassID kListStateChangedMessage = 1927;
constexpr ClassID kTextChangedMessage = 1931;
constexpr ClassID kTrueStateMessage = 1932;
constexpr ClassID kFalseStateMessage = 1933;
constexpr ClassID kTrapStyleTableChangedMessage = 2588;
constexpr ClassID kFrontDocumentChangedMessage = 291;

// The host's own buttons of every dialog.
constexpr WidgetID kDialogOKWidgetID = 1538;
constexpr WidgetID kDialogCancelWidgetID = 1539;

// Four-character resource types.
constexpr uint32 kViewRsrcType = 0x56494557;  // 'VIEW'
