// The plug-in's own IDs: its prefix plus an offset. One number may serve as IDs of several kinds.
#pragma once

#include <kestrum/KestrumTypes.h>

// Every ID below except the view resource numbers is this base plus a small offset, so moving the
// base moves them together. A number has to be unique only within its kind: 0x10A01 is at once the
// plug-in, an implementation and the panel widget.
constexpr uint32 kCorvanePrefix = 0x10A00;

// Plug-in
constexpr PluginID kCorvanePluginID = kCorvanePrefix + 1;

// Implementations
constexpr ImplementationID kTrapStylePanelMenuComponentImpl = kCorvanePrefix + 0x01;
// The implementation offsets run without a gap from 0x01 to 0x0E, so the next free one is 0x0F.
constexpr ImplementationID kTrapStyleDialogControllerImpl = kCorvanePrefix + 0x02;
constexpr ImplementationID kNewTrapStyleButtonObserverImpl = kCorvanePrefix + 0x03;
constexpr ImplementationID kNewTrapStyleButtonDragDropImpl = kCorvanePrefix + 0x04;
constexpr ImplementationID kDeleteTrapStyleButtonObserverImpl = kCorvanePrefix + 0x05;
constexpr ImplementationID kDeleteTrapStyleButtonDragDropImpl = kCorvanePrefix + 0x06;
constexpr ImplementationID kTrapStyleListDragDropSourceImpl = kCorvanePrefix + 0x07;
constexpr ImplementationID kTrapStyleListDEHandlerImpl = kCorvanePrefix + 0x08;
constexpr ImplementationID kTrapStyleListBoxObserverImpl = kCorvanePrefix + 0x09;
constexpr ImplementationID kTrapStylePanelImpl = kCorvanePrefix + 0x0A;
constexpr ImplementationID kAssignTrapStyleDialogControllerImpl = kCorvanePrefix + 0x0B;
constexpr ImplementationID kDeleteTrapStyleDialogControllerImpl = kCorvanePrefix + 0x0C;
constexpr ImplementationID kTrapStyleListboxEventHandlerImpl = kCorvanePrefix + 0x0D;
constexpr ImplementationID kAssignTrapStyleDialogObserverImpl = kCorvanePrefix + 0x0E;

// Boss classes of the resource file
constexpr ClassID kTrapStylePanelBoss = kCorvanePrefix + 0x40;
// Boss offsets start at 0x40, above those of the implementations, so a class number here never
// equals an implementation number: this one is 0x10A41, while the last implementation is 0x10A0E.
constexpr ClassID kTrapStyleListBoxBoss = kCorvanePrefix + 0x41;
constexpr ClassID kNewTrapStyleButtonBoss = kCorvanePrefix + 0x42;
constexpr ClassID kDeleteTrapStyleButtonBoss = kCorvanePrefix + 0x43;
constexpr ClassID kTrapStyleListDEHandlerBoss = kCorvanePrefix + 0x44;
constexpr ClassID kTrapStylePanelMenuBoss = kCorvanePrefix + 0x45;
constexpr ClassID kTrapStyleDialogBoss = kCorvanePrefix + 0x46;
constexpr ClassID kAssignTrapStyleDialogBoss = kCorvanePrefix + 0x47;
constexpr ClassID kDeleteTrapStyleDialogBoss = kCorvanePrefix + 0x48;

// Widgets of the panel
constexpr WidgetID kTrapStylePanelWidgetID = kCorvanePrefix + 0x01;
constexpr WidgetID kTrapStyleListWidgetID = kCorvanePrefix + 0x02;
constexpr WidgetID kNewTrapStyleButtonWidgetID = kCorvanePrefix + 0x03;
constexpr WidgetID kTrapStylePanelSizingWidgetID = kCorvanePrefix + 0x04;
constexpr WidgetID kDeleteTrapStyleButtonWidgetID = kCorvanePrefix + 0x05;

