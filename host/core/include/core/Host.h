// The stand-in host: one object per running host, reached by GetExecutionContextSession() and
// the contract's free functions through Host::Current().
#pragma once

#include <kestrum/Session.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ObjectModel.h"

class IPlugIn;

namespace kestrum::host {

// A part of the host (documents and styles, the user interface, ...). Installed in order and
// shut down in reverse order before the object model goes.
class KESTRUM_API Subsystem {
 public:
  virtual ~Subsystem();
  virtual const char* Name() const = 0;
  // Registers the subsystem's implementations and boss classes.
  virtual void Install(class Host& host) = 0;
  // Releases what the subsystem holds while the rest of the host still stands.
  virtual void Shutdown() {}
};

// The record of host calls whose arguments tests must see. It holds the latest calls only (at
// least kKept of them), and none when nobody reads it: a long session must not grow with it.
struct JournalEntry {
  std::string call;
  nlohmann::json args;
};
class KESTRUM_API Journal {
 public:
  static constexpr std::size_t kKept = 10'000;

  void Record(std::string call, nlohmann::json args = nlohmann::json::object());
  const std::vector<JournalEntry>& Entries() const { return entries; }
  std::vector<JournalEntry> Find(const std::string& call) const;
  void Clear() { entries.clear(); }
  // Off by default: no front end reads the journal, and a long session would only grow with it.
  // A test that reads it turns it on.
  bool Recording() const { return recording; }
  void SetRecording(bool on) {
    recording = on;
    if (!on) Clear();
  }

  // A plug-in's failed check, recorded as the call "KsCheckFailed" and kept among the misses.
  void RecordMiss(nlohmann::json args);
  // Kept past Clear() and while not recording, so that nothing can hide a miss.
  const std::vector<JournalEntry>& Misses() const { return misses; }
  void ForgetMisses() { misses.clear(); }
  // The misses as a front end reports them at the end: "check failed: CONDITION (FILE:LINE)",
  // a line each; empty when there were none.
  std::string DescribeMisses() const;

 private:
  std::vector<JournalEntry> entries;
  bool recording = false;
  std::vector<JournalEntry> misses;
};

// Answers for modal questions, queued by a script or a test; the person at the terminal is
// asked when none is queued and a prompt is installed.
struct AlertRecord {
  std::string kind;  // "modal", "warning", "error"
  std::string text;  // as the user saw it
  std::vector<std::string> buttons;
  int16 answer = 0;
  int16 defaultButton = 0;  // 1-based, as the plug-in gave it; 0 for none
  int16 cancelButton = 0;   // the one Escape answers; 0 for none
};
// One filter of a file dialog: the family as the user reads it, and its extension.
struct FileFilter {
  std::string family;
  std::string extension;
};
class KESTRUM_API UserAnswers {
 public:
  std::deque<int16> alertButtons;
  std::deque<std::optional<std::string>> fileChoices;  // nullopt: cancel
  // Asks the person: gives the button number, or nullopt when nobody can answer.
  std::function<std::optional<int16>(const AlertRecord&)> askAlert;
  // The filters and the window title the plug-in asked for (empty when it gave none).
  std::function<std::optional<std::optional<std::string>>(const std::vector<FileFilter>&,
                                                          const std::string& title)>
      askFile;
  std::vector<AlertRecord> alerts;  // every alert of the session, in order
  // Set when a modal question found no answer: the caller's command failed.
  std::optional<std::string> unanswered;
};

struct ModifierKeys {
  bool alt = false;
  bool command = false;
  bool shift = false;
};

// A module the loader has loaded and registered.
struct LoadedPlugIn {
  PluginID id = 0;
  std::string path;        // absolute
  void* handle = nullptr;  // dlopen's
  ::IPlugIn* plugIn = nullptr;
  nlohmann::json resources;  // the module's resource file
};

class KESTRUM_API Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The running host, null when none.
  static Host* Current();

