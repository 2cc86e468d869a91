// Subjects, observers and the data of deferred (lazy) notifications.
#pragma once

#include <kestrum/UID.h>

#include <vector>

class ISubject;
class LazyNotificationData;

class KESTRUM_API IObserver : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 282;

  // A regular notification: called at once, while the subject changes.
  virtual void Update(const ClassID& change, ISubject* subject, const QdIID& protocol,
                      void* changedBy) = 0;
  // Called by the host when the observer's widget comes into use / goes out of use.
  virtual void AutoAttach() = 0;
  virtual void AutoDetach() = 0;
  virtual void SetAttachIID(const QdIID& iid) = 0;
  virtual QdIID GetAttachIID() const = 0;
  virtual void SetEnabled(bool16 enabled) = 0;
  virtual bool16 IsEnabled() const = 0;
  // A lazy notification: called after the command that caused it has ended. data may be null.
  virtual void LazyUpdate(ISubject* subject, const QdIID& protocol,
                          const LazyNotificationData* data) = 0;
  virtual ~IObserver();
};

class KESTRUM_API ISubject : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 281;
  enum AttachmentKind : int32 { kRegularAttachment = 0, kLazyAttachment = 1 };

  // Observers are not AddRef'd: they detach before they go.
  virtual void AttachObserver(IObserver* observer, const QdIID& protocol,
                              const QdIID& observerIID) = 0;
  virtual void AttachObserver(int32 kind, IObserver* observer, const QdIID& protocol,
                              const QdIID& observerIID) = 0;
  virtual void DetachObserver(IObserver* observer, const QdIID& protocol,
                              const QdIID& observerIID) = 0;
  virtual void DetachObserver(int32 kind, IObserver* observer, const QdIID& protocol,
                              const QdIID& observerIID) = 0;
  virtual bool16 IsObserverAttached(int32 kind, IObserver* observer, const QdIID& protocol,
                                    const QdIID& observerIID) const = 0;
  // Tells every regular observer of protocol at once.
  virtual void Change(ClassID change, const QdIID& protocol, void* changedBy = nullptr) = 0;
  // Records a change for the lazy observers of protocol; they hear it, with the UIDs gathered
  // since, when the host next delivers lazy notifications.
  virtual void ModelChange(ClassID change, const QdIID& protocol, const std::vector<UID>* added,
                           const std::vector<UID>* deleted, const std::vector<UID>* changed) = 0;
};

class KESTRUM_API LazyNotificationData {
 public:
  virtual ~LazyNotificationData();
};

// What a lazy notification of a list of objects carries.
class KESTRUM_API ListLazyNotificationData : public LazyNotificationData {
 public:
  ListLazyNotificationData() = default;
  ListLazyNotificationData(std::vector<UID> added, std::vector<UID> deleted,
                           std::vector<UID> changed);
  ~ListLazyNotificationData() override;
  // Any output may be null.
  void BreakoutChanges(std::vector<UID>* added, std::vector<UID>* deleted,
                       std::vector<UID>* changed) const;
  void Merge(const ListLazyNotificationData& later);
  bool IsEmpty() const;

 private:
  std::vector<UID> added;
  std::vector<UID> deleted;
  std::vector<UID> changed;
};

// The host's base for observers: does nothing on any notification until overridden.
class KESTRUM_API CObserver : public CQdUnknown<IObserver> {
 public:
  explicit CObserver(IQdUnknown* boss, QdIID observerIID = IObserver::kDefaultIID);
  ~CObserver() override;

  void Update(const ClassID& change, ISubject* subject, const QdIID& protocol,
              void* changedBy) override;
  void AutoAttach() override;
  void AutoDetach() override;
  void SetAttachIID(const QdIID& iid) override;
  QdIID GetAttachIID() const override;
  void SetEnabled(bool16 enabled) override;
  bool16 IsEnabled() const override;
  void LazyUpdate(ISubject* subject, const QdIID& protocol,
                  const LazyNotificationData* data) override;

 private:
  QdIID attachIID;
  bool16 enabled = kTrue;
};
