// New, duplicate and edit; delete; load.
#include "TrapStylePanelOperations.h"

#include <kestrum/Alerts.h>
#include <kestrum/Commands.h>
#include <kestrum/Dialogs.h>
#include <kestrum/Files.h>
#include <kestrum/HostIDs.h>
#include <kestrum/SessionData.h>

#include <memory>

#include "CorvaneID.h"
#include "TrapStylePanelUtils.h"

namespace TrapStylePanelUtils {

namespace {

// What the user reads for one dialog mode: title heads the window, sequence names the undo step.
struct ModeNames {
  TrapStyleDialogMode mode;
  const char* title;
  const char* sequence;
};
// Rows are found by their mode, not their position, so their order is free. A mode added to the
// enum needs a row here, or it gets an empty title and no step name.
constexpr ModeNames kModeNames[] = {
    {TrapStyleDialogMode::kNew, "New Trap Style", "New Style"},
    {TrapStyleDialogMode::kEdit, "Modify Trap Style Options", "Edit Style"},
    {TrapStyleDialogMode::kDuplicate, "Duplicate Trap Style", "Duplicate Style"},
};

// The result points into the constant table above, so callers may keep it and must not free it.
const ModeNames* NamesOf(TrapStyleDialogMode mode) {
  for (const ModeNames& names : kModeNames)
    if (names.mode == mode) return &names;
  return nullptr;
}

}  // namespace

const char* TrapStyleDialogTitle(TrapStyleDialogMode mode) {
  const ModeNames* names = NamesOf(mode);
  // Falls back to an empty string, not null, because OpenTrapStyleDialog hands the result to
  // SetCString unchecked.
  return names ? names->title : "";
}

const char* TrapStyleSequenceName(TrapStyleDialogMode mode) {
  const ModeNames* names = NamesOf(mode);
  return names ? names->sequence : nullptr;
}

// Creates the dialog, gives its panel the mode and its window the matching title, then opens it. A
// missing mode interface or window skips only that step, and the dialog still opens.
void OpenTrapStyleDialog(TrapStyleDialogMode mode) {
  IDialog* dialog = CreatePlugInDialog(kTrapStyleDialogRsrcID);
  if (!dialog) return;

  if (IControlView* top = dialog->GetDialogPanel()) {
    // Set before the dialog opens, so that its initialisation already sees the mode.
    if (auto dialogMode = Query<ITrapStyleDialogMode>(top))
      dialogMode->SetMode(static_cast<int32>(mode));
    if (auto parent = Query<IWidgetParent>(top)) {
      auto window = QdRef<IWindow>::AdoptUnknown(parent->QueryParentFor(IWindow::kDefaultIID));
      if (window) {
        QdString title;
        title.SetCString(TrapStyleDialogTitle(mode));
        window->SetTitle(title);
      }
    }
  }

  auto panel = QueryTrapStylePanel();
  // Without the panel the owner is null and the dialog opens unowned.
  auto owner = Query<IControlView>(panel);
  dialog->Open(owner.get(), kTrue);
}

// Takes one of two ways after the question: styles in use on the front document's pages go to the
// replacement dialog, and the others are deleted here at once. One used style is enough to send
// the whole selection to the dialog.
void DeleteSelectedStyles(bool16 askConfirmation) {
  if (askConfirmation) {
    int16 answer = CAlert::ModalAlert(QdString("Preset Deletion."), QdString("Yes"), QdString("No"),
                                      kNullString, 1, 2);
    // The answer is the number of the button, and Yes is the first.
    if (answer != 1) return;
  }

  auto panel = QueryTrapStylePanel();
  if (!panel) return;
  std::vector<QdString> names;
  GetPanelStyleNames(panel.get(), names, kTrue);
  if (names.empty()) return;

  auto documentUtils = UtilsBoss::Query<IActiveDocumentUtils>();
  auto styleUtils = UtilsBoss::Query<ITrapStyleUtils>();
  KS_CHECK_OR_RETURN(documentUtils && styleUtils);
  IDocument* document = documentUtils->GetFrontDocument();
  UIDList usage;
  // With no document open usage stays empty, so the styles are deleted directly from the active
  // table.
  if (document) usage = styleUtils->GetStyleUsage(document, &names);

  if (document && !usage.IsEmpty()) {
    // Pages still use some of the styles: the replacement dialog deletes on OK.
    IDialog* dialog = CreatePlugInDialog(kDeleteTrapStyleDialogRsrcID);
    if (!dialog) return;
    IControlView* top = dialog->GetDialogPanel();
    // The holder gets a heap copy, since usage itself ends with this function.
    if (auto holder = Query<IUIDListHolder>(top)) holder->SetList(new UIDList(usage));
    if (auto window = Query<IWindow>(top)) {
      QdString title;
      title.SetCString(names.size() >= 2 ? "Delete Trap Styles" : "Delete Trap Style");
      window->SetTitle(title);
    }
    auto owner = Query<IControlView>(panel);
    dialog->Open(owner.get(), kTrue);
    // Leaves here so that the direct deletion below cannot run as well, whatever the user chose in
    // the dialog.
    return;
  }

  auto table = Adopt(QueryActiveTrapStyleTable());
  if (!table) return;
  std::vector<int32> indices;
  indices.reserve(names.size());
  // Every name is resolved before the single delete call, so no index is looked up in a table that
  // has already lost styles.
  for (const QdString& name : names) indices.push_back(table->FindStyleByName(name));
  styleUtils->DeleteStyles(table.get(), &indices, kFalse, nullptr, nullptr);
}

int32 GetSessionInt32(int32 key, const int32* defaultValue) {
  const int32 fallback = defaultValue ? *defaultValue : 0;
  KestrumSessionDataManager* store = KestrumSessionDataManager::GetInstance();
  if (!store) return fallback;
  // Starts as an int8 on purpose: boost::get<int32> accepts only an exact int32, so a value left
  // unfilled ends in the fallback and is not read as a stored 0.
  KestrumSessionDataValue value = int8(0);
  if (!store->GetValue(static_cast<KestrumSessionDataStoreKeyType>(key), value)) return fallback;
  try {
    return boost::get<int32>(value);
  } catch (...) {
    // Another kind of value under the key (boost::bad_get) counts as none.
    return fallback;
  }
}

namespace {

// Closes a document that loading opened itself, on every way out once it is open.
class OpenedDocumentCloser {
 public:
  OpenedDocumentCloser(IDocumentFileUtils* utils, UIDRef opened)
      : fileUtils(utils), document(opened) {}
  // Not copyable, because a second closer would close the same document again.
  OpenedDocumentCloser(const OpenedDocumentCloser&) = delete;
  OpenedDocumentCloser& operator=(const OpenedDocumentCloser&) = delete;
  ~OpenedDocumentCloser() {
    // A reference without a database means there is no opened document to close.
    if (fileUtils && document.GetDataBase()) fileUtils->CloseDocument(document, 2);
  }

