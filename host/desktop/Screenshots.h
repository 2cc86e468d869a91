// Pictures of what the window shows, for the README and for reviewing a translation: the whole
// window, every panel in both row sizes with a row selected, and every dialog the panels' menus
// open.
#pragma once

#include <QString>
#include <string>

#include "desktop/Desktop.h"

namespace kestrum::desktop {

class MainWindow;

// Writes the pictures as PNG files into folder, named after what they show and the locale
// (window-en_US.png, panel-normal-en_US.png, dialog-1400-en_US.png, ...); the names written, or
// what went wrong. The window must show the documents already; the session is used up by it.
std::string TakeScreenshots(Desktop& desktop, MainWindow& window, const QString& folder,
                            std::vector<QString>* written = nullptr);

}  // namespace kestrum::desktop
