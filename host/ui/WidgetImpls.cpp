// The host's implementations of the widget interfaces.
#include <kestrum/Documents.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "core/LocalTexts.h"
#include "model/ModelApi.h"
#include "model/ModelIDs.h"
#include "ui/UIIDs.h"
#include "ui/UIPrivate.h"

namespace kestrum::host {

namespace {

WidgetNode* Node(const IQdUnknown* self) { return NodeOf(self); }

class PanelControlData final : public CQdUnknown<IPanelControlData> {
 public:
  using CQdUnknown::CQdUnknown;
  int32 Length() const override {
    WidgetNode* node = Node(this);
    return node ? static_cast<int32>(node->children.size()) : 0;
  }
  IControlView* GetWidget(int32 index) const override {
    WidgetNode* node = Node(this);
    if (!node || index < 0 || index >= Length()) return nullptr;
    return node->children[static_cast<std::size_t>(index)]->Get<IControlView>();
  }
  IControlView* FindWidget(WidgetID id, int32 depth) const override {
    Boss* found = Find(Node(this), id, depth);
    return found ? found->Get<IControlView>() : nullptr;
  }

 private:
  // The widget itself counts, at depth 0.
  static Boss* Find(WidgetNode* node, WidgetID id, int32 depth) {
    if (!node) return nullptr;
    if (node->id == id) return node->boss;
    if (depth <= 0) return nullptr;
    for (Boss* child : node->children)
      if (Boss* found = Find(NodeOf(child), id, depth - 1)) return found;
    return nullptr;
  }
};

class WidgetParent final : public CQdUnknown<IWidgetParent> {
 public:
  using CQdUnknown::CQdUnknown;
  IQdUnknown* QueryParentFor(const QdIID& iid) const override {
    for (WidgetNode* node = Node(this); node; node = node->parent)
      if (IQdUnknown* found = node->boss->QueryInterface(iid)) return found;
    if (!Node(this)) return QueryInterface(iid);
    return nullptr;
  }
  IQdUnknown* GetParent() const override {
    WidgetNode* node = Node(this);
    return node && node->parent ? node->parent->boss : nullptr;
  }
};

// Rows, selection and hit testing of a list box.
class ListBox final
    : public CQdUnknown<IListBoxStrings, IListBoxController, IListRootNode, IListNodeDisplay> {
 public:
  using CQdUnknown::CQdUnknown;

  // Rows coming and going are not news; selected rows going away are, when notify asks.
  void Clear(bool16, bool16 notify) override {
    const bool hadSelection = !selected.empty();
    if (hadSelection) SelectionChanged();
    selected.clear();
    rows.clear();
    rowSelected.clear();
    RowsChanged();
    if (notify && hadSelection) TellSelection();
  }
  void AddString(const QdString& text, int32 position, bool16, bool16) override {
    if (position < 0 || position > GetCount()) position = GetCount();
    rows.insert(rows.begin() + position, text);
    rowSelected.insert(rowSelected.begin() + position, false);
    for (int32& row : selected)
      if (row >= position) ++row;
    RowsChanged();
  }
  void RemoveString(int32 row, bool16, bool16 notify) override {
    if (row < 0 || row >= GetCount()) return;
    rows.erase(rows.begin() + row);
    const bool wasSelected = rowSelected[static_cast<std::size_t>(row)];
    if (wasSelected) std::erase(selected, row);
    rowSelected.erase(rowSelected.begin() + row);
    for (int32& r : selected)
      if (r > row) --r;
    RowsChanged();
    if (wasSelected) SelectionChanged();
    if (notify && wasSelected) TellSelection();
  }
  int32 GetCount() const override { return static_cast<int32>(rows.size()); }
  QdString GetString(int32 row) const override {
    return row >= 0 && row < GetCount() ? rows[static_cast<std::size_t>(row)] : QdString();
  }

  void GetSelected(std::vector<int32>& out) const override { out = selected; }
  void Select(int32 row, bool16, bool16 notify) override {
    if (row < 0 || row >= GetCount() || IsSelected(row)) return;
    selected.push_back(row);
    rowSelected[static_cast<std::size_t>(row)] = true;
    SelectionChanged();
    if (notify) TellSelection();
  }
  void Deselect(int32 row, bool16, bool16 notify) override {
    if (!IsSelected(row)) return;
    std::erase(selected, row);
    rowSelected[static_cast<std::size_t>(row)] = false;
    SelectionChanged();
    if (notify) TellSelection();
  }
  void DeselectAll(bool16, bool16 notify) override {
    if (selected.empty()) return;
    selected.clear();
    rowSelected.assign(rows.size(), false);
    SelectionChanged();
    if (notify) TellSelection();
  }
  bool16 IsSelected(int32 row) const override {
    return row >= 0 && row < GetCount() && rowSelected[static_cast<std::size_t>(row)];
  }

  // Rows are stacked from the list's top, from the row scrolled to the top on; the first 16
  // units of a row are its icon.
  int32 HitTestPoint(const QdPoint& windowPoint, int16* partCode) const override {
    auto answer = [&](int32 row, int16 part) {
      if (partCode) *partCode = part;
      return row;
    };
    WidgetNode* node = Node(Self());
    if (!node) return answer(-1, kNoPart);
    QdPoint at = WindowOffset(node);
    QdReal x = windowPoint.x - at.x;
    QdReal y = windowPoint.y - at.y;
    if (x < 0 || y < 0 || x >= node->frame.Width() || y >= node->frame.Height())
      return answer(-1, kNoPart);
    auto row = FirstRow(node, GetCount()) + static_cast<int32>(std::floor(y / RowHeight(node)));
    if (row >= GetCount()) return answer(-1, kBackgroundPart);
    return answer(row, x < UISubsystem::kRowIconWidth ? kRowIconPart : kRowTextPart);
  }

  NodeID GetRootNode() const override { return 0; }
  // Drawing is the shell's and the window's; the journal tells which rows were asked for.
  void RedisplayFromNode(const NodeID& node, bool16 children) override {
    WidgetNode* widget = Node(Self());
    RecordCall("IListNodeDisplay::RedisplayFromNode", {{"widget", widget ? widget->id : 0},
                                                       {"node", node},
                                                       {"children", children != 0},
                                                       {"rows", GetCount()}});
  }

  // The row height of the nearest panel that has a row mode; normal without one.
  static QdReal RowHeight(const WidgetNode* node) {
    for (; node; node = node->parent)
      if (auto* mode = node->boss->Get<IPanelRowMode>())
        return mode->IsSmallRowMode() ? IPanelRowMode::kSmallRowHeight
                                      : IPanelRowMode::kNormalRowHeight;
    return IPanelRowMode::kNormalRowHeight;
  }

  // Whole rows the list's frame shows.
  static int32 ShownRows(const WidgetNode* node) {
    return std::max(1, static_cast<int32>(std::floor(node->frame.Height() / RowHeight(node))));
  }
  // The row at the top: as scrolled, but never so far that the frame shows fewer rows than fit.
  static int32 FirstRow(const WidgetNode* node, int32 count) {
    return std::clamp(node->firstRow, 0, std::max(0, count - ShownRows(node)));
  }

  const IQdUnknown* Self() const { return static_cast<const IListBoxStrings*>(this); }

 private:
  void RowsChanged() {
    if (WidgetNode* node = Node(Self())) ++node->rowsVersion;
  }
  void SelectionChanged() {
    if (WidgetNode* node = Node(Self())) ++node->selectionVersion;
  }

  // Inside a lazy notification the selection's news is told once, at its end: an observer
  // that refills the rows and selects many again makes the others hear one change, not one
  // per row.
  void TellSelection() {
    auto self = QdRef<IListBoxStrings>::Wrap(this);
    auto tell = [self] {
      TellChange(self.get(), kListSelectionChangedMessage, IListBoxStrings::kDefaultIID);
    };
    if (Host* host = Host::Current())
      host->TellWhenDelivered(Self(), kListSelectionChangedMessage, std::move(tell));
    else
      tell();
  }

  // In blocks, not one array: filling a list of 250,000 rows never holds the rows twice, as an
  // array that doubles would while it copies.
  std::deque<QdString> rows;
  std::vector<int32> selected;  // in the order selected
  // By row, so that selecting every row of a long list is not a search per row.
  std::vector<bool> rowSelected;
};

class TriState final : public CQdUnknown<ITriStateControlData> {
 public:
  using CQdUnknown::CQdUnknown;
  int32 GetState() const override { return state; }
  void SetState(int32 value, bool16, bool16 notify) override {
    if (value < kUnselected || value > kSelected) value = kUnselected;
    if (value == state) return;
    state = value;
    if (notify)
      TellChange(this, state == kSelected ? kTrueStateMessage : kFalseStateMessage,
                 ITriStateControlData::kDefaultIID);
  }
  bool16 IsSelected() const override { return state == kSelected; }
  bool16 IsDeselected() const override { return state == kUnselected; }
  bool16 IsUnknown() const override { return state == kMixed; }

