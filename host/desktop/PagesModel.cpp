/*
 * Presents a document's pages to Qt views as a two-level tree, sections on top and their pages
 * beneath. The model stores no page, only where each section starts and how many pages it has; row
 * text is fetched from the host when a view asks for it. Positions and indexes are converted
 * through those two arrays, which change only inside a model reset. Sync drives everything: it
 * compares the host's version counters with those last drawn and emits a reset or dataChanged for
 * what differs. Until its first run with the host running, the model has no rows.
 */
#include "desktop/PagesModel.h"

#include <algorithm>
#include <climits>

#include "desktop/DesktopStrings.h"
#include "desktop/QtConvert.h"

namespace kestrum::desktop {

namespace model = host::model;
using host::PageRange;

// A page's index carries its section + 1 as its internal id; a section's carries 0.
PagesModel::PagesModel(Desktop& owner, IDocument* doc, QObject* parent)
    : QAbstractItemModel(parent), desktop(owner), document(doc) {}

QModelIndex PagesModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column > 1) return {};
  if (!parent.isValid())
    return row < SectionCount() ? createIndex(row, column, quintptr{0}) : QModelIndex();
  // Pages have no children, so a parent with a non-zero id yields an invalid index.
  if (parent.internalId() != 0 || parent.row() >= SectionCount()) return {};
  if (row >= counts[static_cast<size_t>(parent.row())]) return {};
  // The third page of the second section gets row 2 and id 2.
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex PagesModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  // Id 2 leads back to section row 1. The parent is given in column 0 because rowCount lets only
  // that column have children.
  return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
}

int PagesModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return SectionCount();
  if (parent.internalId() != 0 || parent.column() != 0) return 0;
  return counts[static_cast<size_t>(parent.row())];
}

int PagesModel::columnCount(const QModelIndex&) const { return 2; }

bool PagesModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

int32 PagesModel::PositionOf(const QModelIndex& index) const {
  if (!index.isValid() || index.internalId() == 0) return -1;
  // With starts {0, 4, 9}, the index with id 2 and row 3 is position 4 + 3 = 7.
  return starts[index.internalId() - 1] + index.row();
}

int PagesModel::SectionAt(int32 position) const {
  // Finds the first section starting after position and steps back one. With counts {4, 0, 5},
  // starts is {0, 4, 4}, and position 4 gives section 2, passing over the empty one. A negative
  // position, or a document without sections, gives -1; a position past the end gives the last
  // section, so callers must check its count.
  auto after = std::upper_bound(starts.begin(), starts.end(), position);
  return static_cast<int>(after - starts.begin()) - 1;
}

QModelIndex PagesModel::IndexOfPage(int32 position, int column) const {
  int section = SectionAt(position);
  if (section < 0) return {};
  int row = position - starts[static_cast<size_t>(section)];
  // Refuses positions past the last page, for which SectionAt still answers with the last section.
  if (row >= counts[static_cast<size_t>(section)]) return {};
  return createIndex(row, column, static_cast<quintptr>(section) + 1);
}

QVariant PagesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !desktop.Running()) return {};
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  Host& host = desktop.GetHost();
  if (index.internalId() == 0) {
    // A section reads as its first and last pages' labels.
    if (index.column() != 0) return {};
    const size_t s = static_cast<size_t>(index.row());
    if (counts[s] == 0) return {};
    const int32 pages = model::PageCount(host, document);
    // The host may already have fewer pages than starts and counts describe, until the next Sync;
    // the section then reads as blank rather than asking for a page that is gone.
    if (starts[s] + counts[s] > pages) return {};
    return Q(Cut(model::PageAt(host, document, starts[s]).label)) + QStringLiteral("-") +
           Q(Cut(model::PageAt(host, document, starts[s] + counts[s] - 1).label));
  }
  const int32 position = PositionOf(index);
  // The same guard for a single page whose position the host no longer has.
  if (position < 0 || position >= model::PageCount(host, document)) return {};
  const host::PageInfo page = model::PageAt(host, document, position);
  return Q(Cut(index.column() == 0 ? page.label : page.styleDisplay));
}

QVariant PagesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return Text(section == 0 ? "kDesktopPageColumn" : "kDesktopStyleColumn");
}

Qt::ItemFlags PagesModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  if (index.internalId() == 0) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

