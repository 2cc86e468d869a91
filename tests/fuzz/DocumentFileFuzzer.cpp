// The document file reader: any bytes give a document or a message naming the file.
#include <cstdio>
#include <cstdlib>

#include "FuzzHost.h"
#include "model/ModelApi.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  namespace model = kestrum::host::model;
  kestrum::host::Host& host = fuzz::SharedHost();
  static const std::string path = fuzz::ScratchFile("document.kdoc");
  fuzz::WriteScratch(path, data, size);
  ErrorCode code = kSuccess;
  IDocument* document = model::OpenDocumentFile(host, path, true, &code);
  if (document) {
    // What was read must save and close again.
    if (model::SaveDocument(host, document, path + ".saved") != kSuccess) {
      std::fprintf(stderr, "an opened document does not save: %s\n",
                   model::LastFileError(host).c_str());
      std::abort();
    }
    model::CloseDocument(host, document);
  } else if (code == kSuccess || model::LastFileError(host).find(path) == std::string::npos) {
    std::fprintf(stderr, "a refused file without its reason: %s\n",
                 model::LastFileError(host).c_str());
    std::abort();
  } else if (model::LastFileError(host).size() > path.size() + 400) {
    // A message quotes what it must, not the file's content.
    std::fprintf(stderr, "a message of %zu bytes\n", model::LastFileError(host).size());
    std::abort();
  }
  model::DeliverLazyNotifications(host);
  fuzz::ExpectBalanced();
  return 0;
}
