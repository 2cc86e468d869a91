// Dialogs made from view resources, their controllers and observers.
#pragma once

#include <kestrum/Alerts.h>
#include <kestrum/Commands.h>
#include <kestrum/Widgets.h>

class IActiveContext;

// Names a view resource of a plug-in.
struct ResourceSpec {
  ResourceSpec(const KsLocale& inLocale, PluginID ofPlugIn, uint32 resourceType, int32 resourceID,
               bool16 initializeView)
      : locale(inLocale),
        plugIn(ofPlugIn),
        type(resourceType),
        id(resourceID),
        initialize(initializeView) {}
  KsLocale locale;
  PluginID plugIn;
  uint32 type;
  int32 id;
  bool16 initialize;
};

class KESTRUM_API IDialog : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1720;
  enum DialogKind : int32 { kMovableModal = 1, kModeless = 2 };
  // The dialog's top widget, not AddRef'd.
  virtual IControlView* GetDialogPanel() const = 0;
  // Shows the dialog; the host initialises it and, while it is open, refuses everything but
  // the dialog's own widgets. Returns at once.
  virtual void Open(IControlView* owner, bool16 setFocus) = 0;
  virtual void Close() = 0;
  virtual bool16 IsOpen() const = 0;
};

class KESTRUM_API IDialogManager : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 284;
  // A new dialog from the view resource, not AddRef'd (the host keeps it until it closes);
  // null when the resource cannot be found or built.
  virtual IDialog* CreateNewDialog(const ResourceSpec& spec, const int32& kind, int32 windowStyle,
                                   bool16 movable, bool16 floating) = 0;
};

class KESTRUM_API IDialogController : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1578;
  virtual ~IDialogController();
  virtual void InitializeDialogFields(IActiveContext* context) = 0;
  // 0 when the fields may be applied, else the widget at fault (the dialog stays open).
  virtual WidgetID ValidateDialogFields(IActiveContext* context) = 0;
  virtual void ApplyDialogFields(IActiveContext* context, const WidgetID& widget) = 0;
  virtual void ResetDialogFields(IActiveContext* context) = 0;
  virtual void CancelDialog() = 0;
  // Run the hooks above with the host's context.
  virtual WidgetID ValidateDialog() = 0;
  virtual void ApplyDialog(const WidgetID& widget) = 0;
  // The dialog's name, from its view resource.
  virtual void GetName(QdString& name) const = 0;
  // The view the dialog was opened with, not AddRef'd; null when it has none.
  virtual IControlView* GetOwner() const = 0;
  // Accessors of the dialog's widgets; a null panel means the dialog's own.
  virtual void SetTextControlData(const WidgetID& widget, const QdString& text,
                                  IPanelControlData* panel = nullptr, bool16 invalidate = kTrue,
                                  bool16 notify = kTrue) = 0;
  virtual QdString GetTextControlData(const WidgetID& widget,
                                      IPanelControlData* panel = nullptr) const = 0;
  virtual void SetTriStateControlData(const WidgetID& widget, bool16 selected,
                                      IPanelControlData* panel = nullptr, bool16 invalidate = kTrue,
                                      bool16 notify = kTrue) = 0;
  virtual int32 GetTriStateControlData(const WidgetID& widget,
                                       IPanelControlData* panel = nullptr) const = 0;
  virtual void SetTextValue(const WidgetID& widget, const QdReal& value,
                            IPanelControlData* panel = nullptr, bool16 invalidate = kTrue,
                            bool16 notify = kTrue) = 0;
  virtual QdReal GetTextValue(const WidgetID& widget, bool16* blank = nullptr,
                              bool16* outOfRange = nullptr,
                              IPanelControlData* panel = nullptr) const = 0;
  // The drop-down's items, AddRef'd.
  virtual IStringListControlData* QueryListControlDataInterface(
      const WidgetID& widget, IPanelControlData* panel = nullptr) const = 0;
};

