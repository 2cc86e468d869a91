/*
 * Runs the host that plug-ins are loaded into and keeps what they share: utilities, preferences,
 * strings, the journal and the session. Subsystems are installed first, Start then makes the
 * session, and plug-ins are loaded after that. LoadPlugIn opens a module, checks it, lets it
 * register its classes and applies its resources; a refusal after opening undoes the steps already
 * taken. Stop takes things down so that objects are gone before the module code they may run is
 * unmapped.
 */
#include "core/Host.h"

#include <dlfcn.h>
#include <kestrum/PlugIn.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "ResourceCheck.h"
#include "core/LocalTexts.h"
#include "core/ResourceReader.h"
#include "core/SubjectImpl.h"

namespace kestrum::host {

namespace {

// Set by the constructor and cleared by the destructor. The contract's free functions reach the
// host through this pointer, so a second Host takes over from the first.
Host* current = nullptr;

// The session's IImplementationRegistry: what plug-ins register their classes with.
class ImplementationRegistry : public CQdUnknown<IImplementationRegistry> {
 public:
  using CQdUnknown::CQdUnknown;
  ErrorCode RegisterImplementation(PluginID plugIn, ImplementationID id,
                                   ImplementationCreateProc create,
                                   ImplementationDestroyProc destroy, ImplementationSizeProc size,
                                   ImplementationReadWriteProc readWrite,
                                   ImplementationReservedProc fifth,
                                   ImplementationReservedProc sixth) override {
    Host* host = Host::Current();
    if (!host) return kFailure;
    // Journalled before the attempt, so a refused registration shows up as well.
    host->GetJournal().Record("IImplementationRegistry::RegisterImplementation",
                              {{"plugIn", plugIn},
                               {"id", id},
                               {"create", create != nullptr},
                               {"destroy", destroy != nullptr},
                               {"size", size ? size() : 0},
                               {"readWrite", readWrite != nullptr},
                               {"fifth", fifth != nullptr},
                               {"sixth", sixth != nullptr}});
    ErrorCode code = host->Objects().RegisterImplementation(
        {plugIn, id, create, destroy, size, readWrite, fifth, sixth});
    // A plug-in may ignore the returned code, so the clash is also noted here, and LoadPlugIn
    // refuses the module because of it.
    if (code == kNameInUseError) host->NoteTakenImplementation(id);
    return code;
  }
};

// Takes a JSON number or a string in C notation: "0x20B01" gives 133889, and a leading 0 means
// octal. The whole string must be used up, so "12x" throws, as does a value beyond 32 bits.
// Callers catch std::exception and turn it into a refusal.
uint32 ParseID(const nlohmann::json& value) {
  if (value.is_number_unsigned() || value.is_number_integer()) return value.get<uint32>();
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    std::size_t used = 0;
    unsigned long parsed = std::stoul(text, &used, 0);
    if (used != text.size() || parsed > UINT32_MAX) throw std::invalid_argument(text);
    return static_cast<uint32>(parsed);
  }
  throw std::invalid_argument(value.dump());
}

// Why a module built against the contract version its resources record cannot load in this
// host; empty when it can.
std::string ContractMismatch(const nlohmann::json& resources) {
  // The major versions must be equal, and the module's minor must not exceed the host's. A host at
  // 3.2 takes a module built for 3.1, refuses 4.0, and refuses 3.4 as needing what "3.3 to 3.4"
  // added.
  const KestrumContractVersion host = HostContractVersion();
  const std::string ours =
      std::to_string(host.majorVersion) + "." + std::to_string(host.minorVersion);
  const nlohmann::json* recorded =
      resources.is_object() && resources.contains("contract") ? &resources.at("contract") : nullptr;
  if (!recorded)
    return "records no contract version: build it with kestrum_add_plugin, whose resource merger "
           "records the version of the SDK it was built against";
  int major = -1, minor = -1;
  // Catches trailing text: "1.2" converts two fields and passes, while "1.2b" converts three and
  // "1" just one, and both are refused. A sign is accepted by %d, hence the separate test for
  // negative numbers.
  char end = 0;
  if (!recorded->is_string() ||
      std::sscanf(recorded->get_ref<const std::string&>().c_str(), "%d.%d%c", &major, &minor,
                  &end) != 2 ||
      major < 0 || minor < 0)
    return "contract: not a version MAJOR.MINOR: " + recorded->dump().substr(0, 40);
  const std::string theirs = std::to_string(major) + "." + std::to_string(minor);
  if (major != host.majorVersion)
    return "built against contract " + theirs + "; this host implements contract " + ours +
           ": rebuild the plug-in against this host's SDK";
  if (minor > host.minorVersion)
    return "built against contract " + theirs + "; this host implements contract " + ours +
           " and lacks what " + std::to_string(major) + "." +
           std::to_string(host.minorVersion + 1) +
           (minor > host.minorVersion + 1 ? " to " + theirs : std::string()) +
           " added: run it in a newer host, or build it against this host's SDK";
  return {};
}

}  // namespace

