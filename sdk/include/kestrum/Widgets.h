// Widgets: views, panels, lists, text and number fields, check boxes, events.
#pragma once

#include <kestrum/QdString.h>
#include <kestrum/Subject.h>

#include <vector>

class IQdStream;

class KESTRUM_API IControlView : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1537;
  // With checkAncestors off, only this widget's own visibility counts.
  virtual bool16 IsVisible(bool16 checkAncestors = kTrue) const = 0;
  virtual void Show(bool16 doShow = kTrue) = 0;
  virtual void Hide() = 0;
  virtual void Enable(bool16 invalidate = kTrue, bool16 notifyParent = kTrue) = 0;
  virtual void Disable(bool16 invalidate = kTrue) = 0;
  // Enabled itself and below enabled ancestors.
  virtual bool16 IsEnabled() const = 0;
  // This widget's own enable state.
  virtual bool16 GetEnableState() const = 0;
  virtual WidgetID GetWidgetID() const = 0;
  virtual void SetWidgetID(WidgetID id) = 0;
  // In the parent's coordinates.
  virtual QdRect GetFrame() const = 0;
  virtual void SetFrame(const QdRect& frame) = 0;
  // In window pixels.
  virtual SysRect GetBBox() const = 0;
  virtual QdPoint GlobalToWindow(const QdPoint& global) const = 0;
  virtual QdPoint WindowToGlobal(const QdPoint& window) const = 0;
  // Redraws the part of the widget in region (all of it for null), now when immediate.
  virtual void ForceRedraw(SysRgn region, bool16 immediate) = 0;
  virtual void Invalidate() = 0;
  virtual void AdaptToChildsGeometry() = 0;
  // The size the widget takes when the host proposes one (x the width, y the height).
  virtual QdPoint ConstrainProposedSize(const QdPoint& proposed) = 0;
  virtual SysRgn GetDrawRegion() = 0;
  virtual void DoAutoAttach() = 0;
  virtual void DoAutoDetach() = 0;
  virtual ~IControlView();
  // The view's persisted state.
  virtual void ReadWrite(IQdStream* stream, ImplementationID id) = 0;
};

// The children of a container widget.
class KESTRUM_API IPanelControlData : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1543;
  static constexpr int32 kMaxSearchDepth = 9999;
  virtual int32 Length() const = 0;
  // Not AddRef'd.
  virtual IControlView* GetWidget(int32 index) const = 0;
  // The first widget with that ID at most depth levels below, not AddRef'd; null when none.
  virtual IControlView* FindWidget(WidgetID id, int32 depth = kMaxSearchDepth) const = 0;
};

class KESTRUM_API IWidgetParent : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1547;
  // The interface iid of the nearest widget, this one first and then up its parents, that
  // has it; AddRef'd.
  virtual IQdUnknown* QueryParentFor(const QdIID& iid) const = 0;
  // The parent widget's boss, not AddRef'd; null at the top.
  virtual IQdUnknown* GetParent() const = 0;
};

class KESTRUM_API IWindow : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 274;
  virtual void SetTitle(const QdString& title) = 0;
  virtual QdString GetTitle() const = 0;
};

// Row texts of a list box. Changes are told under this IID as protocol. Adding and removing
// rows is not told; with notify, taking away selected rows tells 1899
// (kListSelectionChangedMessage), as the selection has changed.
class KESTRUM_API IListBoxStrings : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1540;
  static constexpr int32 kEnd = -2;
  virtual void Clear(bool16 invalidate, bool16 notify) = 0;
  // Inserts at position, kEnd appending.
  virtual void AddString(const QdString& text, int32 position, bool16 invalidate,
                         bool16 notify) = 0;
  virtual void RemoveString(int32 row, bool16 invalidate, bool16 notify) = 0;
  virtual int32 GetCount() const = 0;
  // The empty string beyond the range.
  virtual QdString GetString(int32 row) const = 0;
};

// Row selection of a list box.
class KESTRUM_API IListBoxController : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1584;
  // Part codes of a hit test.
  enum PartCode : int16 {
    kNoPart = 0,
    kBackgroundPart = 1,
    kRowTextPart = 2,
    kScrollBarPart = 3,
    kRowIconPart = 4,
  };
  // The selected rows in the order they were selected.
  virtual void GetSelected(std::vector<int32>& rows) const = 0;
  // notify tells 1899 (kListSelectionChangedMessage) under protocol 1540 when the selection
  // changed.
  virtual void Select(int32 row, bool16 invalidate, bool16 notify) = 0;
  virtual void Deselect(int32 row, bool16 invalidate, bool16 notify) = 0;
  virtual void DeselectAll(bool16 invalidate, bool16 notify) = 0;
  virtual bool16 IsSelected(int32 row) const = 0;
  // The row at a point in window coordinates (-1 when none) and the part hit.
  virtual int32 HitTestPoint(const QdPoint& windowPoint, int16* partCode) const = 0;
};

