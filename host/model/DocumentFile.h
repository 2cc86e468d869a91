// The host's document files: reading, writing with an atomic replace, and IDocumentFileUtils.
#pragma once

#include <kestrum/Documents.h>

#include <memory>
#include <string>

namespace kestrum::host {

class Model;
class DocumentModel;

inline constexpr const char* kDocumentFormat = "kestrum-document";
inline constexpr int kDocumentVersion = 1;
inline constexpr const char* kDocumentExtension = "kdoc";
inline constexpr const char* kTemplateExtension = "kdot";
// The largest file read as a document: room for the most pages and styles a document holds.
inline constexpr int64 kMaxDocumentFileBytes = int64{256} << 20;

// The document of the file, not yet open; null with code and a message naming the file.
std::unique_ptr<DocumentModel> ReadDocumentFile(Model& model, const std::string& path,
                                                ErrorCode& code, std::string& message);
// Writes the document to path through a temporary file in the same directory, so that a
// failure leaves the old file whole. The document's file and saved state change only on
// success.
ErrorCode WriteDocumentFile(DocumentModel& doc, const std::string& path, std::string& message);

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
