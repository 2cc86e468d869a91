// Drag and drop: sources, targets, the drag's data and the handlers of its flavors.
#pragma once

#include <kestrum/Widgets.h>

#include <vector>

// A list of trap styles, as the drag of a style list offers it.
constexpr uint16 kQdTrapStyleListFlavor = 0x7473;

struct DataExchangeResponse {
  int16 canDo = 0;  // non-zero: the flavor is there
  uint16 flavor = 0;
  int32 conversion = 0;
};

namespace DragDrop {
enum eCommandType : int32 { kDragMoveCommand = 0, kDropCommand = 1 };

// What a drop would do, as the drag's cursor shows it; an accepting TargetResponse carries it
// in `cursor`. kTargetDropOperation, the 1 targets have always answered with, stands for the
// operation the target's widget declares with "drop" in its view resource ("copy", "move" or
// "delete"; a copy where it declares none). A target that answers with one of the others names
// the operation itself, whatever its widget declares. A value the host does not know is a copy.
enum eDropOperation : int32 {
  kNoDropOperation = 0,  // refused
  kTargetDropOperation = 1,
  kCopyDropOperation = 2,
  kMoveDropOperation = 3,
  kDeleteDropOperation = 4,
};

struct TargetResponse {
  TargetResponse() = default;
  TargetResponse(const DataExchangeResponse& response, int32 acceptCursor, int32 feedbackKind,
                 int32 firstReserved, int32 secondReserved)
      : answer(response),
        cursor(acceptCursor),
        feedback(feedbackKind),
        reserved1(firstReserved),
        reserved2(secondReserved) {}
  DataExchangeResponse answer;
  int32 cursor = 0;  // an eDropOperation; non-zero: the target accepts
  int32 feedback = 0;
  int32 reserved1 = 0;
  int32 reserved2 = 0;
  bool Accepts() const { return answer.canDo != 0 && cursor != 0; }
};
KESTRUM_API extern const TargetResponse kWontAcceptTargetResponse;
}  // namespace DragDrop

// One item of a drag.
class KESTRUM_API IQdDataObject : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1714;
  virtual void PromiseFlavor(uint16 flavor, int32 flags) = 0;
  virtual bool16 HasFlavor(uint16 flavor) const = 0;
};

// Walks the items of a drag.
class KESTRUM_API DataObjectIterator {
 public:
  explicit DataObjectIterator(std::vector<IQdDataObject*> items);
  ~DataObjectIterator();
  DataObjectIterator(const DataObjectIterator&) = delete;
  DataObjectIterator& operator=(const DataObjectIterator&) = delete;
  // canDo non-zero when every item offers the flavor (and there is at least one item).
  DataExchangeResponse FlavorExistsInAllObjects(uint16 flavor) const;
  int32 Length() const;

 private:
  std::vector<IQdDataObject*> items;
};

class IDragDropController;

// Serves the data of one flavor.
class KESTRUM_API IDataExchangeHandler : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1713;
  virtual void CreateScrapStorage() = 0;
  virtual void Clear() = 0;
  virtual bool16 IsEmpty() const = 0;
  virtual uint16 GetFlavor() const = 0;
  virtual bool16 CanInternalizeData(uint16 flavor) const = 0;
  virtual bool16 CanConvertExternalFlavor(uint16 flavor) const = 0;
  virtual void AddInternalizeableFlavorsToList(std::vector<uint16>& flavors) const = 0;
  virtual void AddExternalizeableFlavorsToList(std::vector<uint16>& flavors) const = 0;
  virtual ErrorCode ExternalizePromises(IQdDataObject* item) = 0;
  virtual ErrorCode Externalize(IQdDataObject* item, uint16 flavor, IQdStream* stream) = 0;
  virtual ErrorCode Internalize(IQdDataObject* item, uint16 flavor, IQdStream* stream) = 0;
  virtual ErrorCode Internalize(IQdDataObject* item) = 0;
  virtual ~IDataExchangeHandler();
};

// The host's drag in progress.
class KESTRUM_API IDragDropController : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1712;
  // The handler serving the flavor, AddRef'd; null when none.
  virtual IDataExchangeHandler* QueryFlavorHandler(const uint16& flavor) const = 0;
  virtual void SetSourceHandler(IDataExchangeHandler* handler) = 0;
  // A new item of the drag, AddRef'd.
  virtual IQdDataObject* AddDragItem(int32 count) = 0;
  virtual int32 GetItemCount() const = 0;
};

class KESTRUM_API IDragDropSource : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1710;
  virtual bool16 WillDrag(IEvent* event) const = 0;
  virtual int32 GetDragCursor() const = 0;
  virtual SysRgn DoMakeDragOutlineRegion() const = 0;
  // Puts the drag's items on the controller; kTrue when the drag got content.
  virtual bool16 AddDragContent(IDragDropController* controller) = 0;
  virtual ErrorCode ProcessDragDropCommand(IDragDropController* controller,
                                           DragDrop::eCommandType command) = 0;
  virtual IDataBase* GetSourceDataBase() const = 0;
  virtual ~IDragDropSource();
};

