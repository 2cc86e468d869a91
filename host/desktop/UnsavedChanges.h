// The window's questions before work could be lost: a document with unsaved changes that is
// about to close, and a save over a file that another program changed meanwhile.
#pragma once

#include <QString>

class QWidget;

namespace kestrum::desktop {

enum class UnsavedAnswer { kSave, kDontSave, kCancel };

// "Save changes to “NAME” before closing?" with Save (the default), Don't Save and Cancel;
// Escape cancels. Titled "Quit" when quitting, else "Close".
UnsavedAnswer AskToSaveChanges(QWidget* parent, const QString& name, bool quitting = false);

// Whether to replace the document's file, which change tells how another program changed
// ("PATH was changed by ..."), with the document called name. Cancel is the default and
// Escape's answer: replacing loses the other program's work.
bool AskToReplaceChangedFile(QWidget* parent, const QString& change, const QString& name);

}  // namespace kestrum::desktop