std::vector<PageRange> PagesModel::RangesOf(const QItemSelection& selection) const {
  std::vector<PageRange> ranges;
  ranges.reserve(static_cast<size_t>(selection.size()));
  for (const QItemSelectionRange& range : selection) {
    QModelIndex parent = range.parent();
    if (!parent.isValid() || parent.internalId() != 0) continue;  // sections are not pages
    const int32 start = starts[static_cast<size_t>(parent.row())];
    ranges.push_back({start + range.top(), start + range.bottom()});
  }
  // Sorted by first position, so that the merge below need only look at the last range it wrote.
  std::sort(ranges.begin(), ranges.end(),
            [](const PageRange& a, const PageRange& b) { return a.first < b.first; });
  // Both columns' ranges, and touching ones, become one.
  std::vector<PageRange> merged;
  for (const PageRange& r : ranges) {
    // The + 1 joins neighbours as well as overlaps: {2, 5} from each column and {6, 8} become {2,
    // 8}.
    if (!merged.empty() && r.first <= merged.back().last + 1)
      merged.back().last = std::max(merged.back().last, r.last);
    else
      merged.push_back(r);
  }
  return merged;
}

QItemSelection PagesModel::SelectionOf(const std::vector<PageRange>& ranges) const {
  QItemSelection selection;
  for (PageRange r : ranges) {
    // A range over sections goes as one range per section.
    while (r.first <= r.last) {
      int section = SectionAt(r.first);
      if (section < 0) break;
      const size_t s = static_cast<size_t>(section);
      // Cut at the section's end, since both corners of a QItemSelectionRange must have the same
      // parent. With sections of 4 and 5 pages, 2 to 6 becomes 2 to 3 and 4 to 6.
      const int32 end = std::min(r.last, starts[s] + counts[s] - 1);
      if (end >= r.first)
        selection.append(QItemSelectionRange(IndexOfPage(r.first, 0), IndexOfPage(end, 1)));
      // Past the last page end falls short of r.first; taking the larger of the two still moves
      // forward, so the loop ends.
      r.first = std::max(end, r.first) + 1;
    }
  }
  return selection;
}

void PagesModel::ReadSections() {
  starts.clear();
  counts.clear();
  int32 next = 0;
  for (const host::SectionSpec& section : model::Sections(desktop.GetHost(), document)) {
    // Each start is the sum of the counts before it, so starts stays in ascending order, as the
    // binary search in SectionAt requires.
    starts.push_back(next);
    counts.push_back(section.pages);
    next += section.pages;
  }
}

void PagesModel::PagesChanged(PageRange range, int column) {
  while (range.first <= range.last) {
    int section = SectionAt(range.first);
    if (section < 0) return;
    const size_t s = static_cast<size_t>(section);
    // One signal per section, because dataChanged takes two corners under the same parent.
    const int32 end = std::min(range.last, starts[s] + counts[s] - 1);
    // The rest of the range lies past the last page, so there is no row to tell of.
    if (end < range.first) return;
    emit dataChanged(IndexOfPage(range.first, column), IndexOfPage(end, column), {Qt::DisplayRole});
    range.first = end + 1;
  }
}

void PagesModel::RangesChanged(const std::vector<PageRange>& ranges, int column) {
  constexpr size_t kFewRanges = 32;
  if (ranges.size() <= kFewRanges) {
    for (const PageRange& range : ranges) PagesChanged(range, column);
    return;
  }
  if (shownPages) {
    const PageRange shown = shownPages();
    for (const PageRange& range : ranges) {
      // With pages 100 to 140 in sight, 90 to 110 is cut to 100 to 110, while 0 to 50 becomes 100
      // to 50, which is empty and dropped.
      PageRange seen{std::max(range.first, shown.first), std::min(range.last, shown.last)};
      if (seen.first <= seen.last) PagesChanged(seen, column);
    }
    return;
  }
  // Each span starts out empty, with first above last, so a section no range touches is skipped at
  // the end. Ranges 2 to 3 and 20 to 25 in one section become one signal for 2 to 25, which also
  // covers unchanged rows.
  std::vector<PageRange> spans(starts.size(), PageRange{INT32_MAX, -1});
  for (const PageRange& range : ranges)
    for (int32 first = range.first; first <= range.last;) {
      const int section = SectionAt(first);
      if (section < 0) break;
      const size_t s = static_cast<size_t>(section);
      const int32 end = std::min(range.last, starts[s] + counts[s] - 1);
      spans[s].first = std::min(spans[s].first, first);
      spans[s].last = std::max(spans[s].last, end);
      first = end + 1;
    }
  for (const PageRange& span : spans)
    if (span.first <= span.last) PagesChanged(span, column);
}