 private:
  int32 state = kUnselected;
};

// A press: the button is selected while its press is told, then unselected again.
class Button final : public CQdUnknown<IButtonControlData> {
 public:
  using CQdUnknown::CQdUnknown;
  void Press() override {
    // Observers may close the button's dialog; the boss stays until the press is over.
    auto self = QdRef<IButtonControlData>::Wrap(this);
    WidgetNode* node = Node(this);
    RecordCall("IButtonControlData::Press", {{"widget", node ? node->id : 0}});
    auto state = Query<ITriStateControlData>(this);
    // As a real button, it tells its state going down and up around the press itself; an
    // observer must tell the press from them.
    if (state) state->SetState(ITriStateControlData::kSelected, kTrue, kTrue);
    TellChange(this, kButtonPressedMessage, ITriStateControlData::kDefaultIID);
    TellChange(this, kButtonPressedMessage, IButtonControlData::kDefaultIID);
    if (state) state->SetState(ITriStateControlData::kUnselected, kTrue, kTrue);
  }
};

class TextControlData final : public CQdUnknown<ITextControlData> {
 public:
  using CQdUnknown::CQdUnknown;
  void SetString(const QdString& value, bool16, bool16 notify, bool16 notifyAsEdit) override {
    text = value;
    if (notify)
      TellChange(this, notifyAsEdit ? kTextEditedMessage : kTextChangedMessage,
                 ITextControlData::kDefaultIID);
  }
  QdString GetString() const override { return text; }

