// Conversions between the host's text and geometry and Qt's, for every part of the window.
#pragma once

#include <kestrum/QdString.h>

#include <QRect>
#include <QSize>
#include <QString>
#include <cmath>
#include <cstddef>
#include <string>

namespace kestrum::desktop {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

// Labels and names longer than this show their start in the window's lists.
constexpr size_t kShownLabelBytes = 256;
inline std::string Cut(const std::string& text) {
  if (text.size() <= kShownLabelBytes) return text;
  size_t cut = kShownLabelBytes;
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

inline QRect ToQt(const QdRect& frame) {
  return QRect(
      QPoint(static_cast<int>(std::lround(frame.left)), static_cast<int>(std::lround(frame.top))),
      QSize(static_cast<int>(std::lround(frame.Width())),
            static_cast<int>(std::lround(frame.Height()))));
}

inline QSize ToQt(const QdPoint& size) {
  return {static_cast<int>(std::lround(size.x)), static_cast<int>(std::lround(size.y))};
}

}  // namespace kestrum::desktop
