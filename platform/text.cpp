// Text: DrawTextA in the layer's bitmap font, and wsprintfA.

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/font_internal.h"
#include "platform/gdi_objects_internal.h"
#include "platform/hosts/seam.h"
#include "platform/win32.h"

namespace {

// The background colour OPAQUE text is drawn on; this layer has no SetBkColor,
// so it stays the default.
constexpr COLORREF backgroundColor = RGB(255, 255, 255);

long long LineWidth(const char* text, int length) {
  long long width = 0;
  for (int i = 0; i < length; ++i) width += font::GlyphFor(text[i]).advance;
  return width;
}

struct Pen {
  gdi::PixelView view;
  gdi::Clip clip;
  std::uint32_t ink;
  bool opaque;
  std::uint32_t paper;
};

void DrawLine(const Pen& pen, const char* text, int length, long long x, long long y) {
  if (!host::Installed().DrawingWanted()) return;
  const long long width = LineWidth(text, length);
  if (pen.opaque) {
    // Compared before narrowing: a line far below the picture must not wrap into it.
    const long long left = std::max<long long>(x, pen.clip.left), top = std::max<long long>(y, pen.clip.top);
    const long long right = std::min<long long>(x + width, pen.clip.right);
    const long long bottom = std::min<long long>(y + font::lineHeight, pen.clip.bottom);
    if (left < right && top < bottom)
      gdi::FillNative(
          pen.view,
          {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)},
          pen.paper);
  }
  for (int i = 0; i < length && x < pen.clip.right; ++i) {
    const font::Glyph& glyph = font::GlyphFor(text[i]);
    if (x + glyph.advance > pen.clip.left) {
      for (int row = 0; row < font::lineHeight; ++row) {
        const long long py = y + row;
        if (py < pen.clip.top || py >= pen.clip.bottom) continue;
        std::uint8_t* pixels = pen.view.Row(static_cast<int>(py));
        for (unsigned bits = glyph.rows[row], column = 0; bits != 0; bits >>= 1, ++column) {
          const long long px = x + column;
          if ((bits & 1) && px >= pen.clip.left && px < pen.clip.right)
            gdi::StoreNative(pen.view, pixels, static_cast<int>(px), pen.ink);
        }
      }
    }
    x += glyph.advance;
  }
}

// A line ends at CR, LF or CR LF; returns the length of the break at text[i], 0 if none.
int BreakAt(const char* text, int length, int i) {
  if (text[i] == '\n') return 1;
  if (text[i] == '\r') return i + 1 < length && text[i + 1] == '\n' ? 2 : 1;
  return 0;
}

}  // namespace

int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  gdi::DcObject* object = gdi::FindDc(dc);
  if (!object || !text || !rect) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (length == 0) return 0;

  Pen pen;
  pen.view = object->view;
  pen.clip = gdi::BoundsOf(pen.view);
  if (!(format & DT_NOCLIP))
    pen.clip = gdi::Intersect(pen.clip, {rect->left, rect->top, rect->right, rect->bottom});
  pen.ink = gdi::NativeColor(pen.view, object->textColor);
  pen.opaque = object->bkMode == OPAQUE;
  pen.paper = gdi::NativeColor(pen.view, backgroundColor);

  const long long left = rect->left, right = rect->right, top = rect->top, bottom = rect->bottom;
  auto lineX = [&](long long width) {
    if (format & DT_CENTER) return left + (right - left - width) / 2;
    if (format & DT_RIGHT) return right - width;
    return left;
  };

  if (format & DT_SINGLELINE) {
    long long y = top;
    if (format & DT_VCENTER)
      y = top + (bottom - top - font::lineHeight) / 2;
    else if (format & DT_BOTTOM)
      y = bottom - font::lineHeight;
    DrawLine(pen, text, length, lineX(LineWidth(text, length)), y);
    if (format & (DT_VCENTER | DT_BOTTOM)) return static_cast<int>(y + font::lineHeight - top);
    return font::lineHeight;
  }

  long long y = top;
  int start = 0;
  for (int i = 0; i <= length;) {
    const int lineBreak = i < length ? BreakAt(text, length, i) : 1;
    if (lineBreak == 0) {
      ++i;
      continue;
    }
    DrawLine(pen, text + start, i - start, lineX(LineWidth(text + start, i - start)), y);
    y += font::lineHeight;
    i += lineBreak;
    start = i;
  }
  return static_cast<int>(y - top);
}

namespace {

// wsprintfA never writes more than this, terminating zero included.
constexpr int formatLimit = 1024;

// Field widths and precisions past the output limit change nothing, so parsing saturates there.
int ReadNumber(const char*& p) {
  int value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value < formatLimit) value = value * 10 + (*p - '0');
    ++p;
  }
  return std::min(value, formatLimit);
}

// wsprintfA's format as one vsnprintf takes with the same arguments. Only the
// conversions wsprintfA knows reach vsnprintf, each with the flags it honours
// for that conversion; 'l' is dropped (32 bits, as on Windows), and anything
// else after a '%' stands for itself, so no format can make vsnprintf read an
// argument of another type or write through one ("%n", "%f", "%*d").
std::string PortableFormat(const char* format) {
  std::string out;
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    ++p;
    bool leftAlign = false, zeroPad = false, alternate = false;
    for (;; ++p) {
      if (*p == '-')
        leftAlign = true;
      else if (*p == '0')
        zeroPad = true;
      else if (*p == '#')
        alternate = true;
      else
        break;
    }
    const int width = ReadNumber(p);
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = ReadNumber(p);
    }
    // 'h' narrows to 16 bits.
    bool narrow = false;
    if (*p == 'l') {
      ++p;
    } else if (*p == 'h') {
      narrow = true;
      ++p;
    }
    const char type = *p;
    if (type == '\0') break;
    ++p;
    const bool integer = std::strchr("diuxX", type) != nullptr;
    if (!integer && type != 'c' && type != 's') {
      // "%%" and anything unknown put the character itself.
      out += type == '%' ? "%%" : std::string(1, type);
      continue;
    }
    out += '%';
    if (leftAlign) out += '-';
    if (zeroPad && integer) out += '0';
    if (alternate && (type == 'x' || type == 'X')) out += '#';
    if (width > 0) out += std::to_string(width);
    if (precision >= 0) out += '.' + std::to_string(precision);
    if (narrow && integer) out += 'h';
    out += type;
  }
  return out;
}

}  // namespace

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  if (!buffer || !format) return 0;
  const std::string portable = PortableFormat(format);
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(buffer, formatLimit, portable.c_str(), args);
  va_end(args);
  if (wanted < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // Windows answers with what it wrote, not with what would have fitted.
  return std::min(wanted, formatLimit - 1);
}
