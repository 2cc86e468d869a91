// The desktop front end over the session: one host with the plug-ins loaded. Every user action
// of the window goes through here, so that the host's idle work runs after it, the window
// redraws what changed and hears of the alerts it raised.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Host.h"
#include "session/Session.h"
#include "ui/UISubsystem.h"

namespace kestrum::desktop {

using host::Host;
using host::UISubsystem;

// The session's options (modules, locale, documents) and the window's own.
struct DesktopOptions : session::SessionOptions {
  QString settingsFile;  // where window and panel sizes are kept; empty: the user's settings
};

class Desktop final : public QObject {
  Q_OBJECT

 public:
  Desktop();
  ~Desktop() override;

  // Starts the session: the modules, the locale, the documents; an empty text, or what went
  // wrong.
  std::string Boot(const DesktopOptions& options);
  // Ends the session: what it left, for standard error, and the exit status.
  session::EndReport End() { return session.Finish(); }
  // End(); false (with the report in *report) when a reference or region was left or a
  // plug-in's check failed. Without a report asked for, one that is not balanced is told on
  // standard error.
  bool Finish(std::string* report = nullptr);

  session::Session& GetSession() { return session; }
  Host& GetHost() const { return session.GetHost(); }
  UISubsystem& UI() const { return session.UI(); }
  bool Running() const { return session.Running(); }

  // Runs the host's idle work, then tells the window to redraw.
  void Changed();
  // The text of an action the host refused, for the status bar.
  void Refused(const std::string& why);
  // After an action the host answered: its refusal, if it was one, then as Changed().
  void Done(const host::UIResult& result);
  // Long work runs (its progress lets timers run): no recovery copy of a half-made change.
  void SetWorking(bool on) { working = on; }

 signals:
  void changed();
  void refused(const QString& why);
  // An alert the host recorded, after the redraw of the action that raised it.
  void alerted(const kestrum::host::AlertRecord& alert);

 private:
  // Writes the recovery copies that are due; a failure shows as a refusal.
  void KeepRecoveryCopies();

  session::Session session;
  QTimer recoveryTimer;  // restarted by each action: it ends when the user has been idle
  bool working = false;
};

}  // namespace kestrum::desktop
