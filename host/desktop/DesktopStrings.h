// The window's own texts (menus, columns, status bar, its questions, the About box): the host's
// string tables hold them under "kDesktop..." keys, so that they follow the host's locale like
// the plug-ins' texts. Qt's own texts (the file chooser, standard buttons, a line edit's context
// menu) come from Qt's translations, or are bracketed in the pseudo-locale.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "core/Host.h"

class QWidget;
class QAction;

namespace kestrum::desktop {

// Adds the window's tables (en_US, de_DE) to the host; once, after the session started.
void AddDesktopStrings(host::Host& host);

// key's text in the running host's locale with "^1", "^2" filled in from values.
QString Text(const char* key, const std::vector<QString>& values = {});

// A file type as the file chooser reads it: its name, then its patterns in parentheses, outside
// any translation so that the chooser finds them in every locale.
QString FileFilter(const QString& name, const QString& patterns);

// Gives action the text of key, now and whenever the locale changes (FollowLocale).
QAction* Keyed(QAction* action, const char* key);

// After the host's locale changed: Qt's own translations for it, and every keyed action below
// root given its text again. True when the locale is another than at the last call.
bool FollowLocale(host::Host& host, QWidget* root);

}  // namespace kestrum::desktop