std::string Hex(uint32 id) {
  // Room enough: the prefix, eight digits and the terminator take 11 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", id);
  return text;
}

Subsystem::~Subsystem() = default;

void Journal::Record(std::string call, nlohmann::json args) {
  if (!recording) return;
  // The oldest half goes at once, so that each call costs the same on average.
  if (entries.size() >= 2 * kKept)
    entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(kKept));
  // If kKept were 100, a call that found 200 entries would drop the oldest 100 and leave 101 with
  // its own. At least the latest kKept calls are thus at hand once that many were recorded.
  entries.push_back({std::move(call), std::move(args)});
}

// Misses have a list of their own, which is neither trimmed nor switched off with recording. The
// arguments are copied into it first, because the second use moves them away.
void Journal::RecordMiss(nlohmann::json args) {
  misses.push_back({"KsCheckFailed", args});
  Record("KsCheckFailed", std::move(args));
}

// Gives one line for each miss, such as "check failed: session (Panel.cpp:12)", and an empty text
// when no check failed.
std::string Journal::DescribeMisses() const {
  std::string text;
  for (const JournalEntry& miss : misses)
    text += "check failed: " + miss.args.value("condition", "") + " (" +
            miss.args.value("file", "") + ":" + std::to_string(miss.args.value("line", 0)) + ")\n";
  return text;
}

// Returns copies in call order, so the result stays valid when Record later trims the journal.
// Calls already trimmed are not found.
std::vector<JournalEntry> Journal::Find(const std::string& call) const {
  std::vector<JournalEntry> found;
  for (const JournalEntry& entry : entries)
    if (entry.call == call) found.push_back(entry);
  return found;
}

Host::Host() {
  // Set first, so that code run by the steps below can already find this host.
  current = this;
  // The session boss names kSessionImpl, which is not among the two implementations registered
  // below; it has to be registered by the time Start creates the boss.
  objects.DefineBossClass({kSessionBoss,
                           0,
                           "kSessionBoss",
                           {{IImplementationRegistry::kDefaultIID, kImplementationRegistryImpl},
                            {ISession::kDefaultIID, kSessionImpl}}});
  objects.RegisterHostImplementation<ImplementationRegistry>(kImplementationRegistryImpl);
  objects.RegisterHostImplementation<SubjectImpl>(kSubjectImpl);
  InstallLocalTextUtils(*this);
}

Host::~Host() {
  // Runs while this host is still current, because plug-ins and objects being taken down may call
  // the contract's functions.
  Stop();
  // Leaves the pointer alone if a newer host has taken it over.
  if (current == this) current = nullptr;
}

Host* Host::Current() { return current; }

void Host::Install(std::unique_ptr<Subsystem> subsystem) {
  // The subsystem registers with the host before it is stored, so one that throws here is not
  // kept. The order of installing matters later, as Stop shuts subsystems down in reverse.
  subsystem->Install(*this);
  subsystems.push_back(std::move(subsystem));
}

void Host::Start() {
  // A second call changes nothing. If creating the session failed, the pointer is still null and
  // Start may be tried again.
  if (session) return;
  session = objects.CreateBoss(kSessionBoss);
  if (session) {
    // The host's own reference: the session is handed out without AddRef.
    session->AddOwnerRef();
    // Drops the creation reference after the owner reference is taken; the other way round, the
    // boss would have no reference in between.
    session->Release();
  }
}

ISession* Host::Session() const { return session ? session->Get<ISession>() : nullptr; }

