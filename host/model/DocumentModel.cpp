/*
 * Builds a document's database, workspace, own object and run of pages, and turns page positions
 * into sections and labels. The constructor only stores the name and sections, so Create must
 * succeed before the database or workspace is used. Pages have consecutive UIDs, which makes a
 * page's index its UID less firstPage.
 */
#include "model/DocumentModel.h"

#include "model/Model.h"
#include "model/ModelIDs.h"

namespace kestrum::host {

DocumentModel::DocumentModel(Model& owningModel, std::string documentName,
                             std::vector<SectionModel> documentSections)
    : model(owningModel), name(std::move(documentName)), sections(std::move(documentSections)) {}

DocumentModel::~DocumentModel() { Release(); }

bool DocumentModel::Create() {
  db = std::make_unique<Database>(model, this);
  workspace = std::make_unique<WorkspaceModel>(model, *db, this);
  db->SetWorkspace(workspace.get());
  selection = UIDList(db.get());
  boss = db->NewObject(kDocumentBoss);
  if (!boss || !workspace->Create()) {
    Release();
    return false;
  }
  int64 count = 0;
  for (const SectionModel& section : sections) count += section.pages;
  pageCount = static_cast<int32>(count);
  firstPage = db->ReservePages(kPageBoss, pageCount);
  // New pages take the table's default style, as pages of a new document would.
  WorkspaceState s = workspace->State();
  s.pageStyles.assign(static_cast<size_t>(pageCount), s.defaultStyle);
  workspace->Restore(s);
  pagesVersion = selectionVersion = model.NextVersion();
  return true;
}

// Can run more than once: Create calls it on failure and the destructor calls it again.
void DocumentModel::Release() {
  if (db) db->Close();
  if (workspace) workspace->Release();
  boss = nullptr;
  firstPage = kInvalidUID;
  pageCount = 0;
  selection.Clear();
}

IDocument* DocumentModel::GetDocument() const { return boss ? boss->Get<IDocument>() : nullptr; }

int32 DocumentModel::PageIndex(UID page) const {
  // With firstPage 5 and 3 pages, UIDs 5 to 7 give 0 to 2, and 8 gives -1.
  if (firstPage == kInvalidUID || page < firstPage || page - firstPage >= UID(pageCount)) return -1;
  return static_cast<int32>(page - firstPage);
}

int32 DocumentModel::SectionOf(int32 pageIndex) const {
  int32 first = 0;
  for (size_t s = 0; s < sections.size(); ++s) {
    // With sections of 4 and 6 pages, index 5 is not below 4, so first becomes 4, and 5 < 10 gives
    // section 1.
    if (pageIndex < first + sections[s].pages) return static_cast<int32>(s);
    first += sections[s].pages;
  }
  return -1;
}

std::string DocumentModel::SectionLabel(int32 pageIndex) const {
  int32 first = 0;
  for (const SectionModel& section : sections) {
    // A section starting at page index 4 with prefix "A" and start 3 labels index 5 as 3 + 5 - 4,
    // "A4".
    if (pageIndex < first + section.pages)
      return section.prefix + std::to_string(section.start + pageIndex - first);
    first += section.pages;
  }
  return {};
}

std::string DocumentModel::Label(int32 pageIndex, bool absolute) const {
  return absolute ? std::to_string(pageIndex + 1) : SectionLabel(pageIndex);
}

}  // namespace kestrum::host
