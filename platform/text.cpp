// Text: DrawTextA in the layer's bitmap font, and wsprintfA.

#include <algorithm>
#include <cstdarg>
#include <cstring>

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

class BoundedOutput {
 public:
  explicit BoundedOutput(char* buffer) : buffer_(buffer) {}
  void Put(char c) {
    if (count_ < formatLimit - 1) buffer_[count_++] = c;
  }
  void Put(const char* text, int length) {
    for (int i = 0; i < length; ++i) Put(text[i]);
  }
  void Repeat(char c, int times) {
    for (int i = 0; i < times; ++i) Put(c);
  }
  int Finish() {
    buffer_[count_] = '\0';
    return count_;
  }

 private:
  char* buffer_;
  int count_ = 0;
};

struct Field {
  bool leftAlign = false;
  bool zeroPad = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;
};

// Field widths past the output limit change nothing, so parsing saturates there.
int ReadNumber(const char*& p) {
  int value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value < formatLimit) value = value * 10 + (*p - '0');
    ++p;
  }
  return value;
}

void PutPadded(BoundedOutput& out, const Field& field, const char* prefix, int prefixLength, const char* body,
               int bodyLength, bool numeric) {
  const int used = prefixLength + bodyLength;
  const int pad = field.width > used ? field.width - used : 0;
  if (field.leftAlign) {
    out.Put(prefix, prefixLength);
    out.Put(body, bodyLength);
    out.Repeat(' ', pad);
  } else if (field.zeroPad && numeric) {
    // Zeros go between the sign and the digits: "%05d" of -5 is "-0005".
    out.Put(prefix, prefixLength);
    out.Repeat('0', pad);
    out.Put(body, bodyLength);
  } else {
    out.Repeat(' ', pad);
    out.Put(prefix, prefixLength);
    out.Put(body, bodyLength);
  }
}

void PutNumber(BoundedOutput& out, const Field& field, unsigned long long magnitude, bool negative, int base,
               bool upper) {
  const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[32];
  int count = 0;
  do {
    reversed[count++] = digitSet[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  char body[formatLimit + 32];
  int length = 0;
  for (int zeros = field.precision - count; zeros > 0 && length < formatLimit; --zeros) body[length++] = '0';
  while (count > 0) body[length++] = reversed[--count];
  char prefix[3];
  int prefixLength = 0;
  if (negative) prefix[prefixLength++] = '-';
  if (field.alternate && base == 16) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = upper ? 'X' : 'x';
  }
  Field padding = field;
  if (field.precision >= 0) padding.zeroPad = false;
  PutPadded(out, padding, prefix, prefixLength, body, length, true);
}

// The argument list is started by the caller (wsprintfA), which the static
// analyser cannot see across the call.
// NOLINTBEGIN(clang-analyzer-valist.Uninitialized)
int FormatBounded(char* buffer, const char* format, va_list args) {
  BoundedOutput out(buffer);
  for (const char* p = format; *p;) {
    if (*p != '%') {
      out.Put(*p++);
      continue;
    }
    ++p;
    Field field;
    for (;; ++p) {
      if (*p == '-')
        field.leftAlign = true;
      else if (*p == '0')
        field.zeroPad = true;
      else if (*p == '#')
        field.alternate = true;
      else
        break;
    }
    field.width = ReadNumber(p);
    if (*p == '.') {
      ++p;
      field.precision = ReadNumber(p);
    }
    // 'l' is 32 bits as on Windows; 'h' narrows to 16.
    bool narrow = false;
    if (*p == 'l') {
      ++p;
    } else if (*p == 'h') {
      narrow = true;
      ++p;
    }
    switch (const char type = *p) {
      case '\0':
        return out.Finish();
      case 'd':
      case 'i': {
        long long value = va_arg(args, int);
        if (narrow) value = static_cast<short>(value);
        const bool negative = value < 0;
        PutNumber(out, field, negative ? 0ULL - static_cast<unsigned long long>(value) : value, negative, 10,
                  false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        unsigned long long value = va_arg(args, unsigned int);
        if (narrow) value = static_cast<unsigned short>(value);
        PutNumber(out, field, value, false, type == 'u' ? 10 : 16, type == 'X');
        break;
      }
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        PutPadded(out, field, "", 0, &c, 1, false);
        break;
      }
      case 's': {
        const char* text = va_arg(args, const char*);
        if (!text) text = "(null)";
        int length = 0;
        while (text[length] && (field.precision < 0 || length < field.precision) && length < formatLimit)
          ++length;
        PutPadded(out, field, "", 0, text, length, false);
        break;
      }
      default:
        // "%%" and anything unknown put the character itself.
        out.Put(type);
        break;
    }
    ++p;
  }
  return out.Finish();
}
// NOLINTEND(clang-analyzer-valist.Uninitialized)

}  // namespace

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  if (!buffer || !format) return 0;
  va_list args;
  va_start(args, format);
  const int written = FormatBounded(buffer, format, args);
  va_end(args);
  return written;
}