 private:
  QdString text;
};

// Formats with the field's precision (trailing zeros trimmed), the locale's decimal mark and the
// unit; parses a number written as the locale writes it, with an optional unit after it.
class RealNumberControlData final : public CQdUnknown<IRealNumberControlData> {
 public:
  using CQdUnknown::CQdUnknown;
  void SetValue(QdReal value, bool16 invalidate, bool16 notify) override {
    lastGood = value;
    given = value;
    givenText = Format(value);
    QdString text(*givenText);
    text.SetTranslatable(kFalse);
    if (auto field = Query<ITextControlData>(this))
      field->SetString(text, invalidate, notify, kFalse);
  }
  QdReal GetValue(bool16* blank, bool16* outOfRange) const override {
    if (blank) *blank = kFalse;
    if (outOfRange) *outOfRange = kFalse;
    std::string text = Shown();
    // Precision is for display: text the user left as it was shown gives back exactly the
    // value it shows, also one the range would refuse if typed.
    if (givenText && text == *givenText) return given;
    if (Trim(text).empty()) {
      if (blank) *blank = kTrue;
      if (outOfRange) *outOfRange = kTrue;
      return lastGood;
    }
    auto value = Parse(text);
    if (!value || *value < Minimum() || *value > Maximum()) {
      if (outOfRange) *outOfRange = kTrue;
      return lastGood;
    }
    lastGood = *value;
    return *value;
  }

  std::string Format(QdReal value) const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", Precision(), value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    std::replace(text.begin(), text.end(), '.', Form().decimal);
    std::string unit = Unit();
    return unit.empty() ? text : text + " " + unit;
  }