using NodeID = int32;

class KESTRUM_API IListRootNode : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1651;
  virtual NodeID GetRootNode() const = 0;
};

class KESTRUM_API IListNodeDisplay : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1643;
  virtual void RedisplayFromNode(const NodeID& node, bool16 withChildren) = 0;
};

// A panel's list row size: small (16 units) or normal (22 units).
class KESTRUM_API IPanelRowMode : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1576;
  static constexpr QdReal kSmallRowHeight = 16;
  static constexpr QdReal kNormalRowHeight = 22;
  virtual void ToggleRowMode() = 0;
  virtual bool16 IsSmallRowMode() const = 0;
  virtual void SetSmallRowMode(bool16 small) = 0;
  // The row mode the panel's preferences start with.
  virtual bool16 GetReferenceRowMode() const = 0;
};

// Items of a drop-down list.
class KESTRUM_API IStringListControlData : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1592;
  virtual void Clear(bool16 invalidate, bool16 notify) = 0;
  virtual void AddString(const QdString& text, int32 position, bool16 invalidate,
                         bool16 notify) = 0;
  virtual int32 Length() const = 0;
  // The empty string beyond the range.
  virtual QdString GetString(int32 index) const = 0;
  // The first item from start on whose text is text; -1 when none.
  virtual int32 GetIndex(const QdString& text, int32 start) const = 0;
};

class KESTRUM_API IDropDownSelection : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1590;
  // An index out of range leaves nothing selected.
  virtual void SelectIndex(int32 index, bool16 invalidate, bool16 notify) = 0;
  // -1 when nothing is selected.
  virtual int32 GetSelectedIndex() const = 0;
};

// Text of a field. Changes are told under this IID: 1908 edited by the user, 1931 set.
class KESTRUM_API ITextControlData : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1539;
  virtual void SetString(const QdString& text, bool16 invalidate, bool16 notify,
                         bool16 notifyAsEdit) = 0;
  virtual QdString GetString() const = 0;
};

// State of a check box, radio button or button. Changes are told under this IID.
class KESTRUM_API ITriStateControlData : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1579;
  enum TriState : int32 { kUnselected = 0, kMixed = 1, kSelected = 2 };
  virtual int32 GetState() const = 0;
  virtual void SetState(int32 state, bool16 invalidate, bool16 notify) = 0;
  virtual bool16 IsSelected() const = 0;
  virtual bool16 IsDeselected() const = 0;
  virtual bool16 IsUnknown() const = 0;
};

// A push button; its presses are told under this IID and under 1579.
class KESTRUM_API IButtonControlData : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1538;
  virtual void Press() = 0;
};

// A text field that names pages of the front document.
class KESTRUM_API IPageRangeControlData : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1607;
  // Appends the pages the text names; *error (when given) becomes non-zero for a text that is
  // not a valid range of the front document.
  virtual void GetPageUIDs(UIDList& pages, int32* error) const = 0;
};

// A number field: formats and parses its value.
class KESTRUM_API IRealNumberControlData : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1595;
  virtual void SetValue(QdReal value, bool16 invalidate, bool16 notify) = 0;
  // The value shown; *blank when the field is empty, *outOfRange when its text is no number or
  // lies outside the field's range (then the answer is the field's last good value).
  virtual QdReal GetValue(bool16* blank, bool16* outOfRange) const = 0;
};

// Panels and widgets.
class KESTRUM_API IPanelUtils : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1666;
  // The panel's IPanelControlData, AddRef'd; null when the panel does not exist.
  virtual IPanelControlData* QueryPanelByWidgetID(WidgetID panel) const = 0;
  virtual WidgetID GetPanelListWidgetID(WidgetID panel, bool16 reserved) const = 0;
};

class KESTRUM_API IWidgetUtils : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1664;
  // The interface iid of the widget with that ID, searched below start and then up from it
  // (start must be part of a widget's boss); AddRef'd, null when not found.
  virtual IQdUnknown* QueryWidgetInterface(const IQdUnknown* start, WidgetID id,
                                           QdIID iid) const = 0;
};

