// Icons from RT_GROUP_ICON and RT_ICON resources, and the stock arrow cursor.
//
// A group is a small directory of images; LoadIconA takes the one nearest the
// standard 32 x 32 size and decodes its device-independent bitmap and AND
// mask into ARGB for the host. Every length is checked against the resource's
// size before it is read.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/handles_internal.h"
#include "platform/icons_internal.h"
#include "platform/layer_internal.h"
#include "platform/win32.h"

namespace icons {
namespace {

constexpr int standardSize = 32;  // SM_CXICON on Windows
constexpr std::uintptr_t arrowCursorId = 0x7F00;
constexpr std::size_t groupHeaderSize = 6;
constexpr std::size_t groupEntrySize = 14;

// A view of resource bytes that it does not own. Word and Dword read little-endian and check
// nothing themselves, so Has must have covered the range first.
struct Bytes {
  const BYTE* data = nullptr;
  std::size_t size = 0;

  // Subtracts instead of adding offset and length, so a huge length cannot wrap around and pass.
  // With size 10, offset 8 and length 3, 3 <= 2 fails.
  bool Has(std::size_t offset, std::size_t length) const { return offset <= size && length <= size - offset; }
  WORD Word(std::size_t offset) const { return static_cast<WORD>(data[offset] | data[offset + 1] << 8); }
  DWORD Dword(std::size_t offset) const {
    return static_cast<DWORD>(data[offset]) | static_cast<DWORD>(data[offset + 1]) << 8 |
           static_cast<DWORD>(data[offset + 2]) << 16 | static_cast<DWORD>(data[offset + 3]) << 24;
  }
};

// The map's values are handles into the icon table, so the two must be emptied together.
struct Registry {
  layer::HandleTable<Icon> icons{0x30000};
  std::map<std::pair<HINSTANCE, WORD>, std::uintptr_t> loaded;
};

Registry& Icons() {
  static Registry registry;
  return registry;
}

const Icon& ArrowCursor() {
  static const Icon arrow;
  return arrow;
}

// A missing resource gives an empty view, on which the callers' first length check fails.
Bytes ResourceBytes(HINSTANCE module, WORD id, LPCSTR type) {
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!resource) return {};
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
  return data ? Bytes{data, SizeofResource(module, resource)} : Bytes{};
}

// The RT_ICON id of the group's image nearest the standard size, preferring
// more colours among equals; 0 when the group is malformed.
WORD PickImage(const Bytes& group) {
  if (!group.Has(0, groupHeaderSize) || group.Word(0) != 0 || group.Word(2) != 1) return 0;
  // The count is 16 bits wide, so the product below stays under a million and cannot overflow.
  const std::size_t count = group.Word(4);
  if (count == 0 || !group.Has(groupHeaderSize, count * groupEntrySize)) return 0;
  WORD best = 0;
  int bestDistance = 0;
  int bestBits = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = groupHeaderSize + i * groupEntrySize;
    // The width is stored in one byte, where 0 stands for 256.
    const int width = group.data[entry] == 0 ? 256 : group.data[entry];
    const int bits = group.Word(entry + 6);
    const int distance = std::abs(width - standardSize);
    // Widths 16 and 48 are both 16 away from 32, so the one with more bits wins; on a full tie the
    // earlier entry stays.
    if (best == 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
      best = group.Word(entry + 12);
      bestDistance = distance;
      bestBits = bits;
    }
  }
  return best;
}

// Bitmap rows are padded to whole 32-bit units: 3 pixels of 24 bits need 9 bytes and take (72 +
// 31) / 32 * 4 = 12.
std::size_t RowBytes(std::size_t width, int bits) { return (width * bits + 31) / 32 * 4; }

