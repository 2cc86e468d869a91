// The contract's free functions and small value types, answered by the running Host.
#include <kestrum/Actions.h>
#include <kestrum/Alerts.h>
#include <kestrum/Check.h>
#include <kestrum/Commands.h>
#include <kestrum/Dialogs.h>
#include <kestrum/DragDrop.h>
#include <kestrum/PlugIn.h>
#include <kestrum/QdString.h>
#include <kestrum/Session.h>
#include <kestrum/Subject.h>
#include <kestrum/UID.h>
#include <kestrum/Widgets.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "core/Host.h"

using kestrum::host::AlertRecord;
using kestrum::host::Boss;
using kestrum::host::Host;

// ---- QdString -------------------------------------------------------------------------------

QdString::QdString() = default;
// Null becomes the empty text here, because a string_view must not be built from a null pointer.
QdString::QdString(const char* utf8, TranslateDuringCall translate)
    : QdString(std::string_view(utf8 ? utf8 : ""), translate) {}
QdString::QdString(std::string_view utf8, TranslateDuringCall translate) : text(utf8) {
  if (translate == kTranslateDuringCall) Translate();
}
QdString::QdString(const QdString&) = default;
QdString::QdString(QdString&&) noexcept = default;
QdString& QdString::operator=(const QdString&) = default;
QdString& QdString::operator=(QdString&&) noexcept = default;
QdString::~QdString() = default;

