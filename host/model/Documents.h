// Documents, pages, workspaces, the session and the utilities that reach the active document.
#pragma once

#include <kestrum/Documents.h>

#include <string>
#include <string_view>

namespace kestrum::host {

class DocumentModel;

class SessionImpl final : public CQdUnknown<ISession> {
 public:
  using CQdUnknown::CQdUnknown;
  IActiveContext* GetActiveContext() const override;
  IApplication* QueryApplication() const override;
  IWorkspace* QuerySessionWorkspace() const override;
};

class ApplicationImpl final : public CQdUnknown<IApplication> {
 public:
  using CQdUnknown::CQdUnknown;
  IDocumentList* QueryDocumentList() const override;
};

class DocumentListImpl final : public CQdUnknown<IDocumentList> {
 public:
  using CQdUnknown::CQdUnknown;
  int32 GetDocCount() const override;
  IDocument* GetNthDoc(int32 index) const override;
  IDocument* FindDocument(const KsFile& file) const override;
};

class ActiveContextImpl final : public CQdUnknown<IActiveContext> {
 public:
  using CQdUnknown::CQdUnknown;
  IDocument* GetContextDocument() const override;
};

class WorkspaceImpl final : public CQdUnknown<IWorkspace> {
 public:
  using CQdUnknown::CQdUnknown;
};

class DocumentWorkspaceImpl final : public CQdUnknown<IDocumentWorkspace> {
 public:
  using CQdUnknown::CQdUnknown;
};

class DocumentImpl final : public CQdUnknown<IDocument> {
 public:
  using CQdUnknown::CQdUnknown;
  UIDRef GetWorkspaceRef() const override;
  IDataBase* GetDocDataBase() const override;
  QdString GetName() const override;
  KsFile GetFile() const override;
  bool16 IsModified() const override;
};

class PageListImpl final : public CQdUnknown<IPageList> {
 public:
  using CQdUnknown::CQdUnknown;
  int32 GetPageCount() const override;
  UID GetNthPageUID(int32 index) const override;
  int32 GetPageIndex(UID page) const override;
  QdString GetPageLabel(UID page) const override;
  // sectionNumbering / absoluteNumbering choose the labels (absolute wins when both are set,
  // the session's preference when neither is). prefixForm: with section labels 0 leaves the
  // section prefix out, anything else writes it ("A1"); with absolute numbers 3 marks them
  // with '+' ("+7", as the page range field reads them back), anything else writes plain
  // numbers. reverse lists the pages last first; collapseRuns writes consecutive pages of one
  // section as "A1-A3"; spaceAfterComma joins runs with ", " instead of ",".
  void GetPageRangeText(const UIDList& pages, QdString& text, bool16 sectionNumbering,
                        bool16 absoluteNumbering, int32 prefixForm, bool16 reverse,
                        bool16 collapseRuns, bool16 spaceAfterComma) const override;
};

class PageTrapStyleImpl final : public CQdUnknown<IPageTrapStyle> {
 public:
  using CQdUnknown::CQdUnknown;
  UID GetTrapStyleUID() const override;
};

class PageNumberingPrefsImpl final : public CQdUnknown<IPageNumberingPrefs> {
 public:
  using CQdUnknown::CQdUnknown;
  bool16 GetNumberingMode() const override { return absolute; }
  void SetNumberingMode(bool16 value) override;

 private:
  bool16 absolute = kFalse;
};

class ActiveDocumentUtilsImpl final : public CQdUnknown<IActiveDocumentUtils> {
 public:
  using CQdUnknown::CQdUnknown;
  IDocument* GetFrontDocument() const override;
  void GetSelectedPages(UIDList& pages, void* layoutData, void* selection,
                        int32 flags) const override;
  IQdUnknown* QueryActiveStyleOwner() const override;
};

// The session's page numbering: true for absolute numbers.
bool AbsoluteNumbering();
// Parses a page range text against the document (see model::ParsePageRange).
bool ParsePageRangeText(const DocumentModel& doc, bool absolute, std::string_view text,
                        UIDList& out, std::string& error);

}  // namespace kestrum::host
