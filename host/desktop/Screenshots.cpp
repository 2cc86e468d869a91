#include "desktop/Screenshots.h"

#include <kestrum/Widgets.h>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <set>

#include "desktop/DialogView.h"
#include "desktop/MainWindow.h"
#include "desktop/PanelDock.h"

namespace kestrum::desktop {

namespace {

bool Save(QWidget* widget, const QString& path) {
  QApplication::processEvents();
  return widget->grab().save(path, "PNG");
}

}  // namespace

std::string TakeScreenshots(Desktop& desktop, MainWindow& window, const QString& folder,
                            std::vector<QString>* written) {
  if (!QDir().mkpath(folder)) return "cannot make the folder " + folder.toStdString();
  const QString locale = QString::fromStdString(desktop.GetHost().Locale());
  UISubsystem& ui = desktop.UI();
  auto save = [&](QWidget* widget, const QString& name) -> std::string {
    QString path = QDir(folder).filePath(name + "-" + locale + ".png");
    if (!Save(widget, path)) return "cannot write " + path.toStdString();
    if (written) written->push_back(path);
    return {};
  };
  // The whole window first, as it starts: menus, the pages view and the panels.
  desktop.Changed();
  if (std::string error = save(&window, QStringLiteral("window")); !error.empty()) return error;
  for (PanelDock* dock : window.Docks()) {
    auto info = ui.Panel(dock->PanelID());
    if (!info || !info->shown) continue;
    // A row below the fixed ones, selected, shows what a selection looks like; a switch of the
    // row size drops the selection, so it is made again after each.
    auto select = [&] {
      if (info->list != kInvalidWidgetID && ui.List(info->list) && ui.List(info->list)->rows > 2)
        ui.ClickRow(info->list, 2);
      desktop.Changed();
    };
    auto* rows = ui.PanelBoss(dock->PanelID())->Get<IPanelRowMode>();
    QString prefix = dock->PanelID() == window.Docks().front()->PanelID()
                         ? QStringLiteral("panel")
                         : QStringLiteral("panel-%1").arg(dock->PanelID(), 0, 16);
    for (bool small : {false, true}) {
      if (rows && bool(rows->IsSmallRowMode()) != small)
        rows->SetSmallRowMode(small ? kTrue : kFalse);
      select();
      std::string error = save(dock, prefix + (small ? "-small" : "-normal"));
      if (!error.empty()) return error;
      if (!rows) break;
    }
    if (rows && bool(rows->IsSmallRowMode()) != info->smallRows)
      rows->SetSmallRowMode(info->smallRows ? kTrue : kFalse);
    select();

    // Every dialog the panel's menu opens, once per view; questions on the way get their first
    // answer and file choices are cancelled, as a person looking around would.
    std::set<int32> shown;
    for (const host::MenuItemInfo& item : ui.MenuItems(dock->PanelID())) {
      if (item.separator || !item.enabled || item.checked) continue;
      auto& answers = desktop.GetHost().Answers();
      answers.alertButtons.assign(4, 1);
      answers.fileChoices.assign(2, std::nullopt);
      ui.RunMenuItem(dock->PanelID(), item.action);
      desktop.Changed();
      answers.alertButtons.clear();
      answers.fileChoices.clear();
      while (ui.IsDialogOpen()) {
        auto dialog = ui.Dialog();
        if (dialog && shown.insert(dialog->view).second && window.OpenDialog()) {
          std::string error =
              save(window.OpenDialog(), QStringLiteral("dialog-%1").arg(dialog->view));
          if (!error.empty()) return error;
        }
        if (!ui.PressCancel()) break;
        desktop.Changed();
      }
    }
  }
  return {};
}

}  // namespace kestrum::desktop
