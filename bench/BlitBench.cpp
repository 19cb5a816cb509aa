// Our BitBlt and TransparentBlt against SDL2's own blits, on the game's own
// pictures, into a 1000 x 700 32-bit frame like the back buffer.
//
// SDL gets surfaces holding the same pixels in the matching formats (INDEX8
// with the picture's palette, XRGB1555, BGR24) and the same key, so both sides
// do the same work. After the run the ratios ours / SDL's are printed.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/Ratios.h"
#include "graphics/Bitmap.h"
#include "platform/hosts/headless/headless.h"
#include "platform/resource_module.h"
#include "platform/win32.h"
#include "tests/support/Surface.h"

namespace {

constexpr int kFrameWidth = 1000;
constexpr int kFrameHeight = 700;
constexpr COLORREF kKey = RGB(255, 0, 255);

struct PictureInfo {
  const char* name;
  WORD id;
};
// One or two of each format: the small 8-bit sprites, the 16-bit title panel,
// the 24-bit aliens and base, and the opaque 24-bit ground.
constexpr PictureInfo kPictures[] = {
    {"LargeBlast", 2012}, {"ShipMissile", 2004}, {"TitlePanel", 2000},
    {"Blob", 2005},       {"Base", 2014},        {"Ground", 2001},
};

HINSTANCE Module() { return ModuleHandle(executableResources); }

// The 1000 x 700 32-bit frame our blits draw into, made as the back buffer is.
testsupport::Surface OurFrame() { return testsupport::Surface::Compatible(kFrameWidth, kFrameHeight); }

// A picture loaded the way the game loads it, selected into its own DC.
class OurPicture {
 public:
  explicit OurPicture(WORD id)
      : bitmap_(nullptr, id, Module()), surface_(testsupport::Surface::Around(bitmap_.handle)) {}
  HDC dc() const { return surface_.dc(); }
  const Bitmap& bitmap() const { return bitmap_; }
  int width() const { return bitmap_.width; }
  int height() const { return bitmap_.height; }

 private:
  Bitmap bitmap_;
  testsupport::Surface surface_;
};

// The same picture as an SDL surface: the resource's rows, top row first.
class SdlPicture {
 public:
  explicit SdlPicture(WORD id) {
    HRSRC found = FindResourceA(Module(), MAKEINTRESOURCEA(id), RT_BITMAP);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(Module(), found)));
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    width_ = header.biWidth;
    height_ = header.biHeight;
    bitsPerPixel_ = header.biBitCount;
    const int rowBytes = (width_ * bitsPerPixel_ + 31) / 32 * 4;
    const BYTE* rows = data + header.biSize + 4 * header.biClrUsed;
    pixels_.resize(static_cast<std::size_t>(rowBytes) * height_);
    for (int y = 0; y < height_; ++y)
      std::memcpy(&pixels_[static_cast<std::size_t>(y) * rowBytes],
                  rows + static_cast<std::size_t>(height_ - 1 - y) * rowBytes, rowBytes);

    const Uint32 format = bitsPerPixel_ == 8    ? SDL_PIXELFORMAT_INDEX8
                          : bitsPerPixel_ == 16 ? SDL_PIXELFORMAT_XRGB1555
                                                : SDL_PIXELFORMAT_BGR24;
    surface_ =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), width_, height_, bitsPerPixel_, rowBytes, format);
    if (bitsPerPixel_ == 8) {
      std::vector<SDL_Color> colors(header.biClrUsed);
      const BYTE* table = data + header.biSize;
      for (std::size_t i = 0; i < colors.size(); ++i)
        colors[i] = {table[4 * i + 2], table[4 * i + 1], table[4 * i], 255};
      SDL_SetPaletteColors(surface_->format->palette, colors.data(), 0, static_cast<int>(colors.size()));
    }
    // SDL_MapRGB finds the nearest palette entry, lowest index first, as our
    // TransparentBlt does; for 16 and 24 bits it cuts the key to the format.
    SDL_SetColorKey(surface_, SDL_TRUE, SDL_MapRGB(surface_->format, 255, 0, 255));
    keyed_ = true;
  }
  ~SdlPicture() { SDL_FreeSurface(surface_); }
  SdlPicture(const SdlPicture&) = delete;
  SdlPicture& operator=(const SdlPicture&) = delete;

  SDL_Surface* Keyed() {
    if (!keyed_) SDL_SetColorKey(surface_, SDL_TRUE, SDL_MapRGB(surface_->format, 255, 0, 255));
    keyed_ = true;
    return surface_;
  }
  SDL_Surface* Opaque() {
    if (keyed_) SDL_SetColorKey(surface_, SDL_FALSE, 0);
    keyed_ = false;
    return surface_;
  }
  int width() const { return width_; }
  int height() const { return height_; }
  int bitsPerPixel() const { return bitsPerPixel_; }

 private:
  std::vector<std::uint8_t> pixels_;
  SDL_Surface* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 0;
  bool keyed_ = false;
};