// The host's dialog controller. Its validation rejects number fields whose text is no number.
class KESTRUM_API CDialogController : public CQdUnknown<IDialogController> {
 public:
  explicit CDialogController(IQdUnknown* boss);
  ~CDialogController() override;
  void InitializeDialogFields(IActiveContext* context) override;
  WidgetID ValidateDialogFields(IActiveContext* context) override;
  void ApplyDialogFields(IActiveContext* context, const WidgetID& widget) override;
  void ResetDialogFields(IActiveContext* context) override;
  void CancelDialog() override;
  WidgetID ValidateDialog() override;
  void ApplyDialog(const WidgetID& widget) override;
  void GetName(QdString& name) const override;
  IControlView* GetOwner() const override;
  void SetTextControlData(const WidgetID& widget, const QdString& text,
                          IPanelControlData* panel = nullptr, bool16 invalidate = kTrue,
                          bool16 notify = kTrue) override;
  QdString GetTextControlData(const WidgetID& widget,
                              IPanelControlData* panel = nullptr) const override;
  void SetTriStateControlData(const WidgetID& widget, bool16 selected,
                              IPanelControlData* panel = nullptr, bool16 invalidate = kTrue,
                              bool16 notify = kTrue) override;
  int32 GetTriStateControlData(const WidgetID& widget,
                               IPanelControlData* panel = nullptr) const override;
  void SetTextValue(const WidgetID& widget, const QdReal& value, IPanelControlData* panel = nullptr,
                    bool16 invalidate = kTrue, bool16 notify = kTrue) override;
  QdReal GetTextValue(const WidgetID& widget, bool16* blank = nullptr, bool16* outOfRange = nullptr,
                      IPanelControlData* panel = nullptr) const override;
  IStringListControlData* QueryListControlDataInterface(
      const WidgetID& widget, IPanelControlData* panel = nullptr) const override;
};

// An observer of a dialog's widgets.
class KESTRUM_API AbstractDialogObserver : public CObserver {
 public:
  explicit AbstractDialogObserver(IQdUnknown* boss);
  ~AbstractDialogObserver() override;
  // Attach this observer to the subject of a widget of the dialog (or of panel).
  void AttachToWidget(const WidgetID& widget, const QdIID& protocol,
                      IPanelControlData* panel = nullptr);
  void DetachFromWidget(const WidgetID& widget, const QdIID& protocol,
                        IPanelControlData* panel = nullptr);
  // Closes the dialog as OK (the host's end of a dialog) or as Cancel.
  virtual void CloseDialog(bool16 ok);
  virtual void FireOffEndDialogCmd();
};

// Handles the OK and Cancel buttons: OK validates, applies for kDialogOKWidgetID and closes;
// Cancel closes without applying.
class KESTRUM_API CDialogObserver : public AbstractDialogObserver {
 public:
  explicit CDialogObserver(IQdUnknown* boss);
  ~CDialogObserver() override;
  void AutoAttach() override;
  void AutoDetach() override;
  void Update(const ClassID& change, ISubject* subject, const QdIID& protocol,
              void* changedBy) override;
};

// Keeps one command sequence open across several presses of a dialog's button.
class KESTRUM_API IDialogCommandSequence : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 16391;
  // Null when no sequence is open.
  virtual ICommandSequence* GetOpenSequence() const = 0;
  virtual void SetSequenceKind(int32 kind) = 0;
  virtual void OpenSequence(const QdString& name) = 0;
  // Marks the end of one piece of the work in the open sequence.
  virtual void MarkStep() = 0;
  // Ends the open sequence: its changes stay as one undo step.
  virtual void EndSequence() = 0;
  // Takes back every change of the open sequence.
  virtual void AbandonSequence() = 0;
};

class KESTRUM_API IDialogWindowOptions : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1553;
  virtual void SetWindowOption(int32 option) = 0;
  virtual int32 GetWindowOption() const = 0;
};
