// The trap-style table of a workspace, the settings of its styles, and the small helpers the
// plug-in's dialogs carry (mode, scratch settings, a held list of pages).
#pragma once

#include <kestrum/TrapStyles.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "model/ModelApi.h"

namespace kestrum::host {

class WorkspaceModel;

// Null data gives default settings, not an error, so a caller that must refuse null checks the
// pointer itself, as ReplaceStyleData does.
StyleSettings SettingsOf(const ITrapStyleData* data);

// The fifteen accessors over settings kept somewhere else.
class TrapStyleDataBase : public CQdUnknown<ITrapStyleData> {
 public:
  using CQdUnknown::CQdUnknown;
  QdString GetName() const override { return QdString(Settings().name); }
  void SetName(const QdString& v) override {
    Update([&](StyleSettings& s) { s.name = v.GetUTF8String(); });
  }
// A getter copies the full settings to return one field, and a setter hands Update a small edit,
// so the derived class decides whether the edit is kept. Setting three fields means three calls of
// Update, with a stored style checked anew in each.
#define KESTRUM_STYLE_FIELD(Name, field, Type)                 \
  Type Get##Name() const override { return Settings().field; } \
  void Set##Name(Type v) override {                            \
    Update([&](StyleSettings& s) { s.field = v; });            \
  }
  KESTRUM_STYLE_FIELD(Flag1, flag1, int32)
  KESTRUM_STYLE_FIELD(Flag2, flag2, int32)
  KESTRUM_STYLE_FIELD(Flag3, flag3, int32)
  KESTRUM_STYLE_FIELD(Real1, real1, QdReal)
  KESTRUM_STYLE_FIELD(Real2, real2, QdReal)
  KESTRUM_STYLE_FIELD(Real3, real3, QdReal)
  KESTRUM_STYLE_FIELD(Real4, real4, QdReal)
  KESTRUM_STYLE_FIELD(Real5, real5, QdReal)
  KESTRUM_STYLE_FIELD(Real6, real6, QdReal)
  KESTRUM_STYLE_FIELD(Real7, real7, QdReal)
  KESTRUM_STYLE_FIELD(Choice1, choice1, int32)
  KESTRUM_STYLE_FIELD(Flag4, flag4, int32)
  KESTRUM_STYLE_FIELD(Choice2, choice2, int32)
  KESTRUM_STYLE_FIELD(Choice3, choice3, int32)
#undef KESTRUM_STYLE_FIELD

 protected:
  virtual StyleSettings Settings() const = 0;
  // An implementation may run change on a copy and drop the result, and as nothing is returned the
  // caller is not told. To learn whether an edit was kept, read the field back.
  virtual void Update(const std::function<void(StyleSettings&)>& change) = 0;
};

// Settings of no style: the dialog's working copy.
class ScratchTrapStyleData final : public TrapStyleDataBase {
 public:
  using TrapStyleDataBase::TrapStyleDataBase;
  void CopyFrom(const ITrapStyleData* other) override;

 protected:
  StyleSettings Settings() const override { return s; }
  void Update(const std::function<void(StyleSettings&)>& change) override { change(s); }

 private:
  StyleSettings s;
};

// The settings of a style in a table; setting one is an undoable change.
class StoredTrapStyleData final : public TrapStyleDataBase {
 public:
  using TrapStyleDataBase::TrapStyleDataBase;
  QdString GetName() const override;
  // Reads the source in full, then makes a single Update. If the source's name differs and is
  // already taken in this table, an unlocked style takes none of the settings.
  void CopyFrom(const ITrapStyleData* other) override;

 protected:
  StyleSettings Settings() const override;
  // Edits a copy and records it after the checks pass, so a refused edit leaves the table as it
  // was. Style 0 refuses every edit; the other fixed styles take new settings but keep their name.
  void Update(const std::function<void(StyleSettings&)>& change) override;

 private:
  WorkspaceModel* Workspace() const;
};

class TrapStyleNameLock final : public CQdUnknown<ITrapStyleNameLock> {
 public:
  using CQdUnknown::CQdUnknown;
  bool16 IsNameLocked() const override;
};

// Holds no fields: the workspace is found through the object's database at each use, and an index
// is a position in its style list. Erasing an earlier style shifts the index, while the UID from
// GetStyleRef stays with its style.
class TrapStyleTable final : public CQdUnknown<ITrapStyleTable> {
 public:
  using CQdUnknown::CQdUnknown;
  int32 GetStyleCount() const override;
  int32 GetFixedStyleCount() const override;
  void GetStyleName(int32 index, QdString& name) const override;
  int32 FindStyleByName(const QdString& name) const override;
  int32 FindStyleByUID(UID style) const override;
  UIDRef GetStyleRef(int32 index) const override;
  UIDRef GetDefaultStyleRef() const override;
  QdString GetDefaultStyleName() const override;
  // Returns base itself when it is free. With "Heavy copy" and "Heavy copy 2" both taken, base
  // "Heavy copy 2" is cut back to "Heavy" under the default patterns, and the result is "Heavy
  // copy 3".
  QdString MakeUniqueName(const QdString& base) const override;
  int32 CanEditStyle(int32 index) const override;
  int32 CanDeleteStyle(int32 index) const override;
  ErrorCode CreateStyle(const QdString& name, int32 insertMode, int32 options,
                        bool16 makeDefault) override;
  ErrorCode AddStyle(int32 initialSettings, const QdString& name) override;
  ErrorCode ReplaceStyleData(int32 index, const ITrapStyleData* data, int32 changeKind,
                             bool16 keepName, bool16 keepUsage, bool16 makeDefault) override;
  UIDList GetUsedStyles(const UIDList& candidates, int32 scope) const override;
  ErrorCode LoadStylesFrom(const UIDRef& source, RangeProgressBar* progress) override;

  WorkspaceModel* Workspace() const;

 private:
  ErrorCode CheckNewName(const std::string& name) const;
  // The name is checked before the object is made, so a refused name creates nothing. CheckNewName
  // also refuses a missing workspace, which is why Append uses the pointer without testing it.
  ErrorCode Append(const StyleSettings& settings, const char* stepName);
  // The tests' record of calls: its arguments are made only while a test keeps one.
  bool Journaling() const;
  void Journal(const char* call, nlohmann::json args) const;
};

class TrapStyleUtils final : public CQdUnknown<ITrapStyleUtils> {
 public:
  using CQdUnknown::CQdUnknown;
  ITrapStyleTable* QueryTrapStyleTable(const IDocument* document) const override;
  ErrorCode ApplyStyleToPages(const UIDList& pages, const UIDRef& style) override;
  ErrorCode DeleteStyles(ITrapStyleTable* table, const std::vector<int32>* indices, bool16 replace,
                         const UIDList* usage, const UIDRef* replacement) override;
  UIDList GetStyleUsage(const IDocument* document,
                        const std::vector<QdString>* names) const override;
};

class TrapStyleDialogMode final : public CQdUnknown<ITrapStyleDialogMode> {
 public:
  using CQdUnknown::CQdUnknown;
  void SetMode(int32 m) override { mode = m; }
  int32 GetMode() const override { return mode; }

 private:
  int32 mode = 0;
};

class UIDListHolder final : public CQdUnknown<IUIDListHolder> {
 public:
  using CQdUnknown::CQdUnknown;
  // Takes ownership: the list must come from new, and the one held before is deleted, so a pointer
  // got earlier from GetList then dangles.
  void SetList(UIDList* l) override { list.reset(l); }
  const UIDList* GetList() const override { return list.get(); }

 private:
  std::unique_ptr<UIDList> list;
};

}  // namespace kestrum::host
