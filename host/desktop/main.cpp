// kestrum-desktop [--plugin PATH|NAME]... [--no-default-plugins] [--list-plugins]
//                 [--locale NAME] [--quit-after-start] [--screenshot DIR] [DOCUMENT...]
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "desktop/AlertPresenter.h"
#include "desktop/Application.h"
#include "desktop/Desktop.h"
#include "desktop/MainWindow.h"
#include "desktop/RecoveryDialog.h"
#include "desktop/Screenshots.h"
#include "session/CommandLine.h"

namespace {

namespace session = kestrum::session;
using namespace kestrum::desktop;

// Built on the first call and kept until the program ends, so the reference returned stays valid
// for each caller.
const session::Program& KestrumDesktop() {
  static const session::Program program{
      "kestrum-desktop",
      std::string("usage: kestrum-desktop [--plugin PATH|NAME]... [--no-default-plugins]\n"
                  "                       [--list-plugins] [--locale NAME] [--quit-after-start]\n"
                  "                       [--screenshot DIR] [DOCUMENT...]\n"
                  "       kestrum-desktop --help | --version\n") +
          session::kSessionOptionsHelp +
          "  --quit-after-start    open the window and close it at once\n"
          "  --screenshot DIR      draw the panels and dialogs into DIR as pictures instead;\n"
          "                        offscreen when there is no display\n"};
  return program;
}

// A variable that is set but empty counts as not set.
bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// An argument as a shell reads it back: quoted when it holds anything but plain characters.
std::string Quoted(std::string_view arg) {
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@%+=:,./-_";
  // An empty argument needs quotes as well, or the shell would drop it.
  if (!arg.empty() && arg.find_first_not_of(kPlain) == std::string_view::npos)
    return std::string(arg);
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

int main(int argc, char** argv) {
  DesktopOptions options;
  bool quitAfterStart = false;
  std::optional<QString> screenshots;
  // The flag after each name tells whether the option takes a value. The handlers write to the
  // locals above, which therefore have to be declared first.
  std::vector<session::ProgramOption> own = {
      {"--quit-after-start", false,
       [&](const std::string&) {
         quitAfterStart = true;
         return std::string();
       }},
      {"--screenshot", true,
       [&](const std::string& value) {
         screenshots = QString::fromStdString(value);
         return std::string();
       }},
  };
  // Read before Qt sees the command line, which would take --plugin for an option of its own.
  session::CommandLine line =
      session::ReadCommandLine(KestrumDesktop(), argc, argv, own, options, std::cout, std::cerr);
  // Help, version and the plug-in list are answered before the display check, so they work without
  // a display.
  if (line.next == session::CommandLine::Next::kExit) return line.status;
  if (line.next == session::CommandLine::Next::kListPlugIns)
    return session::ListPlugIns(KestrumDesktop(), options, std::cout, std::cerr);

  // A platform named by the user is left alone, even when no display is set.
  if (!Set("QT_QPA_PLATFORM") && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
    if (!screenshots) {
      std::string again = "xvfb-run -a";
      // Repeats the whole command line, quoted, so that it can be pasted back into a shell.
      for (int i = 0; i < argc; ++i) again += " " + Quoted(argv[i]);
      std::cerr << "kestrum-desktop: no display: run it under a desktop session, or `" << again
                << "`\n";
      return 1;
    }
    // Pictures need no display: without one named, they are drawn offscreen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Qt sees only the program's name, as the options have been read already. Both variables must
  // outlive app, because QApplication keeps referring to them.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  Application app(qtArgc, qtArgv);

  // Declared after app, so it is destroyed before it.
  Desktop desktop;
  app.SetDesktop(&desktop);
  std::string error = desktop.Boot(options);
  if (!error.empty()) {
    std::cerr << "kestrum-desktop: " << error << "\n";
    // The session is ended after a failed start too, and its report is printed after the error.
    std::cerr << desktop.End().text;
    return 1;
  }
  int status = 0;
  if (screenshots) {
    // Sizes as the resources give them, whatever the user's settings hold.
    QTemporaryDir settings;
    // Declared after the temporary folder, so the window is gone before the folder with its
    // settings is removed.
    MainWindow window(desktop, settings.filePath("settings.ini"));
    window.resize(720, 400);  // pictures small enough for a README
    window.show();
    std::vector<QString> written;
    std::string failed = TakeScreenshots(desktop, window, *screenshots, &written);
    // Pictures written before a failure are listed as well.
    for (const QString& path : written) std::cout << path.toStdString() << "\n";
    if (!failed.empty()) std::cerr << "kestrum-desktop: " << failed << "\n";
    status = failed.empty() ? 0 : 1;
  } else {
    MainWindow window(desktop);
    AlertPresenter alerts(desktop, &window);
    window.show();
    // A timer of zero fires once the event loop runs, so either action happens after exec has
    // started and the window has been shown.
    if (quitAfterStart)
      QTimer::singleShot(0, &window, &QWidget::close);
    else
      QTimer::singleShot(0, &window, [&] { OfferRecovery(desktop, &window); });
    status = app.exec();
  }
  std::cout.flush();
  // By now the window of either branch has been destroyed, while the desktop it refers to still
  // exists.
  session::EndReport report = desktop.End();
  std::cerr << report.text;
  // The exit status combines how the run went with what the report holds.
  return report.ExitStatus(status == 0);
}
