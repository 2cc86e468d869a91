// The window's application: an event whose handling runs out of memory is refused, as the shell
// refuses a command, and the window keeps running.
#pragma once

#include <QApplication>

namespace kestrum::desktop {

class Desktop;

class Application : public QApplication {
 public:
  Application(int& argc, char** argv) : QApplication(argc, argv) {}
  // Who is told of a refused event; none: it is dropped all the same.
  void SetDesktop(Desktop* to) { desktop = to; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  Desktop* desktop = nullptr;
};

}  // namespace kestrum::desktop
