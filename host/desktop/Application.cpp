#include "desktop/Application.h"

#include <QEvent>
#include <new>

#include "desktop/Desktop.h"

namespace kestrum::desktop {

namespace {

// What the person did, as the refusal names it.
const char* ActionOf(const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return "the click";
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      return "the key";
    case QEvent::Drop:
      return "the drop";
    default:
      return "the action";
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
        desktop->Refused(std::string("out of memory: ") + ActionOf(event) + " was not done");
      } catch (const std::bad_alloc&) {
      }
    }
    return true;
  }
}

}  // namespace kestrum::desktop
