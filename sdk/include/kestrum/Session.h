// The session, the application, the active context, utilities and object creation.
#pragma once

#include <kestrum/Subject.h>

class IDocument;
class IDocumentList;
class IDialogManager;

// The application's own workspace: holds the trap styles while no document is open. Its boss
// also carries ISubject and ITrapStyleTable.
class KESTRUM_API IWorkspace : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 104;
};

// What the user works on now. Its boss's ISubject tells, under protocol 290, that a part of
// the context changed; changedBy points to the QdIID of that part (3586: the front document).
class KESTRUM_API IActiveContext : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 290;
  // The front document, not AddRef'd; null when none is open.
  virtual IDocument* GetContextDocument() const = 0;
};

class KESTRUM_API IApplication : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 101;
  // AddRef'd.
  virtual IDocumentList* QueryDocumentList() const = 0;
};

class KESTRUM_API ISession : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 102;
  // Not AddRef'd.
  virtual IActiveContext* GetActiveContext() const = 0;
  // AddRef'd; the application boss also carries IDialogManager.
  virtual IApplication* QueryApplication() const = 0;
  // AddRef'd.
  virtual IWorkspace* QuerySessionWorkspace() const = 0;
};

// The session the host runs, not AddRef'd; null before the host has started one.
KESTRUM_API ISession* GetExecutionContextSession();

class KESTRUM_API IImplementationRegistry : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 260;
  // The host keeps the functions and calls create and destroy for objects of the class.
  // Answers kSuccess, or an error for an ID that is already registered.
  virtual ErrorCode RegisterImplementation(PluginID plugIn, ImplementationID id,
                                           ImplementationCreateProc create,
                                           ImplementationDestroyProc destroy,
                                           ImplementationSizeProc size,
                                           ImplementationReadWriteProc readWrite,
                                           ImplementationReservedProc fifth,
                                           ImplementationReservedProc sixth) = 0;
};

// The host's utility objects, each reached by its IID.
class KESTRUM_API UtilsBoss {
 public:
  // AddRef'd; null for an IID no utility serves.
  static IQdUnknown* QueryUtils(QdIID iid);
  template <class I>
  static QdRef<I> Query() {
    return QdRef<I>::AdoptUnknown(QueryUtils(I::kDefaultIID));
  }
};

// Session preferences, by the IID of their interface; AddRef'd or null.
KESTRUM_API IQdUnknown* QuerySessionPreferences(QdIID iid);
template <class I>
QdRef<I> QuerySessionPreferencesAs() {
  return QdRef<I>::AdoptUnknown(QuerySessionPreferences(I::kDefaultIID));
}

// Transient bosses.
class IObjectModel;
KESTRUM_API IObjectModel* GetObjectModelInstance();
// A new boss of the class, its interface iid AddRef'd; null when the class is unknown, lacks
// the interface, or an implementation could not be made.
KESTRUM_API IQdUnknown* CreateObject(IObjectModel* model, ClassID bossClass, QdIID iid);

// Where a persistent object lives: its database (null for a transient object) and UID.
KESTRUM_API IDataBase* GetDataBase(const IQdUnknown* object);
KESTRUM_API UID GetUID(const IQdUnknown* object);
KESTRUM_API UIDRef GetUIDRef(const IQdUnknown* object);
