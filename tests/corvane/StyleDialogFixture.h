// The panel fixture with what the style operations and their dialogs need: running the panel
// menu, reading and filling the front dialog, the journal, and snapshots of a table and its
// pages to prove that undo restores them exactly.
#pragma once

#include <kestrum/SessionData.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PanelFixture.h"

namespace corvane_test {

using kestrum::host::FieldInfo;
using kestrum::host::JournalEntry;
using kestrum::host::StyleSettings;

// The name warnings as an English user reads them (LocaleTextsTest has every locale).
inline const std::string kEmptyNameText = "Please enter a name for the trap style.";
inline const std::string kTakenNameText =
    "A trap style of this name exists already. Please enter another name.";

// A table and its document's pages, as a user could tell them apart.
struct Snapshot {
  std::vector<std::string> styles;  // uid, stored name, default mark, every setting
  std::vector<std::string> pages;   // uid and style
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
  for (const auto& line : s.styles) out << "\n  style " << line;
  for (const auto& line : s.pages) out << "\n  page " << line;
  return out;
}

class StyleDialogTest : public PanelTest {
 protected:
  // ---- Menu and dialog ------------------------------------------------------------------------

  void RunMenu(ActionID action, ModifierKeys keys = {}) {
    auto ran = ui->RunMenuItem(kPanel, action, keys);
    ASSERT_TRUE(ran) << ran.message;
  }

  std::optional<FieldInfo> Field(const std::string& name) const {
    for (const FieldInfo& field : ui->DialogFields())
      if (field.name == name) return field;
    return std::nullopt;
  }
  std::string FieldText(const std::string& name) const {
    auto field = Field(name);
    EXPECT_TRUE(field) << "no field " << name;
    return field ? field->text : std::string();
  }
  int32 FieldState(const std::string& name) const {
    auto field = Field(name);
    EXPECT_TRUE(field) << "no field " << name;
    return field ? field->state : -1;
  }
  // The value a number field holds, not its formatted text.
  QdReal FieldValue(const std::string& name) const {
    auto number = Query<IRealNumberControlData>(ui->FindDialogField(name));
    EXPECT_TRUE(number) << "no number field " << name;
    return number ? number->GetValue(nullptr, nullptr) : -1;
  }
  int32 FieldChoice(const std::string& name) const {
    auto field = Field(name);
    EXPECT_TRUE(field) << "no field " << name;
    return field ? field->selectedIndex : -2;
  }

  void Set(const std::string& field, const std::string& value) {
    auto set = ui->SetDialogField(field, value);
    ASSERT_TRUE(set) << field << " = " << value << ": " << set.message;
  }
  void Press(const std::string& button) {
    auto pressed = ui->PressDialogButton(button);
    ASSERT_TRUE(pressed) << button << ": " << pressed.message;
  }
  void OK() {
    auto pressed = ui->PressOK();
    ASSERT_TRUE(pressed) << pressed.message;
  }
  void Cancel() {
    auto pressed = ui->PressCancel();
    ASSERT_TRUE(pressed) << pressed.message;
  }

  std::string Title() const {
    auto dialog = ui->Dialog();
    return dialog ? dialog->title : std::string("(no dialog)");
  }

  // ---- Journal and alerts ---------------------------------------------------------------------

  std::vector<JournalEntry> Calls(const std::string& call) const {
    return host->GetJournal().Find(call);
  }
  // The texts of the alerts of the session, in order.
  std::vector<std::string> AlertTexts(const std::string& kind) const {
    std::vector<std::string> texts;
    for (const auto& alert : host->Answers().alerts)
      if (alert.kind == kind) texts.push_back(alert.text);
    return texts;
  }
  // ---- Tables and pages -----------------------------------------------------------------------

  Snapshot Take(IDocument* document) {
    Snapshot s;
    for (const auto& style : model::Styles(*host, document)) {
      const StyleSettings& v = style.settings;
      std::ostringstream line;
      line << style.uid << " " << style.name << (style.isDefault ? " default" : "") << " | "
           << v.flag1 << v.flag2 << v.flag3 << v.flag4 << " " << v.real1 << " " << v.real2 << " "
           << v.real3 << " " << v.real4 << " " << v.real5 << " " << v.real6 << " " << v.real7 << " "
           << v.choice1 << v.choice2 << v.choice3;
      s.styles.push_back(line.str());
    }
    if (document)
      for (const auto& page : model::Pages(*host, document))
        s.pages.push_back(std::to_string(page.uid) + " " + page.style.value_or("-"));
    return s;
  }

  std::vector<std::string> StyleNames(IDocument* document) {
    std::vector<std::string> names;
    for (const auto& style : model::Styles(*host, document)) names.push_back(style.name);
    return names;
  }
  std::optional<StyleSettings> Settings(IDocument* document, const std::string& name) {
    for (const auto& style : model::Styles(*host, document))
      if (style.name == name) return style.settings;
    return std::nullopt;
  }

  // Undoes the last step, which must carry that name, and checks that it restores before.
  void ExpectUndoRestores(IDocument* document, const std::string& stepName,
                          const Snapshot& before) {
    EXPECT_EQ(model::UndoName(*host, document), stepName);
    ASSERT_EQ(model::Undo(*host, document), kSuccess);
    model::DeliverLazyNotifications(*host);
    EXPECT_EQ(Take(document), before);
  }

  // Gives a style distinct values for all fourteen settings, so that a mix-up shows.
  void SetDistinctSettings(IDocument* document, const std::string& name) {
    auto data = StyleData(document, name);
    ASSERT_TRUE(data) << name;
    data->SetFlag1(0);
    data->SetFlag2(1);
    data->SetFlag3(1);
    data->SetFlag4(0);
    data->SetReal1(0.375);
    data->SetReal2(0.25);
    data->SetReal3(12);
    data->SetReal4(95);
    data->SetReal5(60);
    data->SetReal6(1.25);
    data->SetReal7(0.5);
    data->SetChoice1(2);
    data->SetChoice2(1);
    data->SetChoice3(3);
    model::DeliverLazyNotifications(*host);
  }

  void SetSessionValue(KestrumSessionDataStoreKeyType key, const KestrumSessionDataValue& value) {
    ASSERT_TRUE(KestrumSessionDataManager::GetInstance()->Insert(key, value));
  }
  std::optional<KestrumSessionDataValue> SessionValue(KestrumSessionDataStoreKeyType key) {
    KestrumSessionDataValue value = int8(0);
    if (!KestrumSessionDataManager::GetInstance()->GetValue(key, value)) return std::nullopt;
    return value;
  }
};

}  // namespace corvane_test
