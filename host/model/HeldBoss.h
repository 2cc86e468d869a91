// The bosses the model keeps for itself, which the database and the model both make.
#pragma once

#include "core/ObjectModel.h"

namespace kestrum::host {

// A boss the model keeps for itself: its reference becomes an owner reference.
inline Boss* MakeHeld(ObjectModel& objects, ClassID bossClass) {
  Boss* boss = objects.CreateBoss(bossClass);
  if (!boss) return nullptr;
  boss->AddOwnerRef();
  boss->Release();
  return boss;
}

}  // namespace kestrum::host