  // Why the field refuses its text, naming the field by its label: the form the locale writes
  // numbers in when the text is written in another, else the field's range.
  QdString Refusal() const {
    const bool low = std::isfinite(Minimum()), high = std::isfinite(Maximum());
    const bool form = Read(Shown()).wrongForm;
    const char* key = form          ? "kNumberFieldForm"
                      : low && high ? "kNumberFieldRange"
                      : low         ? "kNumberFieldMinimum"
                      : high        ? "kNumberFieldMaximum"
                                    : "kNumberFieldNumber";
    std::string text = QdString(key).GetDisplayString();
    const nlohmann::json* spec = Spec();
    std::string label;
    if (spec && spec->contains("label") && (*spec)["label"].is_string())
      label = QdString((*spec)["label"].get<std::string>()).GetDisplayString();
    std::string example = std::string("0") + Form().decimal + "5";
    text = form ? FillIn(text, {label, example})
                : FillIn(text, {label, low ? Format(Minimum()) : std::string(),
                                high ? Format(Maximum()) : std::string()});
    QdString message(Trim(text));
    message.SetTranslatable(kFalse);
    return message;
  }

  std::optional<QdReal> Parse(const std::string& text) const { return Read(text).value; }

 private:
  struct Reading {
    std::optional<QdReal> value;
    bool wrongForm = false;  // a separator this locale does not write numbers with, or one
                             // that reads as a group separator as well as a decimal mark
  };
  static NumberForm Form() {
    Host* host = Host::Current();
    return NumberFormOf(host ? host->Locale() : std::string("en_US"));
  }
  std::string Shown() const {
    auto field = Query<ITextControlData>(this);
    return field ? field->GetString().GetUTF8String() : std::string();
  }
  // "1.000" in German: a thousand or one? Digits in groups of three after a first group
  // without a leading zero read both ways.
  static bool ReadsGrouped(const std::string& digits, char separator) {
    size_t start = digits[0] == '-' ? 1 : 0;
    size_t first = digits.find(separator, start);
    if (first == std::string::npos || first == start || first - start > 3 || digits[start] == '0')
      return false;
    for (size_t at = first; at < digits.size(); at += 4) {
      if (digits[at] != separator || at + 4 > digits.size()) return false;
      for (size_t i = at + 1; i < at + 4; ++i)
        if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return false;
    }
    for (size_t i = start; i < first; ++i)
      if (!std::isdigit(static_cast<unsigned char>(digits[i]))) return false;
    return true;
  }
  Reading Read(std::string text) const {
    text = Trim(text);
    std::string unit = Unit();
    if (!unit.empty() && text.size() >= unit.size()) {
      std::string tail = text.substr(text.size() - unit.size());
      if (std::equal(tail.begin(), tail.end(), unit.begin(), unit.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
          }))
        text = Trim(text.substr(0, text.size() - unit.size()));
    }
    if (text.empty()) return {};
    const NumberForm form = Form();
    const bool decimal = text.find(form.decimal) != std::string::npos;
    const bool group = text.find(form.group) != std::string::npos;
    // Group separators are never needed in these fields and never taken: a "," in English
    // may be a German decimal mark, and the value would be read a thousand times too large.
    if (group) {
      if (decimal || form.group == ',' || ReadsGrouped(text, form.group))
        return {std::nullopt, true};
      // A "." in German that cannot be a group separator is read as the decimal mark.
    } else if (form.decimal != '.') {
      std::replace(text.begin(), text.end(), form.decimal, '.');
    }
    if (text[0] == '+') text.erase(0, 1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
      return {};
    return {value, false};
  }
  static std::string Trim(const std::string& text) {
    auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
  }
  const nlohmann::json* Spec() const {
    WidgetNode* node = Node(this);
    return node && node->spec.is_object() ? &node->spec : nullptr;
  }
  QdReal Number(const char* key, QdReal fallback) const {
    const nlohmann::json* spec = Spec();
    return spec && spec->contains(key) && (*spec)[key].is_number() ? (*spec)[key].get<QdReal>()
                                                                   : fallback;
  }
  int Precision() const {
    return static_cast<int>(std::clamp<QdReal>(Number("precision", 3), 0, 10));
  }
  QdReal Minimum() const { return Number("min", -HUGE_VAL); }
  QdReal Maximum() const { return Number("max", HUGE_VAL); }
  std::string Unit() const {
    const nlohmann::json* spec = Spec();
    return spec && spec->contains("unit") && (*spec)["unit"].is_string()
               ? (*spec)["unit"].get<std::string>()
               : std::string();
  }