// A second call, such as the destructor's after an explicit Stop, finds the lists empty and the
// session null.
void Host::Stop() {
  for (auto& [iid, boss] : utilities) boss->ReleaseOwnerRef();
  utilities.clear();
  for (auto& [iid, boss] : preferences) boss->ReleaseOwnerRef();
  preferences.clear();
  // The last subsystem installed is shut down first, while the session and the plug-ins are still
  // there for it to use.
  for (auto it = subsystems.rbegin(); it != subsystems.rend(); ++it) (*it)->Shutdown();
  if (session) {
    // Cleared before the release, so that code run by the session's destruction gets null from
    // Session() instead of an object half gone.
    Boss* s = std::exchange(session, nullptr);
    s->ReleaseOwnerRef();
  }
  // Dropped before the subsystems and modules, since a task may hold on to parts of either.
  idleTasks.clear();
  std::vector<void*> unloadable;
  for (auto it = plugIns.rbegin(); it != plugIns.rend(); ++it) {
    LoadedPlugIn& loaded = **it;
    if (loaded.plugIn) {
      // Both calls run the module's code, so they come while it is still mapped. The answer is
      // kept and acted on at the end.
      bool canUnload = loaded.plugIn->CanUnload();
      journal.Record("IPlugIn::CanUnload", {{"id", loaded.id}, {"answer", canUnload}});
      loaded.plugIn->HostWillUnload();
      journal.Record("IPlugIn::HostWillUnload", {{"id", loaded.id}});
      // A module that cannot be unloaded stays mapped until the process ends.
      if (canUnload && loaded.handle) unloadable.push_back(loaded.handle);
    }
    // Takes the module's procedures out of the registry before its code can be unmapped.
    objects.UnregisterPlugIn(loaded.id);
  }
  // Subsystems go after the plug-ins' objects, which may be parts of their bosses.
  subsystems.clear();
  // Comes after the subsystems are destroyed, because destroying their bosses can run destructors
  // that live in these modules.
  for (void* handle : unloadable) dlclose(handle);
  plugIns.clear();
}

void Host::AddStrings(const std::string& localeName, const std::string& key,
                      const std::string& text) {
  strings[localeName][key] = text;
  // Owner 0 stands for the host. An existing owner is kept, while the text itself is replaced.
  stringOwners.try_emplace(key, PluginID{0});
}

// A module still being loaded is not in the list yet, so it is named by its ID, as in "plug-in
// 0x20B01".
std::string Host::ModuleName(PluginID plugIn) const {
  for (const auto& loaded : plugIns)
    if (loaded->id == plugIn) return loaded->path;
  return plugIn == 0 ? "the host" : "plug-in " + Hex(plugIn);
}

// Collects the clashes of one load; LoadPlugIn empties the list before each module it opens.
void Host::NoteTakenImplementation(ImplementationID id) { takenImplementations.push_back(id); }

std::optional<std::string> Host::Translate(const std::string& key) const {
  if (locale == kPseudoLocale) {
    auto table = strings.find("en_US");
    if (table == strings.end()) return std::nullopt;
    auto it = table->second.find(key);
    // Whatever goes through translation is marked, a text no table holds too: a user's name or
    // a summary passed as translatable shows up bracketed instead of slipping through as typed.
    return PseudoTranslation(it == table->second.end() ? key : it->second);
  }
  // Tries the current locale, then English, key by key, so a partly translated locale shows
  // English for its gaps. When neither has the key, nullopt leaves the caller with the key itself.
  for (const std::string& name : {locale, std::string("en_US")}) {
    auto table = strings.find(name);
    if (table == strings.end()) continue;
    auto it = table->second.find(key);
    if (it != table->second.end()) return it->second;
  }
  return std::nullopt;
}

// Gives an empty text on success; otherwise it gives the reason, and the locale stays as it was.
std::string Host::SetLocale(const std::string& name) {
  std::vector<std::string> known = Locales();
  if (std::find(known.begin(), known.end(), name) != known.end()) {
    locale = name;
    return {};
  }
  // The name goes into the message; bytes that are not UTF-8 would garble it (the JSON
  // library checks as it writes).
  try {
    (void)nlohmann::json(name).dump();
  } catch (const nlohmann::json::type_error&) {
    return "the name is not valid UTF-8";
  }
  std::string names;
  for (const std::string& each : known) names += (names.empty() ? "" : ", ") + each;
  return "no strings for the locale " + name + " (known: " + names + ")";
}

