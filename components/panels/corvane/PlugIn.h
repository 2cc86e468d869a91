// The module's one plug-in object, through which the host talks to the module.
#pragma once

#include <kestrum/PlugIn.h>

class PlugIn : public IPlugIn {
 public:
  bool16 IsCompatibleWithHost() const override;
  bool16 CanUnload() const override;
  bool16 NeedsEarlyLoad() const override;
  bool16 HasResources() const override;
  void HostWillUnload() override;
  PluginID GetPlugInID() const override;
  void SetPlugInID(PluginID id) override;
  KsFile GetPlugInFile() const override;
  void RegisterImplementations(PluginID plugIn) override;
  ~PlugIn() override;

 private:
  PluginID plugInID = 0;
};

// The record of the module's own file, set at process attach.
extern WBaseResourceAccess::ResourceFileInfo gResourceFileInfo;