  mutable QdReal lastGood = 0;
  QdReal given = 0;
  std::optional<std::string> givenText;  // as SetValue showed given
};

class StringList final : public CQdUnknown<IStringListControlData, IDropDownSelection> {
 public:
  using CQdUnknown::CQdUnknown;
  void Clear(bool16, bool16 notify) override {
    items.clear();
    selected = -1;
    if (notify) TellChange(Self(), kListStateChangedMessage, IStringListControlData::kDefaultIID);
  }
  void AddString(const QdString& text, int32 position, bool16, bool16 notify) override {
    if (position < 0 || position > Length()) position = Length();
    items.insert(items.begin() + position, text);
    if (selected >= position) ++selected;
    if (notify) TellChange(Self(), kListStateChangedMessage, IStringListControlData::kDefaultIID);
  }
  int32 Length() const override { return static_cast<int32>(items.size()); }
  QdString GetString(int32 index) const override {
    return index >= 0 && index < Length() ? items[static_cast<std::size_t>(index)] : QdString();
  }
  int32 GetIndex(const QdString& text, int32 start) const override {
    for (int32 i = std::max(start, 0); i < Length(); ++i)
      if (items[static_cast<std::size_t>(i)] == text) return i;
    return -1;
  }
  void SelectIndex(int32 index, bool16, bool16 notify) override {
    if (index < 0 || index >= Length()) index = -1;
    if (index == selected) return;
    selected = index;
    if (notify) TellChange(Self(), kListSelectionChangedMessage, IDropDownSelection::kDefaultIID);
  }
  int32 GetSelectedIndex() const override { return selected; }

  const IQdUnknown* Self() const { return static_cast<const IStringListControlData*>(this); }

 private:
  std::vector<QdString> items;
  int32 selected = -1;
};

// The field's text is a page range of the front document.
class PageRangeControlData final : public CQdUnknown<IPageRangeControlData> {
 public:
  using CQdUnknown::CQdUnknown;
  void GetPageUIDs(UIDList& pages, int32* error) const override {
    if (error) *error = 0;
    auto utils = UtilsBoss::Query<IActiveDocumentUtils>();
    IDocument* document = utils ? utils->GetFrontDocument() : nullptr;
    auto field = Query<ITextControlData>(this);
    std::string text = field ? field->GetString().GetUTF8String() : std::string();
    // An empty field is no mistake of syntax: it names no page, and the caller must see that.
    if (text.find_first_not_of(" \t") == std::string::npos) return;
    UIDList found(document ? document->GetDocDataBase() : nullptr);
    std::string message;
    if (!document || !model::ParsePageRange(document, text, found, message)) {
      if (error) *error = 1;
      return;
    }
    for (UID page : found.UIDs()) pages.Append(page);
  }
};

class PanelRowMode final : public CQdUnknown<IPanelRowMode> {
 public:
  using CQdUnknown::CQdUnknown;
  void ToggleRowMode() override { SetSmallRowMode(!small); }
  bool16 IsSmallRowMode() const override { return small; }
  // A list's rows are built at the row height, so a switch rebuilds them: as in a real host,
  // the selection goes with the old rows and only the caller can select again.
  void SetSmallRowMode(bool16 value) override {
    bool16 next = value ? kTrue : kFalse;
    if (next == small) return;
    small = next;
    WidgetNode* node = Node(this);
    if (node) ++node->sizeVersion;
    RecordCall("IPanelRowMode::SetSmallRowMode",
               {{"panel", node ? node->id : 0}, {"small", small != 0}});
    Walk(node, [](WidgetNode* widget) {
      if (!widget->boss->Get<IListBoxStrings>()) return;
      if (auto* controller = widget->boss->Get<IListBoxController>())
        controller->DeselectAll(kFalse, kTrue);
      if (auto* view = widget->boss->Get<IControlView>()) view->Invalidate();
    });
  }
  // The mode the panel's saved preferences start it in.
  bool16 GetReferenceRowMode() const override { return reference; }
  void SetReference(bool16 value) { reference = value ? kTrue : kFalse; }

