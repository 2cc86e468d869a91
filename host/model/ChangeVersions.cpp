// The model's change counters: what moves them, and the log that tells which pages took another
// style since a count, so that a view redraws those pages and no others.
#include <algorithm>

#include "model/Model.h"

namespace kestrum::host {

namespace {

// Pages a workspace tells page by page at least, however small its document: beyond them (and
// beyond its page count) the oldest half goes.
constexpr size_t kRestyledPagesKept = 4096;

}  // namespace

void WorkspaceModel::Count(const WorkspaceChange& change) noexcept {
  const uint64 now = model.NextVersion();
  if (const auto* settings = std::get_if<SettingsChange>(&change)) {
    stylesVersion = now;
    if (settings->before.name != settings->after.name) styleNamesVersion = now;
  } else if (const auto* pages = std::get_if<PagesChange>(&change)) {
    pageStylesVersion = now;
    const size_t count = state.pageStyles.size();
    // A change of most of the pages is as cheap to redraw whole as to tell page by page.
    if (pages->before.size() > count / 2) {
      ForgetRestyledBefore(now);
      return;
    }
    try {
      for (const auto& entry : pages->before) restyledPages.push_back(entry.first);
      restyles.push_back({now, restyledPages.size()});
    } catch (...) {
      ForgetRestyledBefore(now);
      return;
    }
    if (restyledPages.size() <= std::max(kRestyledPagesKept, count)) return;
    // The oldest changes go until at most half the pages are left; those left stay whole.
    const size_t cut = restyledPages.size() - restyledPages.size() / 2;
    auto kept = std::partition_point(restyles.begin(), restyles.end(),
                                     [&](const Restyle& r) { return r.end <= cut; });
    if (kept == restyles.begin()) return;
    const size_t dropped = std::prev(kept)->end;
    restyledFrom = std::prev(kept)->version;
    restyledPages.erase(restyledPages.begin(),
                        restyledPages.begin() + static_cast<std::ptrdiff_t>(dropped));
    restyles.erase(restyles.begin(), kept);
    for (Restyle& r : restyles) r.end -= dropped;
  } else {
    // Styles joining or leaving, or another default: the table changed, no name did.
    stylesVersion = now;
  }
}

void WorkspaceModel::CountAll() noexcept {
  const uint64 now = model.NextVersion();
  stylesVersion = styleNamesVersion = pageStylesVersion = now;
  ForgetRestyledBefore(now);
}

void WorkspaceModel::ForgetRestyledBefore(uint64 version) noexcept {
  restyles.clear();
  restyledPages.clear();
  restyledFrom = version;
}

std::optional<std::vector<int32>> WorkspaceModel::PagesRestyledSince(uint64 since) const {
  if (since < restyledFrom) return std::nullopt;
  auto first = std::partition_point(restyles.begin(), restyles.end(),
                                    [&](const Restyle& r) { return r.version <= since; });
  const size_t from = first == restyles.begin() ? 0 : std::prev(first)->end;
  std::vector<int32> pages(restyledPages.begin() + static_cast<std::ptrdiff_t>(from),
                           restyledPages.end());
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

void DocumentModel::SetSelection(UIDList selected) {
  if (selected.GetDataBase() == selection.GetDataBase() && selected.UIDs() == selection.UIDs())
    return;
  selection = std::move(selected);
  selectionVersion = model.NextVersion();
}

}  // namespace kestrum::host
