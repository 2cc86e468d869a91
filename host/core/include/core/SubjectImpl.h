// ISubject as the host implements it for every boss that carries one.
#pragma once

#include <kestrum/Subject.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrum::host {

// Where subjects send the news their lazy observers are to hear: the subsystem that runs the
// commands (the document model) keeps it until the command that made it is over. SubjectImpl
// finds it among the running host's subsystems; without one, lazy news goes nowhere.
class LazyNotifications {
 public:
  virtual ~LazyNotifications();
  virtual void RecordLazy(ISubject* subject, ClassID change, QdIID protocol,
                          const ListLazyNotificationData& data) = 0;
  // Drops the news kept for a subject that goes.
  virtual void ForgetSubject(ISubject* subject) = 0;
  // Whose data a subject's boss belongs to, as the journal names it: a document's name or
  // "application".
  virtual std::string OwnerName(const IQdUnknown* subject) const = 0;
};

class SubjectImpl final : public CQdUnknown<ISubject> {
 public:
  explicit SubjectImpl(IQdUnknown* boss);
  ~SubjectImpl() override;

  void AttachObserver(IObserver* observer, const QdIID& protocol,
                      const QdIID& observerIID) override;
  void AttachObserver(int32 kind, IObserver* observer, const QdIID& protocol,
                      const QdIID& observerIID) override;
  void DetachObserver(IObserver* observer, const QdIID& protocol,
                      const QdIID& observerIID) override;
  void DetachObserver(int32 kind, IObserver* observer, const QdIID& protocol,
                      const QdIID& observerIID) override;
  bool16 IsObserverAttached(int32 kind, IObserver* observer, const QdIID& protocol,
                            const QdIID& observerIID) const override;
  void Change(ClassID change, const QdIID& protocol, void* changedBy) override;
  void ModelChange(ClassID change, const QdIID& protocol, const std::vector<UID>* added,
                   const std::vector<UID>* deleted, const std::vector<UID>* changed) override;

  // Tells the lazy observers of protocol; called when the host delivers.
  void DeliverLazy(const QdIID& protocol, const LazyNotificationData* data);

 private:
  struct Attachment {
    int32 kind;
    IObserver* observer;
    QdIID protocol;
    QdIID observerIID;
    friend bool operator==(const Attachment&, const Attachment&) = default;
  };
  void Notify(int32 kind, const QdIID& protocol, const std::function<void(IObserver*)>& call);

  std::vector<Attachment> attachments;
};

}  // namespace kestrum::host
