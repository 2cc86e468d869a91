// Trap styles: the table of a workspace, one style's settings, and the utilities that change
// styles and pages as whole undoable steps.
#pragma once

#include <kestrum/Documents.h>

#include <vector>

class RangeProgressBar;

// One style's settings, in accessor order.
class KESTRUM_API ITrapStyleData : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 2585;
  virtual QdString GetName() const = 0;
  virtual void SetName(const QdString& name) = 0;
  virtual int32 GetFlag1() const = 0;
  virtual void SetFlag1(int32 value) = 0;
  virtual int32 GetFlag2() const = 0;
  virtual void SetFlag2(int32 value) = 0;
  virtual int32 GetFlag3() const = 0;
  virtual void SetFlag3(int32 value) = 0;
  virtual QdReal GetReal1() const = 0;
  virtual void SetReal1(QdReal value) = 0;
  virtual QdReal GetReal2() const = 0;
  virtual void SetReal2(QdReal value) = 0;
  virtual QdReal GetReal3() const = 0;
  virtual void SetReal3(QdReal value) = 0;
  virtual QdReal GetReal4() const = 0;
  virtual void SetReal4(QdReal value) = 0;
  virtual QdReal GetReal5() const = 0;
  virtual void SetReal5(QdReal value) = 0;
  virtual QdReal GetReal6() const = 0;
  virtual void SetReal6(QdReal value) = 0;
  virtual QdReal GetReal7() const = 0;
  virtual void SetReal7(QdReal value) = 0;
  virtual int32 GetChoice1() const = 0;
  virtual void SetChoice1(int32 value) = 0;
  virtual int32 GetFlag4() const = 0;
  virtual void SetFlag4(int32 value) = 0;
  virtual int32 GetChoice2() const = 0;
  virtual void SetChoice2(int32 value) = 0;
  virtual int32 GetChoice3() const = 0;
  virtual void SetChoice3(int32 value) = 0;
  // Copies all fifteen settings; null leaves this unchanged.
  virtual void CopyFrom(const ITrapStyleData* other) = 0;
};

// On a style: whether its name may change.
class KESTRUM_API ITrapStyleNameLock : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 48133;
  virtual bool16 IsNameLocked() const = 0;
};

// The ordered styles of a workspace. Indices out of range, -1 among them, are answered with
// "none": an empty name, UIDRef::gNull, 0 for the tests, an error for changes.
class KESTRUM_API ITrapStyleTable : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 2587;
  virtual int32 GetStyleCount() const = 0;
  // The first styles of the table are fixed: they keep their place and cannot be deleted.
  virtual int32 GetFixedStyleCount() const = 0;
  virtual void GetStyleName(int32 index, QdString& name) const = 0;
  // -1 when no style has that name.
  virtual int32 FindStyleByName(const QdString& name) const = 0;
  virtual int32 FindStyleByUID(UID style) const = 0;
  virtual UIDRef GetStyleRef(int32 index) const = 0;
  virtual UIDRef GetDefaultStyleRef() const = 0;
  virtual QdString GetDefaultStyleName() const = 0;
  // A name no style has: base itself when free, else base with a number; a fresh
  // "Trap Style N" for an empty base.
  virtual QdString MakeUniqueName(const QdString& base) const = 0;
  virtual int32 CanEditStyle(int32 index) const = 0;
  virtual int32 CanDeleteStyle(int32 index) const = 0;
  // Adds a style of that name with the table's starting settings.
  virtual ErrorCode CreateStyle(const QdString& name, int32 insertMode, int32 options,
                                bool16 makeDefault) = 0;
  // Adds a style of that name; initialSettings 1 takes the default style's settings.
  virtual ErrorCode AddStyle(int32 initialSettings, const QdString& name) = 0;
  // Gives the style at index the settings (and, unless keepName, the name) of data.
  virtual ErrorCode ReplaceStyleData(int32 index, const ITrapStyleData* data, int32 changeKind,
                                     bool16 keepName, bool16 keepUsage, bool16 makeDefault) = 0;
  // The styles among candidates (all when it is empty) that pages use; scope 2 looks at every
  // page of the workspace's document.
  virtual UIDList GetUsedStyles(const UIDList& candidates, int32 scope) const = 0;
  // Copies the styles of the table owned by source into this one, advancing progress.
  virtual ErrorCode LoadStylesFrom(const UIDRef& source, RangeProgressBar* progress) = 0;
};

class KESTRUM_API ITrapStyleUtils : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 2597;
  // The document's table (the application's for null), AddRef'd.
  virtual ITrapStyleTable* QueryTrapStyleTable(const IDocument* document) const = 0;
  virtual ErrorCode ApplyStyleToPages(const UIDList& pages, const UIDRef& style) = 0;
  // Deletes the styles at the indices. Pages that used them get the replacement when replace
  // is set, else the default style; usage names those pages when the caller knows them.
  virtual ErrorCode DeleteStyles(ITrapStyleTable* table, const std::vector<int32>* indices,
                                 bool16 replace, const UIDList* usage,
                                 const UIDRef* replacement) = 0;
  // The pages of the document that use any of the named styles.
  virtual UIDList GetStyleUsage(const IDocument* document,
                                const std::vector<QdString>* names) const = 0;
};

// On the trap style dialog: 1 new, 2 edit, 3 duplicate.
class KESTRUM_API ITrapStyleDialogMode : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 23297;
  virtual void SetMode(int32 mode) = 0;
  virtual int32 GetMode() const = 0;
};

// Owns a list handed over with new.
class KESTRUM_API IUIDListHolder : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 4102;
  virtual void SetList(UIDList* list) = 0;
  // Null until a list was set.
  virtual const UIDList* GetList() const = 0;
};
