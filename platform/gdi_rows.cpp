// SSE2 is part of every x86-64 processor, so these need no run-time check.
// Blocks that are all key are skipped without touching the destination: the
// sprites and the title panel are largely see-through.

#include "platform/gdi_rows_internal.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gdi {

// The palette look-up has no vector form, but four indices read as one word
// save three loads in four.
int CopyRow8Wide(const std::uint8_t* s, const std::uint32_t* palette, Pixel32* d, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t indices;
    std::memcpy(&indices, s + i, sizeof indices);
    d[i] = palette[indices & 0xFF];
    d[i + 1] = palette[(indices >> 8) & 0xFF];
    d[i + 2] = palette[(indices >> 16) & 0xFF];
    d[i + 3] = palette[indices >> 24];
  }
  return i;
}

#if defined(__SSE2__)
namespace {

inline __m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store128(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Where keep is all ones the destination keeps its pixel, elsewhere it takes the source's.
inline __m128i Select(__m128i keep, __m128i destination, __m128i source) {
  return _mm_or_si128(_mm_and_si128(keep, destination), _mm_andnot_si128(keep, source));
}

// Four 32-bit pixels into d, except those whose lane in keep is all ones.
inline void StoreKeyed(Pixel32* d, __m128i pixels, __m128i keep) {
  const int mask = _mm_movemask_epi8(keep);
  if (mask == 0xFFFF) return;
  Store128(d, mask == 0 ? pixels : Select(keep, Load128(d), pixels));
}

// 5-bit channels (in 16-bit lanes) widened to 8 by repeating their top bits.
inline __m128i Widen5(__m128i c) { return _mm_or_si128(_mm_slli_epi16(c, 3), _mm_srli_epi16(c, 2)); }

// Eight 5-5-5 pixels (top bit already clear) as two registers of four 0x00RRGGBB.
inline void Expand8x555(__m128i v, __m128i* low, __m128i* high) {
  const __m128i five = _mm_set1_epi16(0x1F);
  const __m128i blue = Widen5(_mm_and_si128(v, five));
  const __m128i green = Widen5(_mm_and_si128(_mm_srli_epi16(v, 5), five));
  const __m128i red = Widen5(_mm_srli_epi16(v, 10));
  const __m128i greenBlue = _mm_or_si128(_mm_slli_epi16(green, 8), blue);
  *low = _mm_unpacklo_epi16(greenBlue, red);
  *high = _mm_unpackhi_epi16(greenBlue, red);
}

// Four 24-bit pixels from exactly 12 bytes, as four 0x00RRGGBB.
inline __m128i Load4x24(const std::uint8_t* s) {
  std::uint32_t last;
  std::memcpy(&last, s + 8, sizeof last);
  const __m128i bytes =
      _mm_unpacklo_epi64(_mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(s))),
                         _mm_cvtsi32_si128(static_cast<int>(last)));
  const __m128i first = _mm_unpacklo_epi32(bytes, _mm_srli_si128(bytes, 3));
  const __m128i second = _mm_unpacklo_epi32(_mm_srli_si128(bytes, 6), _mm_srli_si128(bytes, 9));
  return _mm_and_si128(_mm_unpacklo_epi64(first, second), _mm_set1_epi32(0xFFFFFF));
}

#if defined(__GNUC__) && defined(__x86_64__)
// The biggest conversions of a frame, the title panel's 5-5-5 rows and the
// 24-bit aliens, base and ground, go twice as wide where the processor has
// AVX2 (asked once). The same steps as the SSE2 forms, except that 24-bit
// pixels are spread to 32 bits with one byte shuffle.

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

[[gnu::target("avx2")]] inline __m256i Widen5Avx2(__m256i c) {
  return _mm256_or_si256(_mm256_slli_epi16(c, 3), _mm256_srli_epi16(c, 2));
}

// Sixteen 5-5-5 pixels (top bit clear) as two registers of eight 0x00RRGGBB, in order.
[[gnu::target("avx2")]] inline void Expand16x555(__m256i v, __m256i* low, __m256i* high) {
  const __m256i five = _mm256_set1_epi16(0x1F);
  const __m256i blue = Widen5Avx2(_mm256_and_si256(v, five));
  const __m256i green = Widen5Avx2(_mm256_and_si256(_mm256_srli_epi16(v, 5), five));
  const __m256i red = Widen5Avx2(_mm256_srli_epi16(v, 10));
  const __m256i greenBlue = _mm256_or_si256(_mm256_slli_epi16(green, 8), blue);
  // Unpacking works within each 128-bit half; the halves are put back in order.
  const __m256i a = _mm256_unpacklo_epi16(greenBlue, red);  // pixels 0-3, 8-11
  const __m256i b = _mm256_unpackhi_epi16(greenBlue, red);  // pixels 4-7, 12-15
  *low = _mm256_permute2x128_si256(a, b, 0x20);
  *high = _mm256_permute2x128_si256(a, b, 0x31);
}

[[gnu::target("avx2")]] int CopyRow16Avx2(const Pixel16* s, Pixel32* d, int n) {
  const __m256i fifteenBits = _mm256_set1_epi16(0x7FFF);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i low, high;
    Expand16x555(_mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), fifteenBits),
                 &low, &high);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 8), high);
  }
  return i;
}

[[gnu::target("avx2")]] inline void StoreKeyedAvx2(Pixel32* d, __m256i pixels, __m256i keep) {
  const int mask = _mm256_movemask_epi8(keep);
  if (mask == -1) return;
  __m256i* target = reinterpret_cast<__m256i*>(d);
  _mm256_storeu_si256(target,
                      mask == 0 ? pixels : _mm256_blendv_epi8(pixels, _mm256_loadu_si256(target), keep));
}

