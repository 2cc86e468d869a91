/*
 * Asks two modal questions before work is lost and returns the button chosen. Each function builds
 * its message box on the stack, blocks in exec and then compares the clicked button with the ones
 * it added. Anything other than an explicit choice to go on counts as cancelling.
 */
#include "desktop/UnsavedChanges.h"

#include <QMessageBox>
#include <QPushButton>

#include "desktop/DesktopStrings.h"

namespace kestrum::desktop {

UnsavedAnswer AskToSaveChanges(QWidget* parent, const QString& name, bool quitting) {
  QMessageBox box(QMessageBox::Warning, Text(quitting ? "kDesktopQuitTitle" : "kDesktopCloseTitle"),
                  Text("kDesktopSaveChanges", {name}), QMessageBox::NoButton, parent);
  box.setObjectName(QStringLiteral("save-changes"));
  box.setInformativeText(Text("kDesktopChangesLost"));
  // Texts of its own, so the answer reads the same whatever the platform's theme calls them.
  QPushButton* save = box.addButton(Text("kDesktopSaveButton"), QMessageBox::AcceptRole);
  QPushButton* discard =
      box.addButton(Text("kDesktopDontSaveButton"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(Text("kDesktopCancelButton"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  // Named explicitly, so Escape and closing the box both give this button.
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return UnsavedAnswer::kSave;
  if (box.clickedButton() == discard) return UnsavedAnswer::kDontSave;
  // Also the answer when no button was clicked, so the document is kept open in doubt.
  return UnsavedAnswer::kCancel;
}

bool AskToReplaceChangedFile(QWidget* parent, const QString& change, const QString& name) {
  QMessageBox box(QMessageBox::Warning, Text("kDesktopSaveTitle"),
                  Text("kDesktopReplaceChanged", {change, name}), QMessageBox::NoButton, parent);
  box.setObjectName(QStringLiteral("replace-changed"));
  QPushButton* replace = box.addButton(Text("kDesktopReplaceButton"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(Text("kDesktopCancelButton"), QMessageBox::RejectRole);
  // Return and Escape both keep the file; replacing it takes a deliberate choice.
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == replace;
}

}  // namespace kestrum::desktop