// The new text counts as untranslated, so the next Translate or GetDisplayString looks it up
// afresh; whether it is translatable stays as set before.
void QdString::SetCString(const char* value) {
  text = value ? value : "";
  translated = false;
}
void QdString::SetString(const QdString& value) { *this = value; }
void QdString::SetString(std::string_view value) {
  text = value;
  translated = false;
}
// Joins the stored texts as they are and leaves the flags alone. Appending "!" to an untranslated
// "kGreeting" therefore makes "kGreeting!", and that is the key looked up later.
void QdString::Append(const QdString& value) { text += value.text; }
void QdString::Append(std::string_view value) { text += value; }
// The position is a byte offset into the UTF-8 text, clamped to its ends: for "abc", -2 inserts at
// the front and 9 at the back.
void QdString::Insert(const QdString& value, int32 position) {
  std::size_t at = position < 0 ? 0 : std::min<std::size_t>(position, text.size());
  text.insert(at, value.text);
}
void QdString::clear() { text.clear(); }
bool16 QdString::IsEmpty() const { return text.empty(); }
bool16 QdString::IsNull() const { return text.empty(); }
// Counts the bytes that start a character, skipping UTF-8 continuation bytes (10xxxxxx). "é" is C3
// A9: C3 masks to C0 and counts, A9 masks to 80 and does not, so the result is 1.
int32 QdString::CharCount() const {
  return static_cast<int32>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

void QdString::Translate() {
  if (!translatable || translated) return;
  if (Host* host = Host::Current())
    if (auto translation = host->Translate(text)) text = *translation;
  // Set even when no translation was found or no host is running, so that a text goes through the
  // lookup once and a finished translation is not taken for a key.
  translated = true;
}
bool16 QdString::IsTranslatable() const { return translatable; }
bool16 QdString::HasTranslated() const { return translated; }
void QdString::SetTranslatable(bool16 value) { translatable = value != 0; }
const std::string& QdString::GetUTF8String() const { return text; }
const char* QdString::c_str() const { return text.c_str(); }

// Translates on the fly without touching the object, so GetUTF8String still gives the key
// afterwards. A key without a translation is shown as it stands.
std::string QdString::GetDisplayString() const {
  if (translatable && !translated)
    if (Host* host = Host::Current())
      if (auto translation = host->Translate(text)) return *translation;
  return text;
}

// Orders without regard to case first, then by length, then by bytes. "apple" comes before
// "Banana", and "Ab" before "ab" by the last step alone. That step keeps the order in line with
// operator==, so a sorted container does not merge names that differ in case.
bool operator<(const QdString& a, const QdString& b) {
  const std::string& x = a.text;
  const std::string& y = b.text;
  std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The cast matters: std::tolower is undefined for the negative values a plain char can hold.
    int cx = std::tolower(static_cast<unsigned char>(x[i]));
    int cy = std::tolower(static_cast<unsigned char>(y[i]));
    if (cx != cy) return cx < cy;
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return x < y;
}

bool operator==(const QdString& a, const QdString& b) { return a.text == b.text; }

const QdString kNullString;

// ---- Geometry, UIDs ---------------------------------------------------------------------------

void QdPoint::ConstrainTo(const QdRect& bounds) {
  // std::clamp needs its lower bound not to exceed the upper. The max ensures that for an inverted
  // rectangle: with left 10 and right 4, x becomes 10.
  x = std::clamp(x, bounds.left, std::max(bounds.left, bounds.right));
  y = std::clamp(y, bounds.top, std::max(bounds.top, bounds.bottom));
}

const UIDRef UIDRef::gNull;

IDataBase::~IDataBase() = default;

// Gives the first match, or -1 when the UID is not in the list; Remove ignores -1, so the result
// can be passed straight to it.
int32 UIDList::Location(UID uid) const {
  auto it = std::find(uids.begin(), uids.end(), uid);
  return it == uids.end() ? -1 : static_cast<int32>(it - uids.begin());
}

void UIDList::Remove(int32 index) {
  if (index >= 0 && index < Length()) uids.erase(uids.begin() + index);
}

// ---- Session, utilities, objects --------------------------------------------------------------

ISession* GetExecutionContextSession() {
  Host* host = Host::Current();
  return host ? host->Session() : nullptr;
}

// The caller receives a reference of its own to release. Null means that no host is running, that
// nothing is registered under the ID, or that its boss could not be made.
IQdUnknown* UtilsBoss::QueryUtils(QdIID iid) {
  Host* host = Host::Current();
  return host ? host->QueryUtility(iid) : nullptr;
}

IQdUnknown* QuerySessionPreferences(QdIID iid) {
  Host* host = Host::Current();
  return host ? host->QueryPreference(iid) : nullptr;
}

class IObjectModel {};
namespace {
// CreateObject ignores the model it is given, so this object needs no content; it merely gives
// callers a non-null pointer to pass around.
IObjectModel objectModelToken;
}

IObjectModel* GetObjectModelInstance() { return &objectModelToken; }

IQdUnknown* CreateObject(IObjectModel*, ClassID bossClass, QdIID iid) {
  Host* host = Host::Current();
  if (!host) return nullptr;
  Boss* boss = host->Objects().CreateBoss(bossClass);
  if (!boss) return nullptr;
  // Taken before the creation reference is dropped, so that the boss survives the Release below.
  // If the class lacks the interface, that Release gives up the one reference held here.
  IQdUnknown* result = boss->QueryInterface(iid);
  boss->Release();  // the caller's reference is the one the interface carries
  return result;
}

IDataBase* GetDataBase(const IQdUnknown* object) {
  Boss* boss = Boss::From(object);
  return boss ? boss->GetDataBase() : nullptr;
}

UID GetUID(const IQdUnknown* object) {
  Boss* boss = Boss::From(object);
  return boss ? boss->GetUID() : kInvalidUID;
}

// An object that belongs to no boss gives a default reference, in step with the null of
// GetDataBase and the kInvalidUID of GetUID.
UIDRef GetUIDRef(const IQdUnknown* object) {
  Boss* boss = Boss::From(object);
  return boss ? UIDRef(boss->GetDataBase(), boss->GetUID()) : UIDRef();
}

// ---- Plug-ins and resources -------------------------------------------------------------------

IPlugIn::~IPlugIn() = default;

// The constant is compiled into the host library, so a plug-in that calls this learns the host's
// version rather than that of its own headers.
KestrumContractVersion HostContractVersion() { return kBuiltContractVersion; }
IResourceAccess::~IResourceAccess() = default;
WBaseResourceAccess::WBaseResourceAccess(ResourceFileInfo* fileInfo) : info(fileInfo) {}
WBaseResourceAccess::~WBaseResourceAccess() = default;
// The record passed to the constructor must not be null and must still exist at this call.
const KsFile& WBaseResourceAccess::GetResourceFile() const { return info->file; }

// ---- Alerts, keys, locale, errors -------------------------------------------------------------

namespace {

// Finds the answer in a fixed order: the next queued button, then the askAlert callback, then the
// fallback. With 2 and 1 queued, the first alert gets 2, the second gets 1, and the third goes to
// the callback.
int16 Ask(AlertRecord record, int16 fallback) {
  Host* host = Host::Current();
  if (!host) return fallback;
  auto& answers = host->Answers();
  std::optional<int16> answer;
  if (!answers.alertButtons.empty()) {
    answer = answers.alertButtons.front();
    answers.alertButtons.pop_front();
  } else if (answers.askAlert) {
    answer = answers.askAlert(record);
  }
  if (!answer) {
    // Holds one message, so a later unanswered alert replaces the text of an earlier one.
    answers.unanswered = "no answer for the alert \"" + record.text + "\"";
    answer = fallback;
  }
  record.answer = *answer;
  host->GetJournal().Record(
      "CAlert::ModalAlert",
      {{"text", record.text}, {"buttons", record.buttons}, {"answer", record.answer}});
  // Moved last, since the journal entry above still reads the record.
  answers.alerts.push_back(std::move(record));
  return *answer;
}

// The first letter of the kind picks the journalled call: "warning" gives WarningAlert, "error"
// gives ErrorAlert. The entry holds both the text shown and the text as stored, which is the key
// if it was not translated yet.
void Tell(const char* kind, const QdString& message) {
  Host* host = Host::Current();
  if (!host) return;
  AlertRecord record{kind, message.GetDisplayString(), {}, 0, 0, 0};
  host->GetJournal().Record(
      std::string("CAlert::") + (kind[0] == 'w' ? "Warning" : "Error") + "Alert",
      {{"text", record.text}, {"key", message.GetUTF8String()}});
  host->Answers().alerts.push_back(std::move(record));
}

}  // namespace

int16 CAlert::ModalAlert(const QdString& message, const QdString& button1, const QdString& button2,
                         const QdString& button3, int16 defaultButton, int16 cancelButton) {
  // Blank labels are left out of the record, so a call with an empty third button lists two. A
  // cancelButton of 0 means there is none, and button 1 becomes the fallback.
  AlertRecord record{"modal", message.GetDisplayString(), {}, 0, defaultButton, cancelButton};
  for (const QdString* button : {&button1, &button2, &button3})
    if (!button->IsEmpty()) record.buttons.push_back(button->GetDisplayString());
  // Nobody to answer: the safe choice is the cancelling button.
  return Ask(std::move(record), cancelButton > 0 ? cancelButton : 1);
}

void CAlert::WarningAlert(const QdString& message) { Tell("warning", message); }
void CAlert::ErrorAlert(const QdString& message) { Tell("error", message); }

// Key state comes from the host's own record, not from the keyboard; with no host running, a key
// counts as up.
bool16 IsOptionAltKeyPressed() {
  Host* host = Host::Current();
  return host && host->Keys().alt;
}
bool16 IsCommandKeyPressed() {
  Host* host = Host::Current();
  return host && host->Keys().command;
}
bool16 IsShiftKeyPressed() {
  Host* host = Host::Current();
  return host && host->Keys().shift;
}

// Without a host the locale is en_US, the same one Host::Translate falls back to.
KsLocale WLocaleSetting::GetLocale() {
  Host* host = Host::Current();
  return KsLocale(host ? host->Locale() : std::string("en_US"));
}

// Just the code reaches the host; the two strings and the context pointer are ignored.
void ErrorUtils::QdSetGlobalErrorCode(ErrorCode error, const QdString*, const QdString*,
                                      const void*) {
  Host* host = Host::Current();
  if (!host) return;
  host->GetJournal().Record("ErrorUtils::QdSetGlobalErrorCode", {{"error", error}});
  host->SetGlobalError(error);
}

// Null arguments become empty texts, as a JSON string cannot be built from a null pointer. The
// path is cut to its file name, so the entry does not vary with the build directory. RecordMiss
// keeps it even while journal recording is off.
void KsCheckFailed(const char* condition, const char* file, int line) {
  Host* host = Host::Current();
  if (!host) return;
  host->GetJournal().RecordMiss(
      {{"condition", condition ? condition : ""},
       {"file", file ? std::filesystem::path(file).filename().string() : ""},
       {"line", line}});
}

// No host reads as success, so code that tests for an error carries on.
ErrorCode ErrorUtils::QdGetGlobalErrorCode() {
  Host* host = Host::Current();
  return host ? host->GlobalError() : kSuccess;
}

void ErrorUtils::QdClearGlobalErrorCode() {
  if (Host* host = Host::Current()) host->SetGlobalError(kSuccess);
}

// ---- Interface destructors ------------------------------------------------------------------

// Out of line, so that each interface's type information lives once, in the host library.
IObserver::~IObserver() = default;
IControlView::~IControlView() = default;
IActionComponent::~IActionComponent() = default;
IDialogController::~IDialogController() = default;
IDragDropSource::~IDragDropSource() = default;
IDragDropTarget::~IDragDropTarget() = default;
IDataExchangeHandler::~IDataExchangeHandler() = default;
