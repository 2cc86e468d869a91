// Alerts, modifier keys and the user interface's locale.
#pragma once

#include <kestrum/QdString.h>

class KESTRUM_API CAlert {
 public:
  // Asks the user; the number of the button pressed, 1 for the first. A null button string
  // leaves that button out.
  static int16 ModalAlert(const QdString& message, const QdString& button1, const QdString& button2,
                          const QdString& button3, int16 defaultButton, int16 cancelButton);
  static void WarningAlert(const QdString& message);
  static void ErrorAlert(const QdString& message);
};

// Whether the key is held during the event being handled.
KESTRUM_API bool16 IsOptionAltKeyPressed();
KESTRUM_API bool16 IsCommandKeyPressed();
KESTRUM_API bool16 IsShiftKeyPressed();

// A locale of the user interface, such as "en_US".
class KESTRUM_API KsLocale {
 public:
  KsLocale() = default;
  explicit KsLocale(std::string localeName) : name(std::move(localeName)) {}
  const std::string& GetName() const { return name; }
  friend bool operator==(const KsLocale& a, const KsLocale& b) { return a.name == b.name; }

 private:
  std::string name;
};

class KESTRUM_API WLocaleSetting {
 public:
  static KsLocale GetLocale();
};
