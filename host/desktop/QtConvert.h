// Conversions between the host's text and geometry and Qt's, for every part of the window.
#pragma once

#include <kestrum/QdString.h>

#include <QRect>
#include <QSize>
#include <QString>
#include <cmath>
#include <string>

namespace kestrum::desktop {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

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