// Events.
class KESTRUM_API IEvent : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1700;
  enum EventType : int32 { kLButtonDn, kLButtonUp, kButtonDblClk, kMouseMove, kKeyDown };
  virtual EventType GetType() const = 0;
  virtual SysPoint GetGlobalMousePoint() const = 0;
  virtual bool16 ShiftKeyDown() const = 0;
  virtual bool16 CmdKeyDown() const = 0;
  virtual bool16 OptionAltKeyDown() const = 0;
};

class KESTRUM_API IEventHandler : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1701;
  // Each answers kTrue when it handled the event.
  virtual bool16 MouseMove(IEvent* event) = 0;
  virtual bool16 LButtonDn(IEvent* event) = 0;
  virtual bool16 RButtonDn(IEvent* event) = 0;
  virtual bool16 MButtonDn(IEvent* event) = 0;
  virtual bool16 LButtonUp(IEvent* event) = 0;
  virtual bool16 RButtonUp(IEvent* event) = 0;
  virtual bool16 MButtonUp(IEvent* event) = 0;
  virtual bool16 ButtonDblClk(IEvent* event) = 0;
  virtual bool16 ButtonTrplClk(IEvent* event) = 0;
  virtual bool16 KeyDown(IEvent* event) = 0;
  virtual bool16 MouseWheel(IEvent* event) = 0;
};

// The host's event handling of a widget.
class KESTRUM_API HbHostedWidgetEH : public CQdUnknown<IEventHandler> {
 public:
  explicit HbHostedWidgetEH(IQdUnknown* boss);
  ~HbHostedWidgetEH() override;
  bool16 MouseMove(IEvent* event) override;
  bool16 LButtonDn(IEvent* event) override;
  bool16 RButtonDn(IEvent* event) override;
  bool16 MButtonDn(IEvent* event) override;
  bool16 LButtonUp(IEvent* event) override;
  bool16 RButtonUp(IEvent* event) override;
  bool16 MButtonUp(IEvent* event) override;
  bool16 ButtonDblClk(IEvent* event) override;
  bool16 ButtonTrplClk(IEvent* event) override;
  bool16 KeyDown(IEvent* event) override;
  bool16 MouseWheel(IEvent* event) override;
};

// A list box's event handling: a click selects the row hit (Shift extends the run from the
// last click, Command adds or removes one row) and tells 1900 under protocol 1540.
class KESTRUM_API HbListBoxEventHandler : public HbHostedWidgetEH {
 public:
  explicit HbListBoxEventHandler(IQdUnknown* boss);
  ~HbListBoxEventHandler() override;
  bool16 LButtonDn(IEvent* event) override;
  bool16 ButtonDblClk(IEvent* event) override;
  bool16 KeyDown(IEvent* event) override;
  bool16 MouseWheel(IEvent* event) override;

 private:
  int32 anchorRow = -1;
};

// The host's view of a widget; the base of every IControlView.
class KESTRUM_API CControlView : public CQdUnknown<IControlView> {
 public:
  explicit CControlView(IQdUnknown* boss);
  ~CControlView() override;
  bool16 IsVisible(bool16 checkAncestors = kTrue) const override;
  void Show(bool16 doShow = kTrue) override;
  void Hide() override;
  void Enable(bool16 invalidate = kTrue, bool16 notifyParent = kTrue) override;
  void Disable(bool16 invalidate = kTrue) override;
  bool16 IsEnabled() const override;
  bool16 GetEnableState() const override;
  WidgetID GetWidgetID() const override;
  void SetWidgetID(WidgetID id) override;
  QdRect GetFrame() const override;
  void SetFrame(const QdRect& frame) override;
  SysRect GetBBox() const override;
  QdPoint GlobalToWindow(const QdPoint& global) const override;
  QdPoint WindowToGlobal(const QdPoint& window) const override;
  void ForceRedraw(SysRgn region, bool16 immediate) override;
  void Invalidate() override;
  void AdaptToChildsGeometry() override;
  QdPoint ConstrainProposedSize(const QdPoint& proposed) override;
  SysRgn GetDrawRegion() override;
  void DoAutoAttach() override;
  void DoAutoDetach() override;
  void ReadWrite(IQdStream* stream, ImplementationID id) override;

 private:
  struct Private;
  Private* d;
};

// The view of a panel that erases its background; persists the panel's size and row mode.
class KESTRUM_API CKsErasablePanelView : public CControlView {
 public:
  explicit CKsErasablePanelView(IQdUnknown* boss);
  ~CKsErasablePanelView() override;
  void ReadWrite(IQdStream* stream, ImplementationID id) override;
};
