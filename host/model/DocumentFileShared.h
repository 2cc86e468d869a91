// What the document reader and writer both need: a file's stamp and its full path.
#pragma once

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "model/DocumentModel.h"

namespace kestrum::host {

inline DiskStamp StampFrom(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
          static_cast<int64>(info.st_size), static_cast<int64>(info.st_mtim.tv_sec),
          static_cast<int64>(info.st_mtim.tv_nsec)};
}

inline std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace kestrum::host
