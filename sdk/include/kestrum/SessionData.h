// The host's session data store: values by key for the lifetime of the session.
#pragma once

#include <kestrum/QdString.h>

#include <boost/variant.hpp>
#include <vector>

enum KestrumSessionDataStoreKeyType : int32 {
  kSessionDataStyleLoadResultKey = 71,
  kSessionDataStyleLoadWatchKey = 74,
};

using KsByteString = std::vector<uint8>;

// The alternatives stand in this order; int16 appears twice and UID is a uint32.
using KestrumSessionDataValue = boost::variant<int8, int16, int32, int16, QdString, uint64,
                                               KsByteString, UID, uint32, QdReal, std::vector<UID>>;

class KESTRUM_API KestrumSessionDataManager {
 public:
  static KestrumSessionDataManager* GetInstance();

  // Fills value and answers kTrue when key holds one.
  virtual bool16 GetValue(KestrumSessionDataStoreKeyType key,
                          KestrumSessionDataValue& value) const = 0;
  // Stores value under key, replacing what was there; kTrue when it was stored.
  virtual bool16 Insert(KestrumSessionDataStoreKeyType key,
                        const KestrumSessionDataValue& value) = 0;
  virtual bool16 Remove(KestrumSessionDataStoreKeyType key) = 0;

 protected:
  virtual ~KestrumSessionDataManager();
};
