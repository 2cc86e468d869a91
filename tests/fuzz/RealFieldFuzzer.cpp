// The real-number field of the trap style dialog: any typed text gives a finite value within the
// field's bounds, or is reported out of range.
#include <kestrum/Widgets.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CorvaneID.h"
#include "FuzzHost.h"
#include "model/ModelApi.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  namespace model = kestrum::host::model;
  kestrum::host::UISubsystem& ui = fuzz::SharedUI();
  static const bool opened = [&] {
    kestrum::host::Host& host = fuzz::SharedHost();
    std::string error;
    if (!model::CreateDocument(host, "Fields", {{"", 1, 1}}, true, &error) ||
        !ui.ShowPanel(kTrapStylePanelWidgetID) ||
        !ui.RunMenuItem(kTrapStylePanelWidgetID, kNewTrapStyleActionID) || !ui.IsDialogOpen()) {
      std::fprintf(stderr, "the trap style dialog does not open\n");
      std::abort();
    }
    return true;
  }();
  (void)opened;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The widths take 0 to 8 points, the step 0 to 100 per cent.
  for (const char* field : {"width", "step"}) {
    const double maximum = std::string(field) == "width" ? 8 : 100;
    ui.SetDialogField(field, text);
    auto number = Query<IRealNumberControlData>(ui.FindDialogField(field));
    if (!number) std::abort();
    bool16 blank = kFalse, outOfRange = kFalse;
    const QdReal value = number->GetValue(&blank, &outOfRange);
    if (!outOfRange && !(std::isfinite(value) && value >= 0 && value <= maximum)) {
      std::fprintf(stderr, "\"%s\" gives %g in %s without being out of range\n", text.c_str(),
                   value, field);
      std::abort();
    }
  }
  return 0;
}
