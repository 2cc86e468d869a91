// The registration records: one static record per implementation class, linked into a list
// that the plug-in walks when the host asks it to register its classes.
#pragma once

#include <kestrum/QdUnknown.h>

struct ImplementationRegistration {
  ImplementationRegistration(ImplementationID implementation, ImplementationCreateProc createProc,
                             ImplementationDestroyProc destroyProc, ImplementationSizeProc sizeProc,
                             ImplementationReadWriteProc readWriteProc = nullptr);

  ImplementationID id;
  ImplementationCreateProc create;
  ImplementationDestroyProc destroy;
  ImplementationSizeProc size;
  ImplementationReadWriteProc readWrite;
  ImplementationReservedProc fifth;
  ImplementationReservedProc sixth;
  const ImplementationRegistration* next;
};

// The head of the list: the record built last; null before any was built.
extern const ImplementationRegistration* gRegistrationList;