std::vector<std::string> Host::Locales() const {
  std::vector<std::string> names;
  for (const auto& [name, table] : strings) names.push_back(name);
  // The pseudo locale is made from the English table, so it is offered just when that table
  // exists.
  if (strings.count("en_US")) names.push_back(kPseudoLocale);
  return names;
}

std::string PseudoTranslation(std::string_view text) {
  // Empty stays empty, so an absent text does not turn into a pair of brackets.
  if (text.empty()) return {};
  // Strings rather than characters, because each replacement takes more than one byte in UTF-8.
  static constexpr const char* kUpper[] = {"Å", "Ɓ", "Ç", "Ð", "É", "Ƒ", "Ĝ", "Ĥ", "Î",
                                           "Ĵ", "Ķ", "Ļ", "Ṁ", "Ñ", "Ö", "Þ", "Ǫ", "Ŕ",
                                           "Š", "Ţ", "Û", "Ṽ", "Ŵ", "Ẋ", "Ý", "Ž"};
  static constexpr const char* kLower[] = {"å", "ƀ", "ç", "ð", "é", "ƒ", "ĝ", "ĥ", "î",
                                           "ĵ", "ķ", "ļ", "ṁ", "ñ", "ö", "þ", "ǫ", "ŕ",
                                           "š", "ţ", "û", "ṽ", "ŵ", "ẋ", "ý", "ž"};
  // "Cut" becomes "[!! Çûţ · !!]": three letters replaced, one dot of padding, and brackets that
  // show where a text is cut off.
  std::string out = "[!! ";
  size_t letters = 0;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      out += kUpper[c - 'A'];
      ++letters;
    } else if (c >= 'a' && c <= 'z') {
      out += kLower[c - 'a'];
      ++letters;
    } else {
      // Bytes other than ASCII letters pass unchanged, which keeps digits, punctuation and
      // multi-byte characters whole.
      out += c;
    }
  }
  // Translations run about a third longer than English; frames must have room for that.
  if (size_t pad = (letters + 2) / 3) {
    out += ' ';
    for (size_t i = 0; i < pad; ++i) out += "·";
  }
  out += " !!]";
  return out;
}

// A later registration for the same ID replaces the class, but a utility already made stays in
// use, since QueryHeld looks among the made ones first.
void Host::RegisterUtility(QdIID iid, ClassID bossClass) { utilityClasses[iid] = bossClass; }

IQdUnknown* Host::QueryUtility(QdIID iid) { return QueryHeld(utilityClasses, utilities, iid); }

void Host::RegisterPreference(QdIID iid, ClassID bossClass) { preferenceClasses[iid] = bossClass; }

IQdUnknown* Host::QueryPreference(QdIID iid) {
  return QueryHeld(preferenceClasses, preferences, iid);
}

// Utilities and preferences are made on first use and kept by the host until it stops.
IQdUnknown* Host::QueryHeld(const std::map<QdIID, ClassID>& classes, std::map<QdIID, Boss*>& made,
                            QdIID iid) {
  // One boss is kept for each interface ID, so two IDs registered with the same class get separate
  // bosses.
  auto held = made.find(iid);
  if (held == made.end()) {
    auto it = classes.find(iid);
    if (it == classes.end()) return nullptr;
    Boss* boss = objects.CreateBoss(it->second);
    if (!boss) return nullptr;
    // The host's own reference is taken before the creation reference is given up, so the boss is
    // not freed in between.
    boss->AddOwnerRef();
    boss->Release();
    held = made.emplace(iid, boss).first;
  }
  // Adds a reference for the caller, apart from the host's own that Stop releases.
  return held->second->QueryInterface(iid);
}

// The apply function accepts a module by returning an empty text and refuses it by returning the
// reason. When a load is refused, remove is called to take back what apply did. Modules loaded
// before the hook was added are not passed to it.
void Host::OnPlugInLoaded(std::function<std::string(const LoadedPlugIn&)> apply,
                          std::function<void(PluginID)> remove) {
  plugInHooks.push_back({std::move(apply), std::move(remove)});
}

void Host::AddIdleTask(std::function<void()> task) { idleTasks.push_back(std::move(task)); }