SDL_Surface* SdlFrame() {
  static SDL_Surface* frame =
      SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32, SDL_PIXELFORMAT_XRGB8888);
  return frame;
}

// Pictures are drawn in the middle of the frame, so neither side clips.
int Left(int width) { return (kFrameWidth - width) / 2; }
int Top(int height) { return (kFrameHeight - height) / 2; }

void CountPixels(benchmark::State& state, int width, int height) {
  state.SetItemsProcessed(state.iterations() * width * height);
}

void OurBlit(benchmark::State& state, WORD id, bool keyed) {
  const testsupport::Surface frame = OurFrame();
  OurPicture picture(id);
  const int w = picture.width(), h = picture.height();
  for (auto _ : state) {
    if (keyed)
      TransparentBlt(frame.dc(), Left(w), Top(h), w, h, picture.dc(), 0, 0, w, h, kKey);
    else
      BitBlt(frame.dc(), Left(w), Top(h), w, h, picture.dc(), 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  CountPixels(state, w, h);
}

// A draw wholly outside the frame: what every call pays before its first
// pixel (two handle lookups and the clipping).
void OurFixedCost(benchmark::State& state) {
  const testsupport::Surface frame = OurFrame();
  OurPicture picture(2004);
  const int w = picture.width(), h = picture.height();
  for (auto _ : state) {
    TransparentBlt(frame.dc(), -w, Top(h), w, h, picture.dc(), 0, 0, w, h, kKey);
    benchmark::ClobberMemory();
  }
}

void SdlBlit(benchmark::State& state, WORD id, bool keyed) {
  SdlPicture picture(id);
  SDL_Surface* source = keyed ? picture.Keyed() : picture.Opaque();
  const int w = picture.width(), h = picture.height();
  for (auto _ : state) {
    SDL_Rect where{Left(w), Top(h), w, h};
    SDL_BlitSurface(source, nullptr, SdlFrame(), &where);
    benchmark::ClobberMemory();
  }
  CountPixels(state, w, h);
}

// What the game pays per draw: Bitmap::Paint makes and deletes its own memory
// DC around the TransparentBlt.
void BitmapPaint(benchmark::State& state, WORD id) {
  const testsupport::Surface frame = OurFrame();
  Bitmap bitmap(frame.dc(), id, Module());
  for (auto _ : state) {
    bitmap.Paint(frame.dc(), Left(bitmap.width), Top(bitmap.height), TRUE, kKey);
    benchmark::ClobberMemory();
  }
  CountPixels(state, bitmap.width, bitmap.height);
}

// ---- The whole frame: the back buffer's fill and its copy to the window ----

void BitBltFrame(benchmark::State& state) {
  const testsupport::Surface source = OurFrame(), destination = OurFrame();
  for (auto _ : state) {
    BitBlt(destination.dc(), 0, 0, kFrameWidth, kFrameHeight, source.dc(), 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  CountPixels(state, kFrameWidth, kFrameHeight);
}

void MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint32_t> source(kFrameWidth * kFrameHeight, 1), destination(kFrameWidth * kFrameHeight);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  CountPixels(state, kFrameWidth, kFrameHeight);
}

void FillRectFrame(benchmark::State& state) {
  const testsupport::Surface frame = OurFrame();
  const RECT all{0, 0, kFrameWidth, kFrameHeight};
  for (auto _ : state) {
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(frame.dc(), &all, brush);
    DeleteObject(brush);
    benchmark::ClobberMemory();
  }
  CountPixels(state, kFrameWidth, kFrameHeight);
}

void MemsetFrame(benchmark::State& state) {
  std::vector<std::uint32_t> frame(kFrameWidth * kFrameHeight);
  for (auto _ : state) {
    std::memset(frame.data(), 0, frame.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  CountPixels(state, kFrameWidth, kFrameHeight);
}

// The star field's 200 single pixels.
void SetPixelStars(benchmark::State& state) {
  const testsupport::Surface frame = OurFrame();
  std::vector<POINT> stars(200);
  for (std::size_t i = 0; i < stars.size(); ++i)
    stars[i] = {static_cast<LONG>(i * 7919 % kFrameWidth), static_cast<LONG>(i * 104729 % kFrameHeight)};
  for (auto _ : state) {
    for (const POINT& star : stars) SetPixel(frame.dc(), star.x, star.y, 0x808080);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(stars.size()));
}

const char* FormatName(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8:
      return "8-bit";
    case 16:
      return "16-bit";
    default:
      return "24-bit";
  }
}

template <class Function>
void Add(const std::string& name, Function function) {
  bench::Fastest(benchmark::RegisterBenchmark(name.c_str(), function));
}

void RegisterAll(std::vector<bench::Ratio>* ratios) {
  for (const PictureInfo& info : kPictures) {
    const std::string name = info.name;
    const WORD id = info.id;
    // The ground is only ever drawn opaque.
    const bool drawnKeyed = id != 2001;
    if (drawnKeyed) {
      Add("TransparentBlt/" + name, [id](benchmark::State& s) { OurBlit(s, id, true); });
      Add("SDL_BlitSurface_ColorKey/" + name, [id](benchmark::State& s) { SdlBlit(s, id, true); });
      Add("Bitmap_Paint_Keyed/" + name, [id](benchmark::State& s) { BitmapPaint(s, id); });
    }
    Add("BitBlt/" + name, [id](benchmark::State& s) { OurBlit(s, id, false); });
    Add("SDL_BlitSurface/" + name, [id](benchmark::State& s) { SdlBlit(s, id, false); });

    SdlPicture probe(id);
    const std::string label = name + " (" + FormatName(probe.bitsPerPixel()) + ", " +
                              std::to_string(probe.width()) + "x" + std::to_string(probe.height()) + ")";
    // SDL2 has no fast path for 5-5-5 with a key; ours must beat it clearly.
    const double goal = !drawnKeyed ? 0 : probe.bitsPerPixel() == 16 ? 0.2 : 1.0;
    if (drawnKeyed)
      ratios->push_back(
          {"colour key " + label, "TransparentBlt/" + name, "SDL_BlitSurface_ColorKey/" + name, goal});
    ratios->push_back({"opaque     " + label, "BitBlt/" + name, "SDL_BlitSurface/" + name, 0});
  }
  Add("TransparentBlt_Outside/ShipMissile", OurFixedCost);
  Add("BitBlt/Frame32", BitBltFrame);
  Add("memcpy/Frame32", MemcpyFrame);
  Add("FillRect/Frame32", FillRectFrame);
  Add("memset/Frame32", MemsetFrame);
  Add("SetPixel/200Stars", SetPixelStars);
  ratios->push_back({"BitBlt 32->32 1000x700 / memcpy", "BitBlt/Frame32", "memcpy/Frame32", 0});
  ratios->push_back({"FillRect 1000x700 / memset", "FillRect/Frame32", "memset/Frame32", 0});
}

}  // namespace

int main(int argc, char** argv) {
  headless::Reset();
  std::vector<bench::Ratio> ratios;
  RegisterAll(&ratios);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bench::PrintRatios("Blits, ours / SDL2's (goal: at most the figure given)", reporter, ratios);
  return 0;
}