  void Install(std::unique_ptr<Subsystem> subsystem);
  template <class T>
  T* Find() const {
    for (const auto& s : subsystems)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  // Creates the session boss; call once every subsystem is installed.
  void Start();
  // Shuts the subsystems down in reverse order and destroys the session.
  void Stop();

  ObjectModel& Objects() { return objects; }
  Journal& GetJournal() { return journal; }
  UserAnswers& Answers() { return answers; }
  ModifierKeys& Keys() { return keys; }

  ISession* Session() const;

  // Global error state.
  ErrorCode GlobalError() const { return globalError; }
  void SetGlobalError(ErrorCode error) {
    globalError = error;
    if (error == kSuccess) errorDetail.clear();
    ++errorsSet;
  }
  // Counts the times the global error was set, so that the same error set again is news.
  uint64_t GlobalErrorsSet() const { return errorsSet; }
  // What the host itself knows of why the action that set the global error was refused (a
  // limit it reached, say), for the text the user is shown; empty when it knows nothing more.
  const std::string& ErrorDetail() const { return errorDetail; }
  void SetErrorDetail(std::string detail) { errorDetail = std::move(detail); }

  // The user interface's locale and the string tables by locale: key -> text.
  const std::string& Locale() const { return locale; }
  // Switches to a locale that has strings (or the pseudo-locale); refuses any other name and
  // returns why, empty when switched.
  std::string SetLocale(const std::string& name);
  void AddStrings(const std::string& localeName, const std::string& key, const std::string& text);
  // The text of key in the current locale (then in en_US); nullopt when no table has it. In
  // the pseudo-locale every text the en_US table has comes back pseudo-translated.
  std::optional<std::string> Translate(const std::string& key) const;
  std::vector<std::string> Locales() const;

  // Loads a module: its file checked, dlopen of its absolute path, GetPlugIn, its answer to
  // IsCompatibleWithHost, its resource file read from GetPlugInFile and the plug-in ID the
  // resources declare, then SetPlugInID and RegisterImplementations, the boss classes and
  // strings taken here and the rest handed to the plug-in hooks. On failure nothing of the
  // module stays, the plug-ins loaded before are untouched, and error names the file and what
  // was wrong.
  const LoadedPlugIn* LoadPlugIn(const std::string& path, std::string& error);
  const std::vector<std::unique_ptr<LoadedPlugIn>>& PlugIns() const { return plugIns; }
  // For every plug-in loaded from now on (views, panels, menus, flavor handlers): apply takes
  // its resources and returns why it refuses them (empty: taken); remove gives back what apply
  // took, also after a refusal.
  void OnPlugInLoaded(std::function<std::string(const LoadedPlugIn&)> apply,
                      std::function<void(PluginID)> remove);

  // Work the host does when an event has been handled, as in idle time (lazy notifications).
  void AddIdleTask(std::function<void()> task);
  void RunIdleTasks();

  // While lazy notifications are delivered, a widget's news can wait for the delivery's end and
  // is then told once: an observer that selects many rows again makes the others hear one
  // change, not one per row. Outside a delivery the news is told at once.
  void TellWhenDelivered(const void* widget, ClassID change, std::function<void()> tell);
  // Brackets a delivery; the outermost end tells what waited, in the order it first came.
  void BeginLazyDelivery();
  void EndLazyDelivery();

  // Utilities by IID (bosses of the host's subsystems, held by the host).
  void RegisterUtility(QdIID iid, ClassID bossClass);
  IQdUnknown* QueryUtility(QdIID iid);
  // Session preferences by IID, likewise.
  void RegisterPreference(QdIID iid, ClassID bossClass);
  IQdUnknown* QueryPreference(QdIID iid);

 private:
  IQdUnknown* QueryHeld(const std::map<QdIID, ClassID>& classes, std::map<QdIID, Boss*>& made,
                        QdIID iid);
  // Takes the boss classes and strings of a loaded module's resources; throws on a bad entry.
  void ApplyResources(LoadedPlugIn& loaded, std::vector<ClassID>& defined);
  // The module of a plug-in ID as messages name it: its file, or "the host" for 0.
  std::string ModuleName(PluginID plugIn) const;

 public:
  // The registry reports an implementation ID that is registered already while a module
  // registers its own: the load is then refused, naming both modules.
  void NoteTakenImplementation(ImplementationID id);

 private:
  ObjectModel objects;
  Journal journal;
  UserAnswers answers;
  ModifierKeys keys;
  std::vector<std::unique_ptr<Subsystem>> subsystems;
  Boss* session = nullptr;
  ErrorCode globalError = kSuccess;
  std::string errorDetail;
  uint64_t errorsSet = 0;
  std::string locale = "en_US";
  std::map<std::string, std::map<std::string, std::string>> strings;
  // Which module defined each string key: 0 for the host's own, whose texts a module may give
  // in its own words; a key another module defined is refused.
  std::map<std::string, PluginID> stringOwners;
  std::vector<ImplementationID> takenImplementations;  // while a module registers
  std::map<QdIID, ClassID> utilityClasses;
  std::map<QdIID, Boss*> utilities;
  std::vector<std::unique_ptr<LoadedPlugIn>> plugIns;
  struct PlugInHook {
    std::function<std::string(const LoadedPlugIn&)> apply;
    std::function<void(PluginID)> remove;
  };
  std::vector<PlugInHook> plugInHooks;
  std::vector<std::function<void()>> idleTasks;
  struct WaitingNews {
    const void* widget;
    ClassID change;
    std::function<void()> tell;
  };
  int deliveries = 0;
  std::vector<WaitingNews> waitingNews;
  std::map<QdIID, ClassID> preferenceClasses;
  std::map<QdIID, Boss*> preferences;
};

// A locale of no language: the en_US texts bracketed, accented and lengthened, so that a text
// shown untranslated, translated where it should not be, or clipped by its frame stands out.
inline constexpr const char* kPseudoLocale = "en_XA";
// "Default" -> "[!! Ðéƒåûļţ ··· !!]": ASCII letters accented, one "·" per three letters added.
KESTRUM_API std::string PseudoTranslation(std::string_view text);
// An ID as messages and the journal show it: "0x7E00".
std::string Hex(uint32 id);

// Host boss classes and implementations of the core.
constexpr ClassID kSessionBoss = 1;
constexpr ImplementationID kImplementationRegistryImpl = 1;
// The session's ISession is served by this implementation, which the document subsystem
// registers.
constexpr ImplementationID kSessionImpl = 2;
constexpr ClassID kLocalTextUtilsBoss = 2;           // ILocalTextUtils
constexpr ImplementationID kLocalTextUtilsImpl = 3;  // ILocalTextUtils
// ISubject on any boss that carries one (SubjectImpl), the UI's widgets among them. Numbered
// when the document model served it, and kept so.
constexpr ImplementationID kSubjectImpl = 100;

}  // namespace kestrum::host