 private:
  IDocumentFileUtils* fileUtils;
  UIDRef document;
};

// Copies the styles of the source workspace's table into the active one, as one named step.
void CopyStylesFrom(IDocument* document) {
  UIDRef workspaceRef = document->GetWorkspaceRef();
  auto workspace = Instantiate<IDocumentWorkspace>(workspaceRef);
  auto source = Query<ITrapStyleTable>(workspace);
  auto target = Adopt(QueryActiveTrapStyleTable());
  // Without both tables there is nothing to copy, and no empty step is left in the history.
  if (!source || !target) return;

  ICommandSequence* sequence = CmdUtils::BeginCommandSequence();
  if (sequence) sequence->SetName(QdString("Load Trap Style"));
  const int32 count = source->GetStyleCount();
  auto rangeBar =
      std::make_unique<RangeProgressBar>(QdString(""), 0, count, 0, 1, nullptr, 0, nullptr);
  ErrorCode error = target->LoadStylesFrom(GetUIDRef(source.get()), rangeBar.get());
  // Takes the progress bar down before the error is recorded and the step is ended.
  rangeBar.reset();
  // The function returns nothing, so a failed load is passed on through the global error code.
  if (error != kSuccess) ErrorUtils::QdSetGlobalErrorCode(error, nullptr, nullptr, nullptr);
  // Reached after a failed load too: nothing returns between beginning and ending the sequence.
  CmdUtils::EndCommandSequence(sequence);
}

}  // namespace

// Asks for a file, finds its document among the open ones or opens it, and copies its styles into
// the active table. A document that was already open is left open; only one opened here is closed
// again.
void LoadTrapStyles() {
  auto fileDialog = QdRef<IOpenFileDialog>::AdoptUnknown(
      CreateObject(GetObjectModelInstance(), kOpenFileDialogBoss, IOpenFileDialog::kDefaultIID));
  if (!fileDialog) return;
  SysFileList files;
  QdString family("StyleFileFamily");
  family.Translate();

  std::vector<QdString> extensions;
  FileTypeRegistry::GetAllFileExtension(kDocumentFileTypeID, extensions, kTrue);
  FileTypeRegistry::GetAllFileExtension(kTemplateFileTypeID, extensions, kFalse);
  // Document and template extensions all go under the same translated family name.
  for (const QdString& extension : extensions) fileDialog->AddFilter(family, extension);

  QdString title("kLoadTrapStylesTitle");
  title.Translate();
  if (!fileDialog->DoDialog(nullptr, &files, kFalse, &title, nullptr)) {
    const int32 noWatch = 0;
    // A cancelled dialog leaves a result in the session store only if a nonzero int32 is held
    // under the watch key; a missing key or another kind of value reads as 0 and nothing is
    // written.
    if (GetSessionInt32(kSessionDataStyleLoadWatchKey, &noWatch) != 0) {
      if (KestrumSessionDataManager* store = KestrumSessionDataManager::GetInstance())
        store->Insert(kSessionDataStyleLoadResultKey, KestrumSessionDataValue(int32(1019)));
    }
    return;
  }

  TaskProgressBar progress(QdString("kLoadingStyles"), 2, 1, 1, nullptr, 0);
  progress.DoTask(QdString(""), 1);

  const SysFile* chosen = files.GetNthFile(0);
  if (!chosen) return;
  WFileUtility fileUtility(*chosen);
  KsFile file(fileUtility.GetSysFile());

  ISession* session = GetExecutionContextSession();
  KS_CHECK_OR_RETURN(session);
  auto application = Adopt(session->QueryApplication());
  KS_CHECK_OR_RETURN(application);
  auto documentList = Adopt(application->QueryDocumentList());
  KS_CHECK_OR_RETURN(documentList);

  // Declared before the closer, which keeps only a raw pointer to it: locals are destroyed in
  // reverse order, so this is still alive when the closer runs.
  auto fileUtils = UtilsBoss::Query<IDocumentFileUtils>();
  IDocument* document = documentList->FindDocument(file);
  // Declared in this order so that the document is released before it is closed.
  std::unique_ptr<OpenedDocumentCloser> closer;
  QdRef<IDocument> opened;
  if (!document) {
    // Needed only for opening, so its absence does not stop a load from a document that is already
    // open.
    if (!fileUtils) return;
    UIDRef openedRef;
    if (fileUtils->OpenDocument(openedRef, file, 1, kTrue, 0, kFalse, kFalse) != kSuccess) return;
    // From here on the document is ours to close, whatever happens next.
    closer = std::make_unique<OpenedDocumentCloser>(fileUtils.get(), openedRef);
    if (openedRef.GetDataBase())
      opened = Instantiate<IDocument>(openedRef.GetDataBase(), openedRef.GetUID());
    document = opened.get();
  }
  // Still null if the opened reference had no database or gave no document; then nothing is
  // copied.
  if (document) {
    progress.DoTask(QdString(""), 1);
    CopyStylesFrom(document);
  }
}

}  // namespace TrapStylePanelUtils
