// The window's offer, at start, of the recovery copies sessions that ended without closing
// left: a list with Recover, Discard and Later. Later leaves them for the next start.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace kestrum::desktop {

class Desktop;

class RecoveryDialog final : public QDialog {
  Q_OBJECT

 public:
  RecoveryDialog(Desktop& owner, QWidget* parent = nullptr);

 private:
  // The selected copies, recovered or discarded; the dialog closes when none is left.
  void Act(bool recover);
  void Fill();

  Desktop& desktop;
  QListWidget* list = nullptr;
  QLabel* problem = nullptr;
};

// Shows the dialog when there are copies to offer, and waits for it.
void OfferRecovery(Desktop& desktop, QWidget* parent);

}  // namespace kestrum::desktop
