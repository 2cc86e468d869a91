// The module's plug-in object: it names the module's own file as its resource file and
// registers the one implementation class.
#include <kestrum/PlugIn.h>
#include <kestrum/Session.h>
#include <platform/Module.h>

#include <string>

#include "GreetButtonObserver.h"
#include "GreeterID.h"

namespace {

// The module's own path, taken when the module is attached.
KsFile gModuleFile;

class GreeterPlugIn : public IPlugIn {
 public:
  bool16 IsCompatibleWithHost() const override { return FitsHostContract(); }
  bool16 CanUnload() const override { return kTrue; }
  bool16 NeedsEarlyLoad() const override { return kFalse; }
  bool16 HasResources() const override { return kTrue; }
  void HostWillUnload() override {}
  PluginID GetPlugInID() const override { return id; }
  void SetPlugInID(PluginID plugIn) override { id = plugIn; }
  KsFile GetPlugInFile() const override { return gModuleFile; }

  void RegisterImplementations(PluginID plugIn) override {
    ISession* session = GetExecutionContextSession();
    if (!session) return;
    auto registry = Query<IImplementationRegistry>(session);
    if (!registry) return;
    registry->RegisterImplementation(
        plugIn, kGreetButtonObserverImpl, &CreateImplementation<GreetButtonObserver>,
        &DestroyImplementation<GreetButtonObserver>, &ImplementationSize<GreetButtonObserver>,
        nullptr, nullptr, nullptr);
  }

 private:
  PluginID id = 0;
};

GreeterPlugIn gPlugIn;

}  // namespace

extern "C" int32_t KsModuleMain(void* instance, uint32_t reason, void*) {
  if (reason == KS_PROCESS_ATTACH) {
    std::u16string path(4096, u'\0');
    uint32_t length = GetModuleFileNameW(instance, path.data(), static_cast<uint32_t>(path.size()));
    // A path cut short would name another file; then the host finds no resources and says so.
    path.resize(length < path.size() ? length : 0);
    gModuleFile.SetTString(path);
  }
  return 1;
}

KESTRUM_PLUGIN_ENTRY(gPlugIn)
