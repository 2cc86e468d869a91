// Boss classes and implementations of the user interface (500..999). The widget bosses and the
// implementations a plug-in's resources may name are fixed by HostBosses.h; these are the rest.
#pragma once

#include <kestrum/HostBosses.h>

namespace kestrum::host {

// Boss classes.
constexpr ClassID kDragDropControllerBoss = 520;  // IDragDropController: one drag in progress
constexpr ClassID kDataObjectBoss = 521;          // IQdDataObject: one item of a drag
constexpr ClassID kUIUtilsBoss = 522;             // IPanelUtils, IWidgetUtils

// Implementations.
constexpr ImplementationID kControlViewImpl = 700;          // CControlView
constexpr ImplementationID kErasablePanelViewImpl = 701;    // CKsErasablePanelView
constexpr ImplementationID kPanelControlDataImpl = 702;     // IPanelControlData
constexpr ImplementationID kWidgetParentImpl = 703;         // IWidgetParent
constexpr ImplementationID kListBoxImpl = 704;              // IListBoxStrings, IListBoxController,
                                                            // IListRootNode, IListNodeDisplay
constexpr ImplementationID kHostedWidgetEHImpl = 705;       // HbHostedWidgetEH
constexpr ImplementationID kListBoxEventHandlerImpl = 706;  // HbListBoxEventHandler
constexpr ImplementationID kTriStateImpl = 707;             // ITriStateControlData
constexpr ImplementationID kButtonImpl = 708;               // IButtonControlData
constexpr ImplementationID kTextImpl = 709;                 // ITextControlData
constexpr ImplementationID kRealNumberImpl = 710;           // IRealNumberControlData
constexpr ImplementationID kStringListImpl = 711;     // IStringListControlData, IDropDownSelection
constexpr ImplementationID kPageRangeImpl = 712;      // IPageRangeControlData
constexpr ImplementationID kDialogImpl = 713;         // IDialog, IWindow
constexpr ImplementationID kDialogManagerImpl = 714;  // IDialogManager (on the application)
constexpr ImplementationID kListBoxDragDropSourceImpl = 715;  // CListBoxDragDropSource
constexpr ImplementationID kButtonDragDropTargetImpl = 716;   // CButtonDragDropTarget
constexpr ImplementationID kDataExchangeHandlerImpl = 717;    // CDataExchangeHandlerFor
constexpr ImplementationID kActionComponentImpl = 718;        // CActionComponent
constexpr ImplementationID kDragDropControllerImpl = 719;     // IDragDropController
constexpr ImplementationID kDataObjectImpl = 720;             // IQdDataObject
constexpr ImplementationID kPanelUtilsImpl = 721;             // IPanelUtils
constexpr ImplementationID kWidgetUtilsImpl = 722;            // IWidgetUtils

}  // namespace kestrum::host
