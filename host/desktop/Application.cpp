#include "desktop/Application.h"

#include <QEvent>
#include <new>

#include "desktop/Desktop.h"
#include "desktop/DesktopStrings.h"

namespace kestrum::desktop {

namespace {

// The refusal for what the person did: one whole sentence for each kind of action.
const char* NoMemoryFor(const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return "kDesktopNoMemoryClick";
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      return "kDesktopNoMemoryKey";
    case QEvent::Drop:
      return "kDesktopNoMemoryDrop";
    default:
      return "kDesktopNoMemoryAction";
  }
}

}  // namespace

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    // Whatever the host did was undone by the host's own sequences; the window stays.
    if (desktop) {
      try {
        desktop->Refused(Text(NoMemoryFor(event)).toStdString());
      } catch (const std::bad_alloc&) {
      }
    }
    return true;
  }
}

}  // namespace kestrum::desktop