// Outside a delivery the news is told at once. During one it waits, and a repeat for the same
// widget and change is dropped, so three changes to one list are told once, through the first
// function given.
void Host::TellWhenDelivered(const void* widget, ClassID change, std::function<void()> tell) {
  if (deliveries == 0) {
    tell();
    return;
  }
  for (const WaitingNews& news : waitingNews)
    if (news.widget == widget && news.change == change) return;
  waitingNews.push_back({widget, change, std::move(tell)});
}

void Host::BeginLazyDelivery() { ++deliveries; }

void Host::EndLazyDelivery() {
  // Deliveries nest: with two begun, the first End lowers the count to 1 and returns, and the
  // second tells the news. An End without a Begin does nothing.
  if (deliveries == 0 || --deliveries > 0) return;
  // What is told now may raise more news; that is told at once, the delivery being over.
  auto news = std::move(waitingNews);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before new news can
  // arrive.
  waitingNews.clear();
  for (WaitingNews& n : news) n.tell();
}

// Tasks stay in the list and run again, in the order they were added, each time this is called.
void Host::RunIdleTasks() {
  for (auto& task : idleTasks) task();
}

const LoadedPlugIn* Host::LoadPlugIn(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "cannot load plug-in: no path given";
    return nullptr;
  }
  char resolved[PATH_MAX];
  // Resolves links and relative parts, so the comparison below recognises one file reached by two
  // paths.
  if (!realpath(path.c_str(), resolved)) {
    error = path + ": cannot load plug-in: no such file";
    return nullptr;
  }
  auto loaded = std::make_unique<LoadedPlugIn>();
  loaded->path = resolved;
  for (const auto& other : plugIns) {
    if (other->path == loaded->path) {
      error = loaded->path + ": plug-in is loaded already";
      return nullptr;
    }
  }
  // The dynamic loader maps a truncated file and dies touching what is missing.
  if (!CheckModuleFile(loaded->path, error)) return nullptr;
  // RTLD_NOW makes an unresolved symbol fail the load here instead of at its first call;
  // RTLD_LOCAL keeps the module's symbols from being used to resolve those of modules loaded
  // later.
  int flags = RTLD_NOW | RTLD_LOCAL;
#if defined(KESTRUM_SANITIZED)
  flags |= RTLD_NODELETE;  // keeps the frames of leak reports readable
