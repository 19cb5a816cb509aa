#include "graphics/Bitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint32_t headerSize = sizeof(BITMAPINFOHEADER);  // 40

// Byte size of the section for this header: whole rows padded to 4 bytes.
std::uint64_t SectionBytes(const BITMAPINFOHEADER& header) {
  std::uint64_t rowBytes = (static_cast<std::uint64_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
  std::uint64_t rows = static_cast<std::uint64_t>(header.biHeight);
  if (rows != 0 && rowBytes > UINT64_MAX / rows) return UINT64_MAX;
  return rowBytes * rows;
}

// Whether the resource is a packed bitmap we can hand to CreateDIBSection and
// copy from without reading past its end or writing past the section's.
bool ResourceIsUsable(const BITMAPINFOHEADER& header, std::uint64_t resourceSize) {
  if (header.biSize < headerSize || header.biSize > resourceSize) return false;
  if (header.biCompression != BI_RGB) return false;
  if (header.biWidth <= 0 || header.biHeight <= 0) return false;  // bottom-up rows only
  switch (header.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }

  // The pixels start after biClrUsed entries, but CreateDIBSection reads a
  // full table when a picture of 8 or fewer bits leaves biClrUsed at 0.
  std::uint64_t tableEntries = header.biClrUsed;
  if (tableEntries == 0 && header.biBitCount <= 8) tableEntries = std::uint64_t{1} << header.biBitCount;
  std::uint64_t pixelOffset = header.biSize + 4ull * header.biClrUsed;
  if (header.biSize + 4 * tableEntries > resourceSize || pixelOffset > resourceSize) return false;

  std::uint64_t copyBytes = std::min<std::uint64_t>(header.biSizeImage, SectionBytes(header));
  return copyBytes <= resourceSize - pixelOffset;
}

// The key colour as the picture selected into `memory` stores it. A picture
// with a colour table leaves out the pixels of the table entry nearest to the
// key (the lowest index among equally near ones); handing over that entry's
// own colour names the same pixels to every TransparentBlt, also to those that
// compare an 8-bit source with the key at full colour.
COLORREF KeyInPictureTerms(HDC memory, COLORREF key) {
  RGBQUAD table[256];
  const UINT count = GetDIBColorTable(memory, 0, 256, table);
  if (count == 0) return key;
  const int r = GetRValue(key), g = GetGValue(key), b = GetBValue(key);
  const RGBQUAD* nearest = &table[0];
  int nearestDistance = INT32_MAX;
  for (const RGBQUAD* entry = table; entry != table + count; ++entry) {
    const int dr = entry->rgbRed - r, dg = entry->rgbGreen - g, db = entry->rgbBlue - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < nearestDistance) {
      nearest = entry;
      nearestDistance = distance;
    }
  }
  return RGB(nearest->rgbRed, nearest->rgbGreen, nearest->rgbBlue);
}

}  // namespace

Bitmap::Bitmap(HDC dc, WORD resourceId, HINSTANCE instance) : handle(nullptr), width(0), height(0) {
  LoadFromResource(dc, resourceId, instance);
}

Bitmap::~Bitmap() { Release(); }

void Bitmap::Release() {
  if (handle != nullptr) {
    DeleteObject(handle);
    handle = nullptr;
  }
  keyPicture_ = nullptr;
}

COLORREF Bitmap::KeyFor(HDC memory, COLORREF keyColor) const {
  if (keyPicture_ != handle || key_ != keyColor) {
    pictureKey_ = KeyInPictureTerms(memory, keyColor);
    key_ = keyColor;
    keyPicture_ = handle;
  }
  return pictureKey_;
}

BOOL Bitmap::LoadFromResource(HDC dc, WORD resourceId, HINSTANCE instance) {
  Release();

  HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(resourceId), RT_BITMAP);
  if (found == nullptr) return FALSE;
  HGLOBAL loaded = LoadResource(instance, found);
  if (loaded == nullptr) return FALSE;
  const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
  if (data == nullptr) {
    FreeResource(loaded);
    return FALSE;
  }

  std::uint64_t resourceSize = SizeofResource(instance, found);
  if (resourceSize < headerSize) {
    FreeResource(loaded);
    return FALSE;
  }
  // Copied out: resource bytes carry no alignment promise.
  BITMAPINFOHEADER header;
  std::memcpy(&header, data, headerSize);

  // Set before the section exists, and kept if a later step fails.
  width = header.biWidth;
  height = header.biHeight;

  if (!ResourceIsUsable(header, resourceSize)) {
    FreeResource(loaded);
    return FALSE;
  }

  void* bits = nullptr;
  handle = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(data), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (handle == nullptr || bits == nullptr) {
    FreeResource(loaded);
    Release();
    return FALSE;
  }

  // Some resources state a biSizeImage a little larger than their rows; the
  // section's own size is the limit.
  std::uint64_t pixelOffset = header.biSize + 4ull * header.biClrUsed;
  std::uint64_t copyBytes = std::min<std::uint64_t>(header.biSizeImage, SectionBytes(header));
  std::memcpy(bits, data + pixelOffset, static_cast<std::size_t>(copyBytes));

  FreeResource(loaded);
  return TRUE;
}

void Bitmap::Paint(HDC dc, int x, int y, BOOL transparent, COLORREF keyColor) const {
  PaintPart(dc, x, y, 0, 0, width, height, transparent, keyColor);
}

void Bitmap::PaintPart(HDC dc, int x, int y, int sourceX, int sourceY, int partWidth, int partHeight,
                       BOOL transparent, COLORREF keyColor) const {
  if (handle == nullptr) return;

  // Only what lies inside the picture is drawn, at the place it would have
  // had: a part beyond an edge (a play-once sprite's last step) draws nothing.
  std::int64_t left = std::max<std::int64_t>(sourceX, 0);
  std::int64_t top = std::max<std::int64_t>(sourceY, 0);
  std::int64_t right = std::min<std::int64_t>(std::int64_t{sourceX} + partWidth, width);
  std::int64_t bottom = std::min<std::int64_t>(std::int64_t{sourceY} + partHeight, height);
  if (right <= left || bottom <= top) return;
  std::int64_t destinationX = std::int64_t{x} + (left - sourceX);
  std::int64_t destinationY = std::int64_t{y} + (top - sourceY);
  if (destinationX > INT32_MAX || destinationY > INT32_MAX) return;

  int drawX = static_cast<int>(destinationX);
  int drawY = static_cast<int>(destinationY);
  int drawWidth = static_cast<int>(right - left);
  int drawHeight = static_cast<int>(bottom - top);

  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return;
  HGDIOBJ replaced = SelectObject(memory, handle);
  if (transparent) {
    TransparentBlt(dc, drawX, drawY, drawWidth, drawHeight, memory, static_cast<int>(left),
                   static_cast<int>(top), drawWidth, drawHeight, KeyFor(memory, keyColor));
  } else {
    BitBlt(dc, drawX, drawY, drawWidth, drawHeight, memory, static_cast<int>(left), static_cast<int>(top),
           SRCCOPY);
  }
  SelectObject(memory, replaced);
  DeleteDC(memory);
}
