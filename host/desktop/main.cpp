// kestrum-desktop [--plugin PATH]... [--locale NAME] [--quit-after-start] [--screenshot DIR]
//                 [DOCUMENT...]
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <iostream>

#include "StandardHost.h"
#include "desktop/AlertPresenter.h"
#include "desktop/Desktop.h"
#include "desktop/MainWindow.h"
#include "desktop/Screenshots.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrum::desktop;

constexpr const char* kUsage =
    "usage: kestrum-desktop [--plugin PATH]... [--locale NAME] [--quit-after-start] "
    "[--screenshot DIR] [DOCUMENT...]\n";

// The module the build puts beside the program: build/<preset>/components/panels/corvane.
std::string DefaultPlugIn() {
  return kestrum::host::PathBesideProgram("../../components/panels/corvane/corvane.so");
}

}  // namespace

int main(int argc, char** argv) {
  // Pictures need no display: without one named, they are drawn offscreen.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--screenshot" && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  DesktopOptions options;
  bool quitAfterStart = false;
  std::optional<QString> screenshots;
  QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    std::string arg = args[i].toStdString();
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        std::cerr << "kestrum-desktop: " << name << " needs a value\n" << kUsage;
        return std::nullopt;
      }
      return args[++i].toStdString();
    };
    if (arg.empty() || arg[0] != '-') {
      options.documents.push_back(arg);
    } else if (arg == "--plugin") {
      auto v = value("--plugin");
      if (!v) return 2;
      options.plugIns.push_back(fs::absolute(*v).string());
    } else if (arg == "--locale") {
      auto v = value("--locale");
      if (!v) return 2;
      options.locale = *v;
    } else if (arg == "--quit-after-start") {
      quitAfterStart = true;
    } else if (arg == "--screenshot") {
      auto v = value("--screenshot");
      if (!v) return 2;
      screenshots = QString::fromStdString(*v);
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "kestrum-desktop: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
  }
  if (options.plugIns.empty()) options.plugIns.push_back(DefaultPlugIn());

  Desktop desktop;
  std::string error = desktop.Boot(options);
  if (!error.empty()) {
    std::cerr << "kestrum-desktop: " << error << "\n";
    desktop.Finish();
    return 1;
  }
  int status = 0;
  if (screenshots) {
    // Sizes as the resources give them, whatever the user's settings hold.
    QTemporaryDir settings;
    MainWindow window(desktop, settings.filePath("settings.ini"));
    window.resize(720, 400);  // pictures small enough for a README
    window.show();
    std::vector<QString> written;
    std::string failed = TakeScreenshots(desktop, window, *screenshots, &written);
    for (const QString& path : written) std::cout << path.toStdString() << "\n";
    if (!failed.empty()) std::cerr << "kestrum-desktop: " << failed << "\n";
    status = failed.empty() ? 0 : 1;
  } else {
    MainWindow window(desktop);
    AlertPresenter alerts(desktop, &window);
    window.show();
    if (quitAfterStart) QTimer::singleShot(0, &window, &QWidget::close);
    status = app.exec();
  }
  std::string report;
  bool balanced = desktop.Finish(&report);
  std::cerr << report;
  return status == 0 && balanced ? 0 : 1;
}