#endif
  // An absolute path, so that the module can name its own file.
  loaded->handle = dlopen(loaded->path.c_str(), flags);
  if (!loaded->handle) {
    const char* why = dlerror();
    error = loaded->path + ": cannot load plug-in: " + (why ? why : "unknown error");
    return nullptr;
  }
  bool registered = false;
  std::vector<ClassID> defined;
  // Whole copies, because applying resources can overwrite texts that were there before, and
  // removing the new keys would not bring those back.
  auto stringsBefore = strings;
  auto ownersBefore = stringOwners;
  size_t hooksApplied = 0;
  takenImplementations.clear();
  // Undoes in reverse what the load has done so far: hooks, strings, boss classes, then
  // implementations. Closing the module comes last, as the steps before it may still call its
  // code. From dlopen onwards, each failure has to leave through here.
  auto refuse = [&](std::string why) -> const LoadedPlugIn* {
    error = std::move(why);
    // The test comes before the decrement, so the unsigned index is safe at zero: with two hooks
    // applied it visits 1, then 0, and with none it does not start.
    for (size_t i = hooksApplied; i-- > 0;) plugInHooks[i].remove(loaded->id);
    strings = std::move(stringsBefore);
    stringOwners = std::move(ownersBefore);
    for (ClassID id : defined) objects.UndefineBossClass(id);
    if (registered) objects.UnregisterPlugIn(loaded->id);
    dlclose(loaded->handle);
    return nullptr;
  };

  auto getPlugIn = reinterpret_cast<GetPlugInProc>(dlsym(loaded->handle, "GetPlugIn"));
  if (!getPlugIn) return refuse(loaded->path + ": not a plug-in: no GetPlugIn entry");
  if (!(loaded->plugIn = getPlugIn()))
    return refuse(loaded->path + ": not a plug-in: GetPlugIn gave no plug-in");
  if (!loaded->plugIn->IsCompatibleWithHost())
    return refuse(loaded->path + ": the plug-in says it is not compatible with this host");

  std::string resourcePath;
  try {
    // Resources are read from the file the plug-in names, which need not be the path that was
    // opened; errors about them therefore quote this path.
    resourcePath = loaded->plugIn->GetPlugInFile().GetPath();
  } catch (const std::exception& e) {
    return refuse(loaded->path + ": the plug-in cannot name its file: " + e.what());
  }
  ResourceError resourceError;
  if (!LoadResources(resourcePath, loaded->resources, resourceError))
    return refuse(resourceError.message);
  // Comes before the other resource checks, so that a module from a different contract is told
  // about the version and not about details of its format.
  if (std::string why = ContractMismatch(loaded->resources); !why.empty())
    return refuse(loaded->path + ": " + why);
  try {
    if (!loaded->resources.is_object() || !loaded->resources.contains("plugIn"))
      return refuse(resourcePath + ": bad resources: no plugIn ID is declared");
    loaded->id = ParseID(loaded->resources.at("plugIn"));
  } catch (const std::exception& e) {
    return refuse(resourcePath + ": bad resources: plugIn: not an ID: " + e.what());
  }
  // 0 marks the host's own strings and implementations, so a plug-in with that ID would pass for
  // the host.
  if (loaded->id == 0) return refuse(resourcePath + ": bad resources: plugIn: 0 is no ID");
  // The merger refuses these at build; a module built without it is held to the same rules.
  std::optional<resources::Fault> fault;
  try {
    fault = resources::CheckResources(loaded->resources);
  } catch (const std::exception& e) {
    return refuse(resourcePath + ": bad resources: cannot check them: " + e.what());
  }
  if (fault) {
    // The section is read a second time as raw text, because the parsed JSON no longer knows where
    // in the file the fault lies.
    std::string bytes, unused;
    ReadResourceSection(resourcePath, bytes, unused);
    return refuse(resourcePath + ":" +
                  resources::Where(resources::PlaceOf(resources::LocateJson(bytes), *fault)) +
                  "bad resources: " + fault->message);
  }
  for (const auto& other : plugIns)
    if (other->id == loaded->id)
      return refuse(loaded->path + ": plug-in ID " + Hex(loaded->id) + " is taken by " +
                    other->path);

  journal.Record("LoadPlugIn", {{"path", loaded->path}, {"id", loaded->id}});
  try {
    loaded->plugIn->SetPlugInID(loaded->id);
    // Set before the call, so that if registering throws halfway, refuse still removes the classes
    // already registered.
    registered = true;
    loaded->plugIn->RegisterImplementations(loaded->id);
  } catch (const std::exception& e) {
    return refuse(loaded->path + ": the plug-in failed to register its classes: " + e.what());
  }
  // Another module's code would run in this one's bosses, or this one's in the other's.
  if (!takenImplementations.empty()) {
    // The first clash is the one reported. Its owner can be this very module, when it registers
    // one ID twice.
    const ImplementationID id = takenImplementations.front();
    const ImplementationProcs* owner = objects.FindImplementation(id);
    return refuse(loaded->path + ": implementation " + Hex(id) + " is registered already by " +
                  (owner && owner->plugIn == loaded->id ? std::string("this module itself")
                                                        : ModuleName(owner ? owner->plugIn : 0)) +
                  "; give the module's implementations IDs from its own prefix");
  }
  try {
    // The list of defined classes is filled as the work goes on, so a throw partway leaves refuse
    // knowing which ones to undefine.
    ApplyResources(*loaded, defined);
  } catch (const std::exception& e) {
    return refuse(resourcePath + ": bad resources: " + e.what());
  }
  // The counter lives outside the loop because refuse reads it to know how many hooks to undo.
  for (; hooksApplied < plugInHooks.size(); ++hooksApplied) {
    std::string why;
    try {
      why = plugInHooks[hooksApplied].apply(*loaded);
    } catch (const std::exception& e) {
      why = e.what();
    }
    if (!why.empty()) {
      ++hooksApplied;  // what it took before it refused is given back too
      return refuse(resourcePath + ": bad resources: " + why);
    }
  }
  // The module joins the list after all checks have passed, so Stop and ModuleName do not see a
  // refused one.
  plugIns.push_back(std::move(loaded));
  // The host keeps ownership. The record is held by its own pointer, so its address stays good
  // while more plug-ins are loaded, until Stop.
  return plugIns.back().get();
}