int32 PagesModel::PageNear(const QModelIndex& index, int32 otherwise) const {
  if (!index.isValid()) return otherwise;
  const int32 position = PositionOf(index);
  if (position >= 0) return position;
  const size_t section = static_cast<size_t>(index.row());
  return section < starts.size() ? starts[section] : otherwise;
}

void PagesModel::AllPagesChanged(int column) {
  for (size_t s = 0; s < starts.size(); ++s)
    if (counts[s] > 0) PagesChanged({starts[s], starts[s] + counts[s] - 1}, column);
}

std::unordered_map<UID, std::string> PagesModel::StyleNames() const {
  std::unordered_map<UID, std::string> now;
  for (auto& [uid, name] : model::StyleNames(desktop.GetHost(), document))
    now.emplace(uid, std::move(name));
  return now;
}

std::vector<PageRange> PagesModel::PagesOfRenamedStyles() {
  std::unordered_map<UID, std::string> now = StyleNames();
  std::vector<UID> renamed;
  for (const auto& [uid, name] : now) {
    auto was = names.find(uid);
    // A style missing from names is new, not renamed, and is left out.
    if (was != names.end() && was->second != name) renamed.push_back(uid);
  }
  // Replaced only after the comparison; a second call without a further rename finds nothing.
  names = std::move(now);
  return model::PagesWithStyles(desktop.GetHost(), document, renamed);
}

PagesModel::Synced PagesModel::Sync() {
  // drawn is left as it was, so changes are still noticed by a later Sync.
  if (!desktop.Running()) return {};
  Host& host = desktop.GetHost();
  const host::DocumentVersions versions = model::VersionsOf(host, document);
  Drawn now{versions.pages,
            versions.pageStyles,
            versions.pageSelection,
            versions.styleNames,
            model::SessionVersionsOf(host).labels,
            host.Locale()};
  if (!drawnOnce || now.pages != drawn.pages) {
    // Other sections or pages: nothing drawn holds.
    beginResetModel();
    // The arrays must change between beginResetModel and endResetModel, as every index handed out
    // before depends on them.
    ReadSections();
    endResetModel();
    names = StyleNames();
    drawnOnce = true;
    drawn = now;
    // A reset makes views drop their open sections and their selection, so both must be restored.
    return {true, true};
  }
  if (now.labels != drawn.labels || now.locale != drawn.locale) {
    // Every label follows the numbering, every fixed style's name the locale, the columns'
    // titles too.
    if (now.locale != drawn.locale) emit headerDataChanged(Qt::Horizontal, 0, 1);
    for (int s = 0; s < SectionCount(); ++s) emit dataChanged(SectionIndex(s), SectionIndex(s));
    AllPagesChanged(0);
    AllPagesChanged(1);
    // All rows have been told already, but names must still catch up, or the next rename would be
    // compared with outdated names.
    if (now.styleNames != drawn.styleNames) names = StyleNames();
  } else {
    if (now.pageStyles != drawn.pageStyles) {
      if (auto restyled = model::PagesRestyledSince(host, document, drawn.pageStyles)) {
        std::vector<PageRange> ranges;
        // Joins consecutive positions: 3, 4, 5, 9 become {3, 5} and {9, 9}.
        for (size_t i = 0; i < restyled->size();) {
          size_t j = i;
          while (j + 1 < restyled->size() && (*restyled)[j + 1] == (*restyled)[j] + 1) ++j;
          ranges.push_back({(*restyled)[i], (*restyled)[j]});
          i = j + 1;
        }
        RangesChanged(ranges, 1);
      } else {
        // The host gave no list of restyled pages, so the whole style column is told.
        AllPagesChanged(1);
      }
    }
    if (now.styleNames != drawn.styleNames) RangesChanged(PagesOfRenamedStyles(), 1);
  }
  // Compared before drawn is overwritten on the next line.
  const bool selection = now.pageSelection != drawn.pageSelection;
  drawn = now;
  return {false, selection};
}

void PagesModel::SelectionHanded() {
  // Only the selection counter is brought up to date; other changes still show at the next Sync.
  // Call it after the host has taken the selection, or the counter read here is too old.
  drawn.pageSelection = model::VersionsOf(desktop.GetHost(), document).pageSelection;
}

}  // namespace kestrum::desktop
