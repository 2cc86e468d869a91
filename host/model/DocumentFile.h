// The host's document files: reading, writing with an atomic replace, and IDocumentFileUtils.
#pragma once

#include <kestrum/Documents.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/ModelApi.h"

namespace kestrum::host {

class Model;
class DocumentModel;

inline constexpr const char* kDocumentFormat = "kestrum-document";
inline constexpr int kDocumentVersion = 1;
inline constexpr const char* kDocumentExtension = "kdoc";
inline constexpr const char* kTemplateExtension = "kdot";
// The largest file read as a document: room for the most pages and styles a document holds.
inline constexpr int64 kMaxDocumentFileBytes = int64{256} << 20;

// What the user is told of a file, in the user's locale: key's text with values filled in.
std::string FileText(const char* key, const std::vector<std::string>& values = {});
// A system error as the user reads it, in the user's locale.
std::string SystemReason(int error);
// The tables of both, added to the host once it starts.
void AddFileTexts(Host& host);

// The document of the file, not yet open; null with code and a message naming the file.
std::unique_ptr<DocumentModel> ReadDocumentFile(Model& model, const std::string& path,
                                                ErrorCode& code, std::string& message);
// Where a save to path writes: through symbolic links to the file they name, never a folder.
// Sets target to that file's full path; or gives why not, naming path in the user's terms.
std::optional<std::string> SaveTarget(const std::string& path, const std::string& documentName,
                                      std::string& target);
// The change, when a save of doc to requested (written to target, as SaveTarget gives it)
// would replace a file another program changed, or write through a link put in place of the
// document's own file.
std::optional<DiskChange> ChangeOnDisk(const DocumentModel& doc, const std::string& requested,
                                       const std::string& target);
// Writes the document to path (as SaveTarget gives it) through a temporary file in the same
// folder, so that a failure leaves the old file whole, keeping the old file's owner, group,
// permissions and attributes. The document's file, stamp and saved state change only on success.
// Temporaries that killed saves left in the folder go first.
ErrorCode WriteDocumentFile(DocumentModel& doc, const std::string& path, std::string& message);
// Writes the document's current state to path the same way, as a file of the user's alone
// (0600); the document's file, stamp and saved state stay as they are.
ErrorCode WriteDocumentCopy(DocumentModel& doc, const std::string& path, std::string& message);

class DocumentFileUtilsImpl final : public CQdUnknown<IDocumentFileUtils> {
 public:
  using CQdUnknown::CQdUnknown;
  // openFlags and lockMode mean nothing to this host. reportErrors shows a failure as an error
  // alert; asCopy (and a template file) opens an untitled copy.
  ErrorCode OpenDocument(UIDRef& document, const KsFile& file, int32 openFlags, bool16 reportErrors,
                         int32 lockMode, bool16 asCopy, bool16 makeFront) override;
  // Every close mode closes without saving: the stand-in host saves only when told to.
  ErrorCode CloseDocument(const UIDRef& document, int32 closeMode) override;
};

}  // namespace kestrum::host
