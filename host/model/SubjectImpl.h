// ISubject as the host implements it for every boss that carries one.
#pragma once

#include <kestrum/Subject.h>

#include <functional>
#include <vector>

namespace kestrum::host {

// Holds a list of attachments, each tying an observer to a kind, a protocol and an observer IID.
// Change and ModelChange announce a change, while lazy observers are served separately through
// DeliverLazy once the host delivers.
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
  // One registration of an observer. The same observer can stand in several of them, for example
  // once for each of two protocols.
  struct Attachment {
    int32 kind;
    IObserver* observer;
    QdIID protocol;
    QdIID observerIID;
    // Compares all four fields, so attachments that differ only in kind or in observer IID are
    // different ones. A field added to the struct joins the comparison by itself.
    friend bool operator==(const Attachment&, const Attachment&) = default;
  };
  void Notify(int32 kind, const QdIID& protocol, const std::function<void(IObserver*)>& call);

  std::vector<Attachment> attachments;
};

}  // namespace kestrum::host
