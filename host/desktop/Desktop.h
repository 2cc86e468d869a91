// The desktop front end's session: one host with the plug-in loaded. Every user action of the
// window goes through here, so that the host's idle work runs after it and the window redraws
// what changed.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Host.h"
#include "ui/UISubsystem.h"

namespace kestrum::desktop {

using host::Host;
using host::UISubsystem;

struct DesktopOptions {
  std::vector<std::string> plugIns;  // absolute paths of the modules
  std::optional<std::string> locale;
  std::vector<std::string> documents;
  QString settingsFile;  // where window and panel sizes are kept; empty: the user's settings
};

class Desktop final : public QObject {
  Q_OBJECT

 public:
  Desktop();
  ~Desktop() override;

  // Starts the host, loads the modules and opens the documents; an empty text, or what went wrong.
  std::string Boot(const DesktopOptions& options);
  // Stops the host; false (with the reason in *report) when a reference or region was left or a
  // plug-in's check failed. Without a report asked for, checks failed and references left are
  // told on standard error.
  bool Finish(std::string* report = nullptr);

  Host& GetHost() const { return *host; }
  UISubsystem& UI() const { return *ui; }
  bool Running() const { return host != nullptr; }

  // Runs the host's idle work, then tells the window to redraw.
  void Changed();
  // The text of an action the host refused, for the status bar.
  void Refused(const std::string& why);
  // After an action the host answered: its refusal, if it was one, then as Changed().
  void Done(const host::UIResult& result);

 signals:
  void changed();
  void refused(const QString& why);

 private:
  std::unique_ptr<Host> host;
  UISubsystem* ui = nullptr;
};

}  // namespace kestrum::desktop
