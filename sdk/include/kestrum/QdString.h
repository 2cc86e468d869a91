// Text, real numbers and geometry.
#pragma once

#include <kestrum/KestrumTypes.h>

#include <string>
#include <string_view>

// Text as the host keeps it: UTF-8, with a translatable state. A translatable string is a key
// or English text that the host shows through its string tables for the current locale.
class KESTRUM_API QdString {
 public:
  enum TranslateDuringCall : int32 { kDontTranslateDuringCall = 0, kTranslateDuringCall = 1 };

  QdString();
  QdString(const char* text, TranslateDuringCall translate = kDontTranslateDuringCall);
  QdString(std::string_view text, TranslateDuringCall translate = kDontTranslateDuringCall);
  QdString(const QdString&);
  QdString(QdString&&) noexcept;
  QdString& operator=(const QdString&);
  QdString& operator=(QdString&&) noexcept;
  ~QdString();

  void SetCString(const char* text);
  void SetString(const QdString& text);
  void SetString(std::string_view text);
  void Append(const QdString& text);
  void Append(std::string_view text);
  // Inserts text before the given byte position (the end when beyond it).
  void Insert(const QdString& text, int32 position = 0);
  void clear();

  // Both mean "holds no characters": the host keeps no separate null state.
  bool16 IsEmpty() const;
  bool16 IsNull() const;
  int32 CharCount() const;  // in Unicode code points

  // Replaces a translatable, untranslated text by its translation for the current locale
  // (unchanged when the tables have none) and marks it translated.
  void Translate();
  bool16 IsTranslatable() const;
  bool16 HasTranslated() const;
  void SetTranslatable(bool16 translatable);

  // The stored characters.
  const std::string& GetUTF8String() const;
  const char* c_str() const;
  // What a user sees: the translation where the string is translatable and not yet
  // translated, otherwise the stored characters.
  std::string GetDisplayString() const;

  // The host's order: letters compared without regard to case, then by code point, so that
  // names differing only in case still order the same way every time.
  friend KESTRUM_API bool operator<(const QdString& a, const QdString& b);
  friend KESTRUM_API bool operator==(const QdString& a, const QdString& b);
  friend bool operator!=(const QdString& a, const QdString& b) { return !(a == b); }

 private:
  std::string text;
  bool translatable = true;
  bool translated = false;
};

// The empty string, passed where an optional text is left out.
KESTRUM_API extern const QdString kNullString;

using QdReal = double;

class QdRect;

class KESTRUM_API QdPoint {
 public:
  QdPoint() = default;
  QdPoint(QdReal xValue, QdReal yValue) : x(xValue), y(yValue) {}
  QdReal X() const { return x; }
  QdReal Y() const { return y; }
  void X(QdReal value) { x = value; }
  void Y(QdReal value) { y = value; }
  // Moves the point into the rectangle, coordinate by coordinate.
  void ConstrainTo(const QdRect& bounds);
  friend bool operator==(const QdPoint& a, const QdPoint& b) { return a.x == b.x && a.y == b.y; }

  QdReal x = 0;
  QdReal y = 0;
};

class KESTRUM_API QdRect {
 public:
  QdRect() = default;
  QdRect(QdReal leftEdge, QdReal topEdge, QdReal rightEdge, QdReal bottomEdge)
      : left(leftEdge), top(topEdge), right(rightEdge), bottom(bottomEdge) {}
  QdReal Left() const { return left; }
  QdReal Top() const { return top; }
  QdReal Right() const { return right; }
  QdReal Bottom() const { return bottom; }
  QdReal Width() const { return right - left; }
  QdReal Height() const { return bottom - top; }
  bool Contains(const QdPoint& p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  friend bool operator==(const QdRect& a, const QdRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }

  QdReal left = 0;
  QdReal top = 0;
  QdReal right = 0;
  QdReal bottom = 0;
};

// Window pixels, as the operating system counts them.
struct SysRect {
  int32 left = 0;
  int32 top = 0;
  int32 right = 0;
  int32 bottom = 0;
};
struct SysPoint {
  int32 x = 0;
  int32 y = 0;
};
// A graphics region of the operating system (see platform/Regions.h).
using SysRgn = void*;