[[gnu::target("avx2")]] int KeyedRow16Avx2(const Pixel16* s, std::uint32_t key, Pixel32* d, int n) {
  const __m256i fifteenBits = _mm256_set1_epi16(0x7FFF);
  const __m256i keys = _mm256_set1_epi16(static_cast<short>(key));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i v =
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), fifteenBits);
    const __m256i isKey = _mm256_cmpeq_epi16(v, keys);
    const int keyMask = _mm256_movemask_epi8(isKey);
    if (keyMask == -1) continue;
    __m256i low, high;
    Expand16x555(v, &low, &high);
    if (keyMask == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), low);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 8), high);
      continue;
    }
    // The key lanes widened to 32 bits in the same order as the pixels.
    const __m256i keyLow = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(isKey));
    const __m256i keyHigh = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(isKey, 1));
    StoreKeyedAvx2(d + i, low, keyLow);
    StoreKeyedAvx2(d + i + 8, high, keyHigh);
  }
  return i;
}

// Eight 24-bit pixels from exactly 24 bytes, as eight 0x00RRGGBB: bytes 0-15
// give pixels 0-3, bytes 8-23 pixels 4-7.
[[gnu::target("avx2")]] inline __m256i Load8x24(const std::uint8_t* s) {
  const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(s)), Load128(s + 8), 1);
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
  return _mm256_shuffle_epi8(bytes, spread);
}

[[gnu::target("avx2")]] int CopyRow24Avx2(const std::uint8_t* s, Pixel32* d, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), Load8x24(s + 3 * i));
  return i;
}

[[gnu::target("avx2")]] int KeyedRow24Avx2(const std::uint8_t* s, std::uint32_t key, Pixel32* d, int n) {
  const __m256i keys = _mm256_set1_epi32(static_cast<int>(key));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i pixels = Load8x24(s + 3 * i);
    StoreKeyedAvx2(d + i, pixels, _mm256_cmpeq_epi32(pixels, keys));
  }
  return i;
}
#else
bool HasAvx2() { return false; }
int CopyRow24Avx2(const std::uint8_t*, Pixel32*, int) { return 0; }
int KeyedRow24Avx2(const std::uint8_t*, std::uint32_t, Pixel32*, int) { return 0; }
int CopyRow16Avx2(const Pixel16*, Pixel32*, int) { return 0; }
int KeyedRow16Avx2(const Pixel16*, std::uint32_t, Pixel32*, int) { return 0; }
#endif

}  // namespace

int KeyedRow8Wide(const std::uint8_t* s, const std::uint32_t* palette, std::uint32_t key, Pixel32* d, int n) {
  const __m128i keys = _mm_set1_epi8(static_cast<char>(key));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    unsigned opaque =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load128(s + i), keys))) & 0xFFFF;
    // The palette look-up has no vector form; only the pixels to draw are visited.
    while (opaque) {
      const int j = i + __builtin_ctz(opaque);
      d[j] = palette[s[j]];
      opaque &= opaque - 1;
    }
  }
  return i;
}

int CopyRow16Wide(const Pixel16* s, Pixel32* d, int n) {
  const __m128i fifteenBits = _mm_set1_epi16(0x7FFF);
  int i = HasAvx2() ? CopyRow16Avx2(s, d, n) : 0;
  for (; i + 8 <= n; i += 8) {
    __m128i low, high;
    Expand8x555(_mm_and_si128(Load128(s + i), fifteenBits), &low, &high);
    Store128(d + i, low);
    Store128(d + i + 4, high);
  }
  return i;
}

int KeyedRow16Wide(const Pixel16* s, std::uint32_t key, Pixel32* d, int n) {
  const __m128i fifteenBits = _mm_set1_epi16(0x7FFF);
  const __m128i keys = _mm_set1_epi16(static_cast<short>(key));
  int i = HasAvx2() ? KeyedRow16Avx2(s, key, d, n) : 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_and_si128(Load128(s + i), fifteenBits);
    const __m128i isKey = _mm_cmpeq_epi16(v, keys);
    const int keyMask = _mm_movemask_epi8(isKey);
    if (keyMask == 0xFFFF) continue;
    __m128i low, high;
    Expand8x555(v, &low, &high);
    if (keyMask == 0) {
      Store128(d + i, low);
      Store128(d + i + 4, high);
      continue;
    }
    StoreKeyed(d + i, low, _mm_unpacklo_epi16(isKey, isKey));
    StoreKeyed(d + i + 4, high, _mm_unpackhi_epi16(isKey, isKey));
  }
  return i;
}

int CopyRow24Wide(const std::uint8_t* s, Pixel32* d, int n) {
  int i = HasAvx2() ? CopyRow24Avx2(s, d, n) : 0;
  for (; i + 4 <= n; i += 4) Store128(d + i, Load4x24(s + 3 * i));
  return i;
}

int KeyedRow24Wide(const std::uint8_t* s, std::uint32_t key, Pixel32* d, int n) {
  const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
  int i = HasAvx2() ? KeyedRow24Avx2(s, key, d, n) : 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i pixels = Load4x24(s + 3 * i);
    StoreKeyed(d + i, pixels, _mm_cmpeq_epi32(pixels, keys));
  }
  return i;
}

#else

int KeyedRow8Wide(const std::uint8_t*, const std::uint32_t*, std::uint32_t, Pixel32*, int) { return 0; }
int CopyRow16Wide(const Pixel16*, Pixel32*, int) { return 0; }
int KeyedRow16Wide(const Pixel16*, std::uint32_t, Pixel32*, int) { return 0; }
int CopyRow24Wide(const std::uint8_t*, Pixel32*, int) { return 0; }
int KeyedRow24Wide(const std::uint8_t*, std::uint32_t, Pixel32*, int) { return 0; }

#endif

}  // namespace gdi
