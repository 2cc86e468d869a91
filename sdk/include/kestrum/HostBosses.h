// The host's boss classes and implementations that a plug-in's resource file may name.
#pragma once

#include <kestrum/KestrumTypes.h>

// Widget bosses, one per kind of widget; a plug-in's boss that names one as its parent gets
// all of that widget's interfaces and may add or replace some.
constexpr ClassID kPanelWidgetBoss = 500;          // a panel of the host's panel area
constexpr ClassID kGroupWidgetBoss = 501;          // a container
constexpr ClassID kListBoxWidgetBoss = 502;        // IListBoxStrings, IListBoxController, ...
constexpr ClassID kButtonWidgetBoss = 503;         // push button
constexpr ClassID kTextFieldWidgetBoss = 504;      // ITextControlData
constexpr ClassID kRealFieldWidgetBoss = 505;      // a number field
constexpr ClassID kDropDownWidgetBoss = 506;       // IStringListControlData, IDropDownSelection
constexpr ClassID kCheckBoxWidgetBoss = 507;       // ITriStateControlData
constexpr ClassID kRadioButtonWidgetBoss = 508;    // ITriStateControlData
constexpr ClassID kStaticTextWidgetBoss = 509;     // ITextControlData, not editable
constexpr ClassID kPageRangeWidgetBoss = 510;      // ITextControlData, IPageRangeControlData
constexpr ClassID kDialogBoss = 511;               // IDialog, IWindow, the top widget of a dialog
constexpr ClassID kDataExchangeHandlerBoss = 512;  // a handler of a drag flavor
constexpr ClassID kActionComponentBoss = 513;      // what a menu's actions are sent to

// Host implementations a plug-in's boss may list.
constexpr ImplementationID kTrapStyleDialogModeImpl = 600;    // ITrapStyleDialogMode
constexpr ImplementationID kScratchTrapStyleDataImpl = 601;   // ITrapStyleData, not in a database
constexpr ImplementationID kUIDListHolderImpl = 602;          // IUIDListHolder
constexpr ImplementationID kCDialogObserverImpl = 603;        // CDialogObserver as it stands
constexpr ImplementationID kCDialogControllerImpl = 604;      // CDialogController as it stands
constexpr ImplementationID kDialogCommandSequenceImpl = 605;  // IDialogCommandSequence
constexpr ImplementationID kDialogWindowOptionsImpl = 606;    // IDialogWindowOptions
constexpr ImplementationID kPanelRowModeImpl = 607;           // IPanelRowMode
