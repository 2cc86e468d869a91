// Reads the module's resources from the file held by the module's resource file record.
#pragma once

#include <kestrum/PlugIn.h>

class WResourceAccess : public WBaseResourceAccess {
 public:
  explicit WResourceAccess(ResourceFileInfo* fileInfo) : WBaseResourceAccess(fileInfo) {}
  ~WResourceAccess() override;
};
