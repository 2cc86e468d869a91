#include "desktop/UnsavedChanges.h"

#include <QMessageBox>
#include <QPushButton>

namespace kestrum::desktop {

UnsavedAnswer AskToSaveChanges(QWidget* parent, const QString& name, bool quitting) {
  QMessageBox box(QMessageBox::Warning, quitting ? QStringLiteral("Quit") : QStringLiteral("Close"),
                  QStringLiteral("Save changes to \u201C%1\u201D before closing?").arg(name),
                  QMessageBox::NoButton, parent);
  box.setObjectName(QStringLiteral("save-changes"));
  box.setInformativeText(QStringLiteral("Your changes are lost if you don't save them."));
  // Texts of its own, so the answer reads the same whatever the platform's theme calls them.
  QPushButton* save = box.addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return UnsavedAnswer::kSave;
  if (box.clickedButton() == discard) return UnsavedAnswer::kDontSave;
  return UnsavedAnswer::kCancel;
}

bool AskToReplaceChangedFile(QWidget* parent, const QString& change, const QString& name) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Save"),
                  QStringLiteral("%1. Replace it with %2?").arg(change, name),
                  QMessageBox::NoButton, parent);
  box.setObjectName(QStringLiteral("replace-changed"));
  QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == replace;
}

}  // namespace kestrum::desktop