// Widgets of the trap style dialog
constexpr WidgetID kTrapStyleNameLabelWidgetID = kCorvanePrefix + 0x0B;
// The offsets skip 0x0C and 0x0E, so a widget's number can't be worked out by counting lines.
constexpr WidgetID kTrapStyleNameWidgetID = kCorvanePrefix + 0x0D;
// The numbers in the names don't follow the offsets: Real3 is 0x0F, before Real1 at 0x10 and Real2
// at 0x11. Code that steps from one ID to the next would reach the wrong field.
constexpr WidgetID kTrapStyleReal3WidgetID = kCorvanePrefix + 0x0F;
constexpr WidgetID kTrapStyleReal1WidgetID = kCorvanePrefix + 0x10;
constexpr WidgetID kTrapStyleReal2WidgetID = kCorvanePrefix + 0x11;
constexpr WidgetID kTrapStyleReal4WidgetID = kCorvanePrefix + 0x12;
constexpr WidgetID kTrapStyleReal5WidgetID = kCorvanePrefix + 0x13;
constexpr WidgetID kTrapStyleReal6WidgetID = kCorvanePrefix + 0x14;
constexpr WidgetID kTrapStyleReal7WidgetID = kCorvanePrefix + 0x15;
constexpr WidgetID kTrapStyleChoice1WidgetID = kCorvanePrefix + 0x16;
constexpr WidgetID kTrapStyleFlag1WidgetID = kCorvanePrefix + 0x17;
constexpr WidgetID kTrapStyleFlag2WidgetID = kCorvanePrefix + 0x18;
constexpr WidgetID kTrapStyleFlag3WidgetID = kCorvanePrefix + 0x19;
constexpr WidgetID kTrapStyleFlag4WidgetID = kCorvanePrefix + 0x1A;
constexpr WidgetID kTrapStyleChoice2WidgetID = kCorvanePrefix + 0x1B;
constexpr WidgetID kTrapStyleChoice3WidgetID = kCorvanePrefix + 0x1C;

// Widgets of the Assign Trap Style dialog
constexpr WidgetID kAssignStyleListWidgetID = kCorvanePrefix + 0x20;
// Also passed to ApplyDialog as the widget that was pressed; the controller assigns only when it
// gets this ID, so OK assigns nothing more.
constexpr WidgetID kAssignButtonWidgetID = kCorvanePrefix + 0x21;
// This and the page range choice exclude each other: the dialog's observer selects one and clears
// the other.
constexpr WidgetID kAssignAllPagesWidgetID = kCorvanePrefix + 0x23;
constexpr WidgetID kAssignPageRangeChoiceWidgetID = kCorvanePrefix + 0x25;
// Validation returns this ID to name the field at fault when the range is refused.
constexpr WidgetID kAssignPageRangeWidgetID = kCorvanePrefix + 0x26;
// Its text is written when the dialog opens and again after each Assign press that passes
// validation.
constexpr WidgetID kAssignSummaryWidgetID = kCorvanePrefix + 0x28;

// Widget of the delete replacement dialog
constexpr WidgetID kReplacementStyleWidgetID = kCorvanePrefix + 0x33;

// Panel menu actions
constexpr ActionID kNewTrapStyleActionID = kCorvanePrefix + 0x0A;
// Actions share numbers with other kinds: 0x10A0B is this action, the name label widget and the
// Assign dialog's controller.
constexpr ActionID kDuplicateTrapStyleActionID = kCorvanePrefix + 0x0B;
constexpr ActionID kDeleteTrapStyleActionID = kCorvanePrefix + 0x0C;
constexpr ActionID kEditTrapStyleActionID = kCorvanePrefix + 0x0D;
constexpr ActionID kLoadTrapStylesActionID = kCorvanePrefix + 0x0E;
constexpr ActionID kSelectUnusedTrapStylesActionID = kCorvanePrefix + 0x0F;
constexpr ActionID kPanelRowSizeActionID = kCorvanePrefix + 0x10;
constexpr ActionID kAssignTrapStyleActionID = kCorvanePrefix + 0x11;

// View resources
constexpr int32 kTrapStylePanelRsrcID = 1000;
// View resources have plain numbers without the prefix, so a change of prefix leaves them as they
// are.
constexpr int32 kTrapStyleDialogRsrcID = 1400;
constexpr int32 kAssignTrapStyleDialogRsrcID = 1500;
constexpr int32 kDeleteTrapStyleDialogRsrcID = 1600;
