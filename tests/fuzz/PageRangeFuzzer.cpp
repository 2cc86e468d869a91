// The page-range parser: any text names pages of the document, in range, or gives a message.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "FuzzHost.h"
#include "model/ModelApi.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  namespace model = kestrum::host::model;
  kestrum::host::Host& host = fuzz::SharedHost();
  // Made once and kept for the run: 3 + 4 + 2 + 2 = 11 pages, labelled 1 to 3, A1 to A4, B7 and
  // B8, Sec.1 and Sec.2.
  static IDocument* document = [&] {
    std::string error;
    IDocument* made = model::CreateDocument(
        host, "Ranges", {{"", 1, 3}, {"A", 1, 4}, {"B", 7, 2}, {"Sec.", 1, 2}}, true, &error);
    if (!made) {
      std::fprintf(stderr, "no document: %s\n", error.c_str());
      std::abort();
    }
    return made;
  }();
  // Collected once, which holds as long as no step here adds or removes pages.
  static const std::set<UID> pages = [&] {
    std::set<UID> uids;
    for (const auto& page : model::Pages(host, document)) uids.insert(page.uid);
    return uids;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  UIDList named;
  std::string error;
  if (model::ParsePageRange(document, text, named, error)) {
    for (UID uid : named.UIDs()) {
      if (!pages.count(uid)) {
        std::fprintf(stderr, "a range names a page the document lacks: %u\n", uid);
        std::abort();
      }
    }
  } else if (error.empty()) {
    std::fprintf(stderr, "a refused range without a message\n");
    std::abort();
  }
  // An earlier input may have left a selection, so a refused range is measured against the state
  // just before the call, not against an empty selection.
  const auto before = model::SelectedPages(host, document);
  if (!model::SelectPageRange(host, document, text, error) &&
      model::SelectedPages(host, document) != before) {
    std::fprintf(stderr, "a refused range changed the selection\n");
    std::abort();
  }
  fuzz::ExpectBalanced();
  return 0;
}
