/*
 * Sets up the model of a host and passes the host's later calls on to it. Install creates the
 * Model, ties implementation IDs to C++ classes, builds the boss classes from those IDs, makes
 * some of them known as utilities and preferences, and adds the texts in English and German. It
 * ends with an idle task that delivers lazy notifications. The calls after that go to the Model if
 * there is one.
 */
#include "model/ModelSubsystem.h"

#include <kestrum/HostBosses.h>

#include "model/DocumentFile.h"
#include "model/Documents.h"
#include "model/Model.h"
#include "model/ModelIDs.h"
#include "model/OpenFileDialog.h"
#include "model/TrapStyleTable.h"

namespace kestrum::host {

ModelSubsystem::ModelSubsystem() = default;
// Defined here, where Model.h is included, because deleting a Model through std::unique_ptr needs
// the complete type.
ModelSubsystem::~ModelSubsystem() = default;

void ModelSubsystem::Install(Host& host) {
  // Made first, since the idle task at the end of Install captures its address.
  model = std::make_unique<Model>(host);
  ObjectModel& objects = host.Objects();

  // Ties each implementation ID to the class behind it. The boss definitions below name only these
  // IDs, so an interface is served by whatever class is registered here for its ID.
  objects.RegisterHostImplementation<SessionImpl>(kSessionImpl);
  objects.RegisterHostImplementation<ApplicationImpl>(kApplicationImpl);
  objects.RegisterHostImplementation<DocumentListImpl>(kDocumentListImpl);
  objects.RegisterHostImplementation<ActiveContextImpl>(kActiveContextImpl);
  objects.RegisterHostImplementation<WorkspaceImpl>(kWorkspaceImpl);
  objects.RegisterHostImplementation<DocumentWorkspaceImpl>(kDocumentWorkspaceImpl);
  objects.RegisterHostImplementation<TrapStyleTable>(kTrapStyleTableImpl);
  objects.RegisterHostImplementation<DocumentImpl>(kDocumentImpl);
  objects.RegisterHostImplementation<PageListImpl>(kPageListImpl);
  objects.RegisterHostImplementation<PageTrapStyleImpl>(kPageTrapStyleImpl);
  objects.RegisterHostImplementation<StoredTrapStyleData>(kTrapStyleDataImpl);
  objects.RegisterHostImplementation<TrapStyleNameLock>(kTrapStyleNameLockImpl);
  objects.RegisterHostImplementation<TrapStyleUtils>(kTrapStyleUtilsImpl);
  objects.RegisterHostImplementation<ActiveDocumentUtilsImpl>(kActiveDocumentUtilsImpl);
  objects.RegisterHostImplementation<DocumentFileUtilsImpl>(kDocumentFileUtilsImpl);
  objects.RegisterHostImplementation<PageNumberingPrefsImpl>(kPageNumberingPrefsImpl);
  objects.RegisterHostImplementation<OpenFileDialogImpl>(kOpenFileDialogImpl);
  objects.RegisterHostImplementation<TrapStyleDialogMode>(kTrapStyleDialogModeImpl);
  objects.RegisterHostImplementation<ScratchTrapStyleData>(kScratchTrapStyleDataImpl);
  objects.RegisterHostImplementation<UIDListHolder>(kUIDListHolderImpl);

  // Keeps the definitions below to what differs: the class ID, its name as text, and pairs of
  // interface and implementation. The text is written out by hand and must be kept in step with
  // the ID.
  auto define = [&](ClassID id, const char* name, std::vector<BossInterface> interfaces) {
    objects.DefineBossClass({id, 0, name, std::move(interfaces)});
  };
  define(kApplicationBoss, "kApplicationBoss",
         {{IApplication::kDefaultIID, kApplicationImpl},
          {IDocumentList::kDefaultIID, kDocumentListImpl}});
  define(
      kActiveContextBoss, "kActiveContextBoss",
      {{IActiveContext::kDefaultIID, kActiveContextImpl}, {ISubject::kDefaultIID, kSubjectImpl}});
  // This boss and the document workspace below carry ITrapStyleTable with the same implementation.
  // That lets model::StyleTable ask either kind of workspace for its table in the same way.
  define(kApplicationWorkspaceBoss, "kApplicationWorkspaceBoss",
         {{IWorkspace::kDefaultIID, kWorkspaceImpl},
          {ISubject::kDefaultIID, kSubjectImpl},
          {ITrapStyleTable::kDefaultIID, kTrapStyleTableImpl}});
  define(kDocumentWorkspaceBoss, "kDocumentWorkspaceBoss",
         {{IDocumentWorkspace::kDefaultIID, kDocumentWorkspaceImpl},
          {ISubject::kDefaultIID, kSubjectImpl},
          {ITrapStyleTable::kDefaultIID, kTrapStyleTableImpl}});
  define(kDocumentBoss, "kDocumentBoss",
         {{IDocument::kDefaultIID, kDocumentImpl}, {IPageList::kDefaultIID, kPageListImpl}});
  define(kPageBoss, "kPageBoss", {{IPageTrapStyle::kDefaultIID, kPageTrapStyleImpl}});
  // The name lock sits beside the data on the style's own boss, so code holding a style can ask
  // for both from the same object.
  define(kTrapStyleBoss, "kTrapStyleBoss",
         {{ITrapStyleData::kDefaultIID, kTrapStyleDataImpl},
          {ITrapStyleNameLock::kDefaultIID, kTrapStyleNameLockImpl}});
  define(kTrapStyleUtilsBoss, "kTrapStyleUtilsBoss",
         {{ITrapStyleUtils::kDefaultIID, kTrapStyleUtilsImpl}});
  define(kActiveDocumentUtilsBoss, "kActiveDocumentUtilsBoss",
         {{IActiveDocumentUtils::kDefaultIID, kActiveDocumentUtilsImpl}});
  define(kDocumentFileUtilsBoss, "kDocumentFileUtilsBoss",
         {{IDocumentFileUtils::kDefaultIID, kDocumentFileUtilsImpl}});
  define(kPageNumberingPrefsBoss, "kPageNumberingPrefsBoss",
         {{IPageNumberingPrefs::kDefaultIID, kPageNumberingPrefsImpl}});
  define(kSubjectBoss, "kSubjectBoss", {{ISubject::kDefaultIID, kSubjectImpl}});
  define(kOpenFileDialogBoss, "kOpenFileDialogBoss",
         {{IOpenFileDialog::kDefaultIID, kOpenFileDialogImpl}});

  // A utility is asked for by interface, without naming a boss: model::OpenDocumentFile queries
  // IDocumentFileUtils this way. Without its line here an interface has a boss but is not known as
  // a utility.
  host.RegisterUtility(ITrapStyleUtils::kDefaultIID, kTrapStyleUtilsBoss);
  host.RegisterUtility(IActiveDocumentUtils::kDefaultIID, kActiveDocumentUtilsBoss);
  host.RegisterUtility(IDocumentFileUtils::kDefaultIID, kDocumentFileUtilsBoss);
  host.RegisterPreference(IPageNumberingPrefs::kDefaultIID, kPageNumberingPrefsBoss);

  // The fixed styles' names are keys; English shows them as they are stored.
  host.AddStrings("en_US", kNoTrapStyleName, kNoTrapStyleName);
  host.AddStrings("en_US", kDefaultTrapStyleName, kDefaultTrapStyleName);
  host.AddStrings("de_DE", kNoTrapStyleName, "[Ohne Überfüllung]");
  host.AddStrings("de_DE", kDefaultTrapStyleName, "[Standard]");
  // Why the host refused what a plug-in asked, as the user is told when the action ends.
  const struct {
    // ^1 marks where a value goes, and both languages of an entry need the same marks, or a value
    // would be lost in one of them.
    const char* key;
    const char* en;
    const char* de;
  } refusals[] = {
      {"kErrorStyleLimit", "The style table is full: it holds at most ^1 trap styles.",
       "Die Stiltabelle ist voll: Sie fasst höchstens ^1 Überfüllungsstile."},
      {"kErrorNameNotUtf8", "The trap style's name is not valid text (UTF-8) and was not taken.",
       "Der Name des Überfüllungsstils ist kein gültiger Text (UTF-8) und wurde nicht "
       "übernommen."},
  };
  // One row feeds both languages, so a key added to the table cannot end up in only one of them.
  for (const auto& refusal : refusals) {
    host.AddStrings("en_US", refusal.key, refusal.en);
    host.AddStrings("de_DE", refusal.key, refusal.de);
  }
  // The names the host makes: ^1 a new style's or document's number, or the name copied (^2 the
  // copy's number).
  const struct {
    // The order of the marks may differ between languages, as they are numbered. For
    // kTrapStyleCopyNumbered, the name "Thin" and the number 2 give "Thin copy 2" in English and
    // "Thin Kopie 2" in German.
    const char* key;
    const char* en;
    const char* de;
  } names[] = {
      {"kNewTrapStyleName", "Trap Style ^1", "Überfüllungsstil ^1"},
      {"kTrapStyleCopyName", "^1 copy", "^1 Kopie"},
      {"kTrapStyleCopyNumbered", "^1 copy ^2", "^1 Kopie ^2"},
      {"kUntitledDocumentName", "Untitled-^1", "Unbenannt-^1"},
      // A file another program changed (^1 its path), or one that now leads elsewhere (^2).
      {"kFileChangedElsewhereQuestion",
       "^1 was changed by another program since it was opened or last saved",
       "^1 wurde seit dem Öffnen oder letzten Speichern von einem anderen Programm geändert"},
      {"kFileChangedElsewhere", "^1 was changed by another program",
       "^1 wurde von einem anderen Programm geändert"},
      {"kFileLeadsElsewhereQuestion",
       "^1 now leads to ^2, not to the file that was opened or last saved",
       "^1 führt jetzt zu ^2, nicht zu der Datei, die geöffnet oder zuletzt gespeichert wurde"},
      {"kFileLeadsElsewhere", "^1 now leads to ^2", "^1 führt jetzt zu ^2"},
  };
  for (const auto& name : names) {
    host.AddStrings("en_US", name.key, name.en);
    host.AddStrings("de_DE", name.key, name.de);
  }
  AddFileTexts(host);

  // The task captures a plain pointer and does not keep the Model alive, so it must not run once
  // this subsystem has destroyed its Model.
  Model* m = model.get();
  host.AddIdleTask([m] { m->DeliverLazy(); });
}

void ModelSubsystem::Shutdown() {
  // Shuts the Model down but does not destroy it, so RecordLazy and ForgetSubject still reach it
  // if they are called afterwards.
  if (model) model->Shutdown();
}

void ModelSubsystem::RecordLazy(ISubject* subject, ClassID change, QdIID protocol,
                                const ListLazyNotificationData& data) {
  // Before Install there is no Model, and the change is dropped without an error.
  if (model) model->RecordLazy(subject, change, protocol, data);
}

void ModelSubsystem::ForgetSubject(ISubject* subject) {
  if (model) model->ForgetSubject(subject);
}

// Goes from the object to its database and from there to the document. An object without a
// database and one whose database has no document both count as the application's.
std::string ModelSubsystem::OwnerName(const IQdUnknown* subject) const {
  Database* db = Database::Of(subject);
  DocumentModel* document = db ? db->Document() : nullptr;
  return document ? document->Name() : "application";
}

}  // namespace kestrum::host
