// Boss classes and implementations of the document model (IDs 100..499, plus the few a plug-in's
// resources may name, which HostBosses.h and Files.h fix; kSubjectImpl, 100, is the core's).
#pragma once

#include <kestrum/KestrumTypes.h>

namespace kestrum::host {

// Boss classes.
constexpr ClassID kApplicationBoss =
    100;  // IApplication, IDocumentList; the UI adds IDialogManager
constexpr ClassID kActiveContextBoss = 101;         // IActiveContext, ISubject
constexpr ClassID kApplicationWorkspaceBoss = 102;  // IWorkspace, ISubject, ITrapStyleTable
constexpr ClassID kDocumentBoss = 103;              // IDocument, IPageList
constexpr ClassID kDocumentWorkspaceBoss = 104;     // IDocumentWorkspace, ISubject, ITrapStyleTable
constexpr ClassID kPageBoss = 105;                  // IPageTrapStyle
constexpr ClassID kTrapStyleBoss = 106;             // ITrapStyleData, ITrapStyleNameLock
constexpr ClassID kTrapStyleUtilsBoss = 107;        // ITrapStyleUtils
constexpr ClassID kActiveDocumentUtilsBoss = 108;   // IActiveDocumentUtils
constexpr ClassID kDocumentFileUtilsBoss = 109;     // IDocumentFileUtils
constexpr ClassID kPageNumberingPrefsBoss = 110;    // IPageNumberingPrefs
constexpr ClassID kSubjectBoss = 111;               // ISubject alone (tests, the shell)
// kOpenFileDialogBoss (3611) is the contract's.

// Implementations.
constexpr ImplementationID kApplicationImpl = 101;
constexpr ImplementationID kDocumentListImpl = 102;
constexpr ImplementationID kActiveContextImpl = 103;
constexpr ImplementationID kWorkspaceImpl = 104;
constexpr ImplementationID kDocumentWorkspaceImpl = 105;
constexpr ImplementationID kTrapStyleTableImpl = 106;
constexpr ImplementationID kDocumentImpl = 107;
constexpr ImplementationID kPageListImpl = 108;
constexpr ImplementationID kPageTrapStyleImpl = 109;
constexpr ImplementationID kTrapStyleDataImpl = 110;
constexpr ImplementationID kTrapStyleNameLockImpl = 111;
constexpr ImplementationID kTrapStyleUtilsImpl = 112;
constexpr ImplementationID kActiveDocumentUtilsImpl = 113;
constexpr ImplementationID kDocumentFileUtilsImpl = 114;
constexpr ImplementationID kPageNumberingPrefsImpl = 115;
constexpr ImplementationID kOpenFileDialogImpl = 116;
// kTrapStyleDialogModeImpl (600), kScratchTrapStyleDataImpl (601) and kUIDListHolderImpl (602)
// are registered by the model subsystem too.

}  // namespace kestrum::host
