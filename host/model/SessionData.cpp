/*
 * Keeps session values under integer keys in a map that belongs to the Model. GetInstance finds
 * the current Model, whose SessionData creates the store on first use and returns the same one
 * after that.
 */
#include <kestrum/SessionData.h>

#include <map>

#include "model/Model.h"

namespace kestrum::host {

namespace {

class SessionDataStore final : public KestrumSessionDataManager {
 public:
  bool16 GetValue(KestrumSessionDataStoreKeyType key,
                  KestrumSessionDataValue& value) const override {
    auto it = values.find(key);
    // On a miss the caller's value is left untouched, so the result must be tested.
    if (it == values.end()) return kFalse;
    value = it->second;
    return kTrue;
  }
  bool16 Insert(KestrumSessionDataStoreKeyType key, const KestrumSessionDataValue& value) override {
    // Overwrites a value already under the key, so inserting twice keeps the later one and still
    // reports success.
    values.insert_or_assign(key, value);
    return kTrue;
  }
  bool16 Remove(KestrumSessionDataStoreKeyType key) override {
    return values.erase(key) ? kTrue : kFalse;
  }

 private:
  std::map<int32, KestrumSessionDataValue> values;
};

}  // namespace

KestrumSessionDataManager& Model::SessionData() {
  if (!sessionData) sessionData = std::make_shared<SessionDataStore>();
  return *sessionData;
}

}  // namespace kestrum::host

KestrumSessionDataManager::~KestrumSessionDataManager() = default;

KestrumSessionDataManager* KestrumSessionDataManager::GetInstance() {
  // One store per running host: a new host starts with an empty one.
  kestrum::host::Model* model = kestrum::host::Model::Current();
  // Null while no Model is current; callers must test for it.
  return model ? &model->SessionData() : nullptr;
}
