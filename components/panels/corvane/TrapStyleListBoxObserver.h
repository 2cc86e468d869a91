// Keeps the panel list in step with the active trap-style table and tells the panel when the
// list or its selection changed.
#pragma once

#include <kestrum/Documents.h>
#include <kestrum/Subject.h>

#include <vector>

class TrapStyleListBoxObserver : public CObserver {
 public:
  explicit TrapStyleListBoxObserver(IQdUnknown* boss);
  void Update(const ClassID& change, ISubject* subject, const QdIID& protocol,
              void* changedBy) override;
  void AutoAttach() override;
  void AutoDetach() override;
  void LazyUpdate(ISubject* subject, const QdIID& protocol,
                  const LazyNotificationData* data) override;
  ~TrapStyleListBoxObserver() override;
  // Refills every row from the active table: fixed styles in table order, then the others
  // sorted by name.
  virtual void RebuildList();

 private:
  void AttachToDocumentStyles(IDocument* doc);
  void AttachToSessionStyles();
  void DetachFromDocumentStyles(IDocument* doc);
  void DetachFromSessionStyles();
  void ForwardListChange(ClassID change, QdIID protocol);

  // The document whose workspace is watched; null while the application's is, or none.
  IDocument* document = nullptr;
  // The UID of the style shown in each row, in row order.
  std::vector<UID> rowUIDs;
  bool16 attached = kFalse;
};
