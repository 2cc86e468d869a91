// A document's pages by section, as a model over the host's pages: no object per page, each
// row asked of the host when it is drawn. Sync() tells the views what changed since it last
// did, by the host's change counters, and nothing else.
#pragma once

#include <QAbstractItemModel>
#include <QItemSelection>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/Desktop.h"
#include "model/ModelApi.h"

namespace kestrum::desktop {

class PagesModel final : public QAbstractItemModel {
  Q_OBJECT

 public:
  PagesModel(Desktop& owner, IDocument* document, QObject* parent);

  IDocument* Document() const { return document; }
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The page's position in the document; -1 for a section's row.
  int32 PositionOf(const QModelIndex& index) const;
  QModelIndex IndexOfPage(int32 position, int column = 0) const;
  int SectionCount() const { return static_cast<int>(starts.size()); }
  QModelIndex SectionIndex(int section) const { return createIndex(section, 0, quintptr{0}); }

  // The pages of a selection, as ranges of positions; and the host's ranges as a selection of
  // whole rows.
  std::vector<host::PageRange> RangesOf(const QItemSelection& selection) const;
  QItemSelection SelectionOf(const std::vector<host::PageRange>& ranges) const;

  // Tells the views what changed in the host since the last time, and what a view must do
  // itself: open the sections again after a reset, draw the host's page selection again.
  struct Synced {
    bool reset = false;
    bool selection = false;
  };
  Synced Sync();
  // The selection the view has handed to the host: no news to draw back.
  void SelectionHanded();
  // The pages its view shows now (an empty range when none). A view answers each dataChanged by
  // finding its rows on screen, so many changed ranges are told where they are in sight only:
  // a row out of sight is read again when it comes into sight.
  void SetShownPages(std::function<host::PageRange()> shown) { shownPages = std::move(shown); }
  // A row's page; a section's row stands for its first page; no row: otherwise.
  int32 PageNear(const QModelIndex& index, int32 otherwise) const;
  int32 PageCount() const { return starts.empty() ? 0 : starts.back() + counts.back(); }

 private:
  struct Drawn {
    uint64 pages = 0, pageStyles = 0, pageSelection = 0, styleNames = 0, labels = 0;
    std::string locale;
  };
  void ReadSections();
  // Tells dataChanged for the pages of a range of positions in a column, section by section.
  void PagesChanged(host::PageRange range, int column);
  // The same for many ranges: past a few, only their pages in sight (or, without a view that
  // tells, each section's span of them).
  void RangesChanged(const std::vector<host::PageRange>& ranges, int column);
  void AllPagesChanged(int column);
  int SectionAt(int32 position) const;
  // The pages whose style's name changed since the names were last read.
  std::vector<host::PageRange> PagesOfRenamedStyles();
  std::unordered_map<UID, std::string> StyleNames() const;

  Desktop& desktop;
  IDocument* document;
  std::vector<int32> starts;  // each section's first page position
  std::vector<int32> counts;  // each section's pages
  bool drawnOnce = false;
  Drawn drawn;
  std::unordered_map<UID, std::string> names;  // the styles' stored names, as last drawn
  std::function<host::PageRange()> shownPages;
};

}  // namespace kestrum::desktop
