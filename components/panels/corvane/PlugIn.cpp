#include "PlugIn.h"

#include <kestrum/Check.h>
#include <kestrum/Session.h>
#include <platform/Module.h>

#include <string>

#include "ImplementationRegistration.h"
#include "WResourceAccess.h"

// Built before the records and the plug-in object, so attach finds it ready.
WBaseResourceAccess::ResourceFileInfo gResourceFileInfo;

namespace {
PlugIn gPlugIn;

// The module's own path as the system gives it. The buffer grows until the whole path fits:
// a truncated path would name another file as the resource file.
std::u16string ModuleFileName(void* instance) {
  std::u16string buffer(260, u'\0');
  for (;;) {
    uint32_t length =
        GetModuleFileNameW(instance, buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}
}  // namespace

extern "C" int32_t KsModuleMain(void* instance, uint32_t reason, void*) {
  if (reason == KS_PROCESS_ATTACH) {
    KsFile file;
    file.SetTString(ModuleFileName(instance));
    gResourceFileInfo.openCount = 0;
    gResourceFileInfo.flags = 0;
    gResourceFileInfo.cacheKey = 0;
    gResourceFileInfo.file = file;
  }
  return 1;
}

KESTRUM_PLUGIN_ENTRY(gPlugIn)

bool16 PlugIn::IsCompatibleWithHost() const { return FitsHostContract(); }
bool16 PlugIn::CanUnload() const { return kTrue; }
bool16 PlugIn::NeedsEarlyLoad() const { return kFalse; }
bool16 PlugIn::HasResources() const { return kTrue; }
void PlugIn::HostWillUnload() {}
PluginID PlugIn::GetPlugInID() const { return plugInID; }
void PlugIn::SetPlugInID(PluginID id) { plugInID = id; }

KsFile PlugIn::GetPlugInFile() const {
  // The access object is on the stack, so it goes also when the copy throws.
  WResourceAccess access(&gResourceFileInfo);
  return access.GetResourceFile();
}

void PlugIn::RegisterImplementations(PluginID plugIn) {
  ISession* session = GetExecutionContextSession();
  if (!session) return;
  auto registry = Query<IImplementationRegistry>(session);
  KS_CHECK_OR_RETURN(registry);
  for (const ImplementationRegistration* r = gRegistrationList; r; r = r->next)
    registry->RegisterImplementation(plugIn, r->id, r->create, r->destroy, r->size, r->readWrite,
                                     r->fifth, r->sixth);
}

PlugIn::~PlugIn() = default;
