#include "platform/hosts/sdl/sdl_filter_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace sdlhost {
namespace {

constexpr int fullWeight = 256;

// The sharp bilinear sample point of each shown pixel: well inside an
// enlarged pixel it stays on that pixel's centre; within half an enlarged
// pixel's step of its edge it slides linearly over to the next one.
FilterAxis MakeAxis(int size, int shown, int factor) {
  FilterAxis axis;
  axis.from.resize(static_cast<std::size_t>(std::max(shown, 0)));
  axis.weight.resize(axis.from.size());
  if (size <= 0 || shown <= 0) return axis;
  const double scale = static_cast<double>(shown) / size;
  const double region = 0.5 - 0.5 / factor;
  for (int out = 0; out < shown; ++out) {
    const double at = (out + 0.5) / scale;
    const double texel = std::floor(at);
    const double centred = at - texel - 0.5;
    const double moved = (centred - std::clamp(centred, -region, region)) * factor + 0.5;
    const double position = texel + moved - 0.5;
    int from = static_cast<int>(std::floor(position));
    int weight = static_cast<int>(std::lround((position - from) * fullWeight));
    if (weight >= fullWeight) {
      ++from;
      weight = 0;
    }
    if (from < 0) {
      from = 0;
      weight = 0;
    }
    if (from >= size - 1) {
      from = size - 1;
      weight = 0;
    }
    axis.from[static_cast<std::size_t>(out)] = from;
    axis.weight[static_cast<std::size_t>(out)] = static_cast<std::uint16_t>(weight);
  }
  return axis;
}

// Red and blue blended together, green apart: each channel's product fits
// in its own bits.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = fullWeight - weight;
  const std::uint32_t redBlue = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
  const std::uint32_t green = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
  return redBlue | green;
}

void Widen(const std::uint32_t* in, const FilterAxis& columns, std::uint32_t* out) {
  const std::size_t shown = columns.from.size();
  for (std::size_t x = 0; x < shown; ++x) {
    const std::uint32_t* at = in + columns.from[x];
    const std::uint32_t weight = columns.weight[x];
    out[x] = weight == 0 ? at[0] : Blend(at[0], at[1], weight);
  }
}

// The widened picture row, from the two kept ones when it is either.
const std::uint32_t* WidenedRow(const std::uint32_t* pixels, int width, int row, Filter& filter, bool upper) {
  if (filter.upperRow == row) return filter.upper.data();
  if (filter.lowerRow == row) return filter.lower.data();
  std::vector<std::uint32_t>& line = upper ? filter.upper : filter.lower;
  int& kept = upper ? filter.upperRow : filter.lowerRow;
  Widen(pixels + static_cast<std::ptrdiff_t>(row) * width, filter.columns, line.data());
  kept = row;
  return line.data();
}

}  // namespace

Filter MakeFilter(const Placement& placement) {
  Filter filter;
  filter.columns = MakeAxis(placement.width, placement.shownWidth, placement.factor);
  filter.rows = MakeAxis(placement.height, placement.shownHeight, placement.factor);
  filter.upper.resize(filter.columns.from.size());
  filter.lower.resize(filter.columns.from.size());
  return filter;
}

void FilterScaled(const std::uint32_t* pixels, const Placement& placement, Filter& filter,
                  SDL_Surface* surface) {
  const int shownWidth = placement.shownWidth;
  const int shownHeight = placement.shownHeight;
  if (shownWidth <= 0 || shownHeight <= 0 || placement.x < 0 || placement.y < 0 ||
      placement.x + shownWidth > surface->w || placement.y + shownHeight > surface->h ||
      filter.columns.from.size() != static_cast<std::size_t>(shownWidth) ||
      filter.rows.from.size() != static_cast<std::size_t>(shownHeight))
    return;
  if (SDL_LockSurface(surface) != 0) return;
  // The picture changes between calls: nothing widened before is kept.
  filter.upperRow = -1;
  filter.lowerRow = -1;
  auto* base = static_cast<std::uint8_t*>(surface->pixels) +
               static_cast<std::ptrdiff_t>(placement.y) * surface->pitch +
               static_cast<std::ptrdiff_t>(placement.x) * 4;
  const std::size_t rowBytes = static_cast<std::size_t>(shownWidth) * 4;
  for (int y = 0; y < shownHeight; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * surface->pitch);
    const int from = filter.rows.from[static_cast<std::size_t>(y)];
    const std::uint32_t weight = filter.rows.weight[static_cast<std::size_t>(y)];
    // Rows go down the picture, so the lower row of one is the upper of the next.
    if (filter.lowerRow == from) {
      std::swap(filter.upper, filter.lower);
      std::swap(filter.upperRow, filter.lowerRow);
    }
    const std::uint32_t* upper = WidenedRow(pixels, placement.width, from, filter, true);
    if (weight == 0) {
      std::memcpy(out, upper, rowBytes);
      continue;
    }
    const std::uint32_t* lower = WidenedRow(pixels, placement.width, from + 1, filter, false);
    for (int x = 0; x < shownWidth; ++x) out[x] = Blend(upper[x], lower[x], weight);
  }
  SDL_UnlockSurface(surface);
}

}  // namespace sdlhost