class KESTRUM_API IDragDropTarget : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1711;
  virtual DragDrop::TargetResponse CouldAcceptTypes(DataObjectIterator* items,
                                                    const IDragDropSource* source,
                                                    const IDragDropController* controller) = 0;
  virtual ErrorCode ProcessDragDropCommand(IDragDropController* controller,
                                           DragDrop::eCommandType command) = 0;
  // The host's entries: they call the two above.
  virtual DragDrop::TargetResponse HandleCouldAcceptTypes(DataObjectIterator* items,
                                                          const IDragDropSource* source,
                                                          const IDragDropController* ctrl) = 0;
  virtual ErrorCode HandleProcessDragDropCommand(IDragDropController* controller,
                                                 DragDrop::eCommandType command) = 0;
  virtual void DoDragEnter(IDragDropController* controller) = 0;
  virtual void DoDragWithin(IDragDropController* controller) = 0;
  virtual void DoDragLeave(IDragDropController* controller) = 0;
  virtual ~IDragDropTarget();
};

class KESTRUM_API CDragDropSource : public CQdUnknown<IDragDropSource> {
 public:
  explicit CDragDropSource(IQdUnknown* boss);
  ~CDragDropSource() override;
  bool16 WillDrag(IEvent* event) const override;
  int32 GetDragCursor() const override;
  SysRgn DoMakeDragOutlineRegion() const override;
  bool16 AddDragContent(IDragDropController* controller) override;
  ErrorCode ProcessDragDropCommand(IDragDropController* controller,
                                   DragDrop::eCommandType command) override;
  IDataBase* GetSourceDataBase() const override;
};

// A list box as a drag source: a drag starts on a selected row.
class KESTRUM_API CListBoxDragDropSource : public CDragDropSource {
 public:
  explicit CListBoxDragDropSource(IQdUnknown* boss);
  ~CListBoxDragDropSource() override;
  bool16 WillDrag(IEvent* event) const override;
};

class KESTRUM_API CDragDropTarget : public CQdUnknown<IDragDropTarget> {
 public:
  explicit CDragDropTarget(IQdUnknown* boss);
  ~CDragDropTarget() override;
  DragDrop::TargetResponse CouldAcceptTypes(DataObjectIterator* items,
                                            const IDragDropSource* source,
                                            const IDragDropController* controller) override;
  ErrorCode ProcessDragDropCommand(IDragDropController* controller,
                                   DragDrop::eCommandType command) override;
  DragDrop::TargetResponse HandleCouldAcceptTypes(DataObjectIterator* items,
                                                  const IDragDropSource* source,
                                                  const IDragDropController* ctrl) override;
  ErrorCode HandleProcessDragDropCommand(IDragDropController* controller,
                                         DragDrop::eCommandType command) override;
  void DoDragEnter(IDragDropController* controller) override;
  void DoDragWithin(IDragDropController* controller) override;
  void DoDragLeave(IDragDropController* controller) override;
};

// A button as a drop target: highlights while an acceptable drag is over it.
class KESTRUM_API CButtonDragDropTarget : public CDragDropTarget {
 public:
  explicit CButtonDragDropTarget(IQdUnknown* boss);
  ~CButtonDragDropTarget() override;
  void DoDragEnter(IDragDropController* controller) override;
  void DoDragWithin(IDragDropController* controller) override;
  void DoDragLeave(IDragDropController* controller) override;
};

// The host's default handling of a flavor; a handler names its flavor with GetFlavor.
class KESTRUM_API CDataExchangeHandlerFor : public CQdUnknown<IDataExchangeHandler> {
 public:
  explicit CDataExchangeHandlerFor(IQdUnknown* boss);
  ~CDataExchangeHandlerFor() override;
  void CreateScrapStorage() override;
  void Clear() override;
  bool16 IsEmpty() const override;
  uint16 GetFlavor() const override;
  bool16 CanInternalizeData(uint16 flavor) const override;
  bool16 CanConvertExternalFlavor(uint16 flavor) const override;
  void AddInternalizeableFlavorsToList(std::vector<uint16>& flavors) const override;
  void AddExternalizeableFlavorsToList(std::vector<uint16>& flavors) const override;
  ErrorCode ExternalizePromises(IQdDataObject* item) override;
  ErrorCode Externalize(IQdDataObject* item, uint16 flavor, IQdStream* stream) override;
  ErrorCode Internalize(IQdDataObject* item, uint16 flavor, IQdStream* stream) override;
  ErrorCode Internalize(IQdDataObject* item) override;
};