 private:
  bool16 small = kFalse;
  bool16 reference = kFalse;
};

}  // namespace

void SetReferenceRowMode(IPanelRowMode* mode, bool16 small) {
  if (auto* own = dynamic_cast<PanelRowMode*>(mode)) own->SetReference(small);
}

namespace {

class PanelUtils final : public CQdUnknown<IPanelUtils> {
 public:
  using CQdUnknown::CQdUnknown;
  IPanelControlData* QueryPanelByWidgetID(WidgetID panel) const override {
    UISubsystem* ui = CurrentUI();
    Boss* boss = ui ? ui->PanelBoss(panel) : nullptr;
    return boss ? static_cast<IPanelControlData*>(
                      boss->QueryInterface(IPanelControlData::kDefaultIID))
                : nullptr;
  }
  // Asked on every selection change, so the record is read, not a whole description made.
  WidgetID GetPanelListWidgetID(WidgetID panel, bool16) const override {
    UISubsystem* ui = CurrentUI();
    PanelRecord* record = ui ? ui->State().FindPanel(panel) : nullptr;
    return record ? record->list : kInvalidWidgetID;
  }
};

// Below start first, then below each of its parents in turn.
class WidgetUtils final : public CQdUnknown<IWidgetUtils> {
 public:
  using CQdUnknown::CQdUnknown;
  IQdUnknown* QueryWidgetInterface(const IQdUnknown* start, WidgetID id, QdIID iid) const override {
    for (WidgetNode* node = NodeOf(start); node; node = node->parent)
      if (Boss* found = UISubsystem::FindWidgetIn(node->boss, id))
        return found->QueryInterface(iid);
    return nullptr;
  }
};

}  // namespace

QdReal RowHeightOf(const WidgetNode* list) { return ListBox::RowHeight(list); }
int32 ShownRowsOf(const WidgetNode* list) { return ListBox::ShownRows(list); }
int32 FirstRowOf(const WidgetNode* list, int32 rows) { return ListBox::FirstRow(list, rows); }

QdString NumberFieldRefusal(const IQdUnknown* field) {
  if (auto* number = dynamic_cast<const RealNumberControlData*>(field)) return number->Refusal();
  // Another implementation's field: nothing is known of its label and range.
  std::string text = FillIn(QdString("kNumberFieldNumber").GetDisplayString(), {""});
  QdString message(text.substr(text.find_first_not_of(' ') == std::string::npos
                                   ? text.size()
                                   : text.find_first_not_of(' ')));
  message.SetTranslatable(kFalse);
  return message;
}

void RegisterWidgetImplementations(ObjectModel& objects) {
  objects.RegisterHostImplementation<CControlView>(kControlViewImpl);
  objects.RegisterHostImplementation<CKsErasablePanelView>(kErasablePanelViewImpl);
  objects.RegisterHostImplementation<PanelControlData>(kPanelControlDataImpl);
  objects.RegisterHostImplementation<WidgetParent>(kWidgetParentImpl);
  objects.RegisterHostImplementation<ListBox>(kListBoxImpl);
  objects.RegisterHostImplementation<HbHostedWidgetEH>(kHostedWidgetEHImpl);
  objects.RegisterHostImplementation<HbListBoxEventHandler>(kListBoxEventHandlerImpl);
  objects.RegisterHostImplementation<TriState>(kTriStateImpl);
  objects.RegisterHostImplementation<Button>(kButtonImpl);
  objects.RegisterHostImplementation<TextControlData>(kTextImpl);
  objects.RegisterHostImplementation<RealNumberControlData>(kRealNumberImpl);
  objects.RegisterHostImplementation<StringList>(kStringListImpl);
  objects.RegisterHostImplementation<PageRangeControlData>(kPageRangeImpl);
  objects.RegisterHostImplementation<PanelRowMode>(kPanelRowModeImpl);
  objects.RegisterHostImplementation<PanelUtils>(kPanelUtilsImpl);
  objects.RegisterHostImplementation<WidgetUtils>(kWidgetUtilsImpl);
}

}  // namespace kestrum::host
