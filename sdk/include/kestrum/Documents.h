// Documents, their pages and workspaces, and the utilities that reach the active document.
#pragma once

#include <kestrum/Files.h>
#include <kestrum/Session.h>

class KESTRUM_API IDocument : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 3586;
  // The document's workspace, in the document's database.
  virtual UIDRef GetWorkspaceRef() const = 0;
  virtual IDataBase* GetDocDataBase() const = 0;
  virtual QdString GetName() const = 0;
  // Empty for a document never saved.
  virtual KsFile GetFile() const = 0;
  virtual bool16 IsModified() const = 0;
};

// A document's workspace; its boss carries ISubject and ITrapStyleTable.
class KESTRUM_API IDocumentWorkspace : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 8705;
};

// The pages of a document, in document order.
class KESTRUM_API IPageList : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 1324;
  virtual int32 GetPageCount() const = 0;
  // kInvalidUID beyond the range.
  virtual UID GetNthPageUID(int32 index) const = 0;
  virtual int32 GetPageIndex(UID page) const = 0;
  // The label a user reads for the page, by the session's numbering preference.
  virtual QdString GetPageLabel(UID page) const = 0;
  // The pages as a text such as "1-3, 5" or "A1-A3, B2" (section numbering) or "1-3, 5"
  // of absolute positions. The flags choose the form.
  virtual void GetPageRangeText(const UIDList& pages, QdString& text, bool16 sectionNumbering,
                                bool16 absoluteNumbering, int32 prefixForm, bool16 reverse,
                                bool16 collapseRuns, bool16 spaceAfterComma) const = 0;
};

// Session preference: how page numbers are shown.
class KESTRUM_API IPageNumberingPrefs : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 19462;
  // kFalse: section numbering; kTrue: absolute numbering.
  virtual bool16 GetNumberingMode() const = 0;
  virtual void SetNumberingMode(bool16 absolute) = 0;
};

// On a page: its trap style.
class KESTRUM_API IPageTrapStyle : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 2590;
  // kInvalidUID when the page has none.
  virtual UID GetTrapStyleUID() const = 0;
};

class KESTRUM_API IDocumentList : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 103;
  virtual int32 GetDocCount() const = 0;
  // Not AddRef'd.
  virtual IDocument* GetNthDoc(int32 index) const = 0;
  // The open document of that file, not AddRef'd; null when it is not open.
  virtual IDocument* FindDocument(const KsFile& file) const = 0;
};

class KESTRUM_API IActiveDocumentUtils : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 118846;
  // Not AddRef'd; null when no document is open.
  virtual IDocument* GetFrontDocument() const = 0;
  // Appends the pages selected in the front document.
  virtual void GetSelectedPages(UIDList& pages, void* layoutData, void* selection,
                                int32 flags) const = 0;
  // The owner of the style table the panel shows: the front document's workspace, or the
  // application's workspace. AddRef'd.
  virtual IQdUnknown* QueryActiveStyleOwner() const = 0;
};

class KESTRUM_API IDocumentFileUtils : public IQdUnknown {
 public:
  static constexpr QdIID kDefaultIID = 90889;
  // Opens the document of file. With reportErrors set, a file that cannot be opened is also
  // shown to the user as an error alert naming the file and what is wrong. With makeFront off
  // the document opens without a window and does not become the front document.
  virtual ErrorCode OpenDocument(UIDRef& document, const KsFile& file, int32 openFlags,
                                 bool16 reportErrors, int32 lockMode, bool16 asCopy,
                                 bool16 makeFront) = 0;
  // closeMode 2: without asking to save.
  virtual ErrorCode CloseDocument(const UIDRef& document, int32 closeMode) = 0;
};
