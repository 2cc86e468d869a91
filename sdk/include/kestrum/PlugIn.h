// What a plug-in module offers the host, and how it names its own resource file.
#pragma once

#include <kestrum/ContractVersion.h>
#include <kestrum/Files.h>
#include <kestrum/QdUnknown.h>

// The object the host talks to a module through; the module's only exported function
// GetPlugIn() gives it.
class KESTRUM_API IPlugIn {
 public:
  // Whether the module fits the running host.
  virtual bool16 IsCompatibleWithHost() const = 0;
  // Whether the module may be unloaded before the host quits.
  virtual bool16 CanUnload() const = 0;
  // Whether the host must load the module before the session starts.
  virtual bool16 NeedsEarlyLoad() const = 0;
  // Whether the module's file carries resources (views, bosses, menus, strings).
  virtual bool16 HasResources() const = 0;
  // The host is about to unload the module.
  virtual void HostWillUnload() = 0;
  virtual PluginID GetPlugInID() const = 0;
  virtual void SetPlugInID(PluginID id) = 0;
  // The module's resource file.
  virtual KsFile GetPlugInFile() const = 0;
  // Registers every implementation class of the module with the session's registry.
  virtual void RegisterImplementations(PluginID plugIn) = 0;
  virtual ~IPlugIn();
};

extern "C" {
using GetPlugInProc = IPlugIn* (*)();
}

// The version of the contract the running host implements: what IsCompatibleWithHost compares
// with the version the module was built against (kBuiltContractVersion).
KESTRUM_API KestrumContractVersion HostContractVersion();

// The usual answer to IsCompatibleWithHost: the same major version, and at least the minor one
// the module was built against.
inline bool16 FitsHostContract() {
  const KestrumContractVersion host = HostContractVersion();
  return host.majorVersion == kBuiltContractVersion.majorVersion &&
                 host.minorVersion >= kBuiltContractVersion.minorVersion
             ? kTrue
             : kFalse;
}

// Defines the module's one exported function, GetPlugIn, giving the host the plug-in object:
// KESTRUM_PLUGIN_ENTRY(gPlugIn) at namespace scope of one source file.
#define KESTRUM_PLUGIN_ENTRY(object) \
  extern "C" __attribute__((visibility("default"))) IPlugIn* GetPlugIn() { return &(object); }

// Reads a module's resources from its file.
class KESTRUM_API IResourceAccess {
 public:
  virtual ~IResourceAccess();
  virtual const KsFile& GetResourceFile() const = 0;
};

class KESTRUM_API WBaseResourceAccess : public IResourceAccess {
 public:
  // The record a module keeps of its resource file.
  struct ResourceFileInfo {
    KsFile file;
    uint16 openCount = 0;
    uint16 flags = 0;
    uint64 cacheKey = 0;
  };

  explicit WBaseResourceAccess(ResourceFileInfo* info);
  ~WBaseResourceAccess() override;
  const KsFile& GetResourceFile() const override;

 private:
  ResourceFileInfo* info;
};