// Defines the boss classes, then checks them, then adds the strings. It reports a problem by
// throwing and cleans up nothing itself; LoadPlugIn catches the exception and undoes the work.
void Host::ApplyResources(LoadedPlugIn& loaded, std::vector<ClassID>& defined) {
  const nlohmann::json& res = loaded.resources;
  if (res.contains("bosses")) {
    for (const auto& b : res.at("bosses")) {
      BossClass bossClass;
      bossClass.id = ParseID(b.at("class"));
      bossClass.parent = b.contains("parent") ? ParseID(b.at("parent")) : 0;
      bossClass.name = b.value("name", std::string());
      bossClass.plugIn = loaded.id;
      for (const auto& entry : b.at("interfaces"))
        bossClass.interfaces.push_back({ParseID(entry.at("iid")), ParseID(entry.at("impl"))});
      if (const BossClass* taken = objects.FindBossClass(bossClass.id))
        throw std::invalid_argument("boss class " + Hex(bossClass.id) + " is defined already by " +
                                    ModuleName(taken->plugIn));
      // Listed after the check for a taken ID, so that undoing a refused load cannot remove a
      // class belonging to someone else.
      defined.push_back(bossClass.id);
      objects.DefineBossClass(std::move(bossClass));
    }
  }
  // Checked once all are defined, as a class may name a parent defined after it.
  for (ClassID id : defined) {
    const BossClass* bossClass = objects.FindBossClass(id);
    std::string named =
        "boss class " + Hex(id) + (bossClass->name.empty() ? "" : " (" + bossClass->name + ")");
    std::vector<ClassID> chain{id};
    // Climbs from the class to its root, keeping the IDs passed in chain; without that, a loop of
    // parents would not end. With A under B, B under C and C under B, the chain is A, B, C when B
    // turns up again, and the message shows A -> B -> C -> B.
    for (const BossClass* c = bossClass; c->parent;) {
      if (c->parent == c->id)
        throw std::invalid_argument(named + ": parent " + Hex(c->parent) + " is " +
                                    (c->id == id ? "the class itself" : "its own class"));
      if (std::find(chain.begin(), chain.end(), c->parent) != chain.end()) {
        std::string loop;
        for (ClassID link : chain) loop += Hex(link) + " -> ";
        throw std::invalid_argument(named + ": its parents loop: " + loop + Hex(c->parent));
      }
      chain.push_back(c->parent);
      // Null means that no class has the parent's ID. That ID was just added to the chain, so
      // chain.back() names it in the message.
      c = objects.FindBossClass(c->parent);
      if (!c) throw std::invalid_argument(named + ": unknown parent " + Hex(chain.back()));
    }
    for (const BossInterface& entry : bossClass->interfaces) {
      // The module has registered its classes by now, so its own implementations are found here
      // along with the host's.
      const ImplementationProcs* procs = objects.FindImplementation(entry.impl);
      if (!procs)
        throw std::invalid_argument(named + ": interface " + std::to_string(entry.iid) +
                                    ": unknown implementation " + Hex(entry.impl));
      // The host's implementations serve every module; another module's are its own.
      if (procs->plugIn != 0 && procs->plugIn != loaded.id)
        throw std::invalid_argument(named + ": interface " + std::to_string(entry.iid) +
                                    ": implementation " + Hex(entry.impl) + " belongs to " +
                                    ModuleName(procs->plugIn));
    }
  }
  if (res.contains("strings")) {
    for (const auto& [localeName, table] : res.at("strings").items())
      for (const auto& [key, text] : table.items()) {
        // A key belongs to one module across all locales. A module may repeat its own key for
        // several languages and may replace a text of the host, whose owner is 0, but not one of
        // another plug-in.
        auto owner = stringOwners.find(key);
        if (owner != stringOwners.end() && owner->second != 0 && owner->second != loaded.id)
          throw std::invalid_argument("string " + key + " is defined already by " +
                                      ModuleName(owner->second) +
                                      "; give the module's strings keys of its own");
        // Throws when the value is not a string, which refuses the module like any other bad
        // resource.
        strings[localeName][key] = text.get<std::string>();
        stringOwners[key] = loaded.id;
      }
  }
}

}  // namespace kestrum::host