// An icon image: BITMAPINFOHEADER with twice the height, colour table, colour
// rows and AND-mask rows, all bottom-up.
bool DecodeImage(const Bytes& image, Icon* icon) {
  if (!image.Has(0, 40)) return false;
  const DWORD headerSize = image.Dword(0);
  const auto width = static_cast<LONG>(image.Dword(4));
  const auto doubledHeight = static_cast<LONG>(image.Dword(8));
  const int bits = image.Word(14);
  const DWORD compression = image.Dword(16);
  const DWORD colorsUsed = image.Dword(32);
  if (headerSize < 40 || headerSize > image.size || compression != BI_RGB) return false;
  // The stored height counts colour and mask rows together, 64 for an icon 32 high, so it must be
  // even. These limits also keep the size sums below small.
  if (width <= 0 || width > 256 || doubledHeight <= 0 || doubledHeight > 512 || doubledHeight % 2 != 0)
    return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const int height = doubledHeight / 2;

  std::size_t colorCount = 0;
  if (bits <= 8) {
    // Zero colours used means a full table, 16 entries at 4 bits.
    colorCount = colorsUsed ? colorsUsed : std::size_t{1} << bits;
    if (colorCount > (std::size_t{1} << bits)) return false;
  }
  const std::size_t colorsAt = headerSize;
  const std::size_t colorRows = RowBytes(width, bits);
  const std::size_t maskRows = RowBytes(width, 1);
  const std::size_t pixelsAt = colorsAt + colorCount * 4;
  const std::size_t maskAt = pixelsAt + colorRows * height;
  // The mask follows the colour rows directly, so its check covers them too. A 32 x 32 image at 4
  // bits with a 40-byte header has its table at 40, pixels at 104 and mask at 616, and needs 744
  // bytes.
  if (!image.Has(colorsAt, colorCount * 4) || !image.Has(maskAt, maskRows * height)) return false;

  // A 32-bit image with alpha carries its own transparency; otherwise the
  // mask says which pixels are see-through.
  bool hasAlpha = false;
  // If every alpha byte is zero, using them would make the whole icon invisible, so the mask
  // decides instead. Rows of 32-bit pixels have no padding, hence the plain index.
  if (bits == 32) {
    for (std::size_t i = 0; i < std::size_t(width) * height && !hasAlpha; ++i) {
      hasAlpha = image.data[pixelsAt + i * 4 + 3] != 0;
    }
  }

  icon->width = width;
  icon->height = height;
  icon->argb.assign(std::size_t(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    // Turns the bottom-up rows over: at height 32, output row 0 reads stored row 31.
    const BYTE* row = image.data + pixelsAt + colorRows * (height - 1 - y);
    const BYTE* mask = image.data + maskAt + maskRows * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t rgb = 0;
      std::uint32_t alpha = 0xFF;
      if (bits <= 8) {
        const int perByte = 8 / bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by
        // 0.
        const int shift = 8 - bits * (x % perByte + 1);
        const std::size_t index = (row[x / perByte] >> shift) & ((1 << bits) - 1);
        // A table may be shorter than the bit depth allows; an index past its end stays black
        // instead of reading pixel data as a colour.
        if (index < colorCount) {
          const BYTE* color = image.data + colorsAt + index * 4;
          rgb = std::uint32_t(color[2]) << 16 | std::uint32_t(color[1]) << 8 | color[0];
        }
      } else {
        const BYTE* pixel = row + x * (bits / 8);
        rgb = std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0];
        if (hasAlpha) alpha = pixel[3];
      }
      // A set mask bit means see-through; the colour is kept and just alpha cleared.
      if (!hasAlpha && (mask[x / 8] >> (7 - x % 8) & 1)) alpha = 0;
      icon->argb[std::size_t(y) * width + x] = alpha << 24 | rgb;
    }
  }
  return true;
}

}  // namespace

// The arrow is tested first because it has no entry in the table. The result is borrowed and must
// not be kept past ResetIcons.
const Icon* FindIcon(HICON handle) {
  if (!handle) return nullptr;
  if (layer::IdFromHandle(handle) == arrowCursorId) return &ArrowCursor();
  return Icons().icons.Find(layer::IdFromHandle(handle)).get();
}

}  // namespace icons

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!instance || !name || !IS_INTRESOURCE(name)) return nullptr;
  const WORD id = LOWORD(name);
  icons::Registry& registry = icons::Icons();
  // Windows hands out one shared icon per module and name.
  if (auto found = registry.loaded.find({instance, id}); found != registry.loaded.end()) {
    return layer::HandleFromId<HICON>(found->second);
  }
  const WORD imageId = icons::PickImage(icons::ResourceBytes(instance, id, RT_GROUP_ICON));
  // Failures are not remembered, so a later call with the same id searches again.
  if (imageId == 0) return nullptr;
  const icons::Bytes image = icons::ResourceBytes(instance, imageId, RT_ICON);
  auto icon = std::make_shared<icons::Icon>();
  if (!image.data || !icons::DecodeImage(image, icon.get())) return nullptr;
  const std::uintptr_t handle = registry.icons.Add(std::move(icon));
  registry.loaded[{instance, id}] = handle;
  return layer::HandleFromId<HICON>(handle);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance || name != IDC_ARROW) return nullptr;
  // A fixed id rather than a table entry, so this handle still works after ResetIcons.
  return layer::HandleFromId<HCURSOR>(icons::arrowCursorId);
}

namespace layer {

// If the map kept its entries, LoadIconA would go on returning handles whose icons are gone.
void ResetIcons() {
  icons::Icons().icons.Clear();
  icons::Icons().loaded.clear();
}

}  // namespace layer
