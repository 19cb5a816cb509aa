/*
 * Makes and checks signed session tokens without touching the database. Issue draws a random id
 * and seed, writes them with the expiry as text and appends the Mac of that text; Check splits the
 * text again, recomputes the Mac and hands back the session. Both must use the same key, and Issue
 * stores nothing, so keeping the session is the caller's part.
 */
#include "programs/vantorel-scores/session/SessionTokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include "programs/vantorel-scores/Limits.h"

namespace scores {

namespace {

constexpr std::string_view prefix = "s1.";
constexpr std::size_t idBytes = 16;

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  // RAND_bytes reports success only with 1; anything else throws, so the zero-filled string is
  // never handed out as random.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("no random bytes to be had");
  return bytes;
}

// Base64 with the URL alphabet and no padding: 16 bytes give 22 characters, 32 give 43. The single
// byte 0xFF gives "_w": its top six bits are 63, and the two left over are shifted up to 48.
std::string Base64Url(std::string_view bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    // Older bits may fall off the top of the buffer; fewer than six are still unwritten when a
    // byte comes in.
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += alphabet[(buffer >> bits) & 0x3F];
    }
  }
  if (bits > 0) out += alphabet[(buffer << (6 - bits)) & 0x3F];
  return out;
}

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 0xF];
  }
  return out;
}

std::optional<std::int64_t> Decimal(std::string_view text, std::int64_t largest) {
  // At most 12 digits cannot overflow the int64, and "0" is taken while "007" is not.
  if (text.empty() || text.size() > 12 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > largest)
    return std::nullopt;
  return value;
}

bool IdCharacters(std::string_view text) {
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

}  // namespace

// The 64 hex digits are themselves the HMAC key; Mac does not decode them back to 32 bytes.
std::string SessionTokens::NewKey() { return Hex(RandomBytes(32)); }

std::string SessionTokens::Mac(std::string_view signedPart) const {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
            reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(), digest, &length))
    throw std::runtime_error("HMAC failed");
  return Base64Url(std::string_view(reinterpret_cast<const char*>(digest), length));
}

IssuedSession SessionTokens::Issue(std::int64_t nowMs, std::int64_t lifetimeMs) const {
  std::string seedBytes = RandomBytes(4);
  std::uint32_t seed = 0;
  for (unsigned char c : seedBytes) seed = (seed << 8) | c;
  IssuedSession issued;
  issued.session.id = Base64Url(RandomBytes(idBytes));
  issued.session.seed = seed;
  issued.session.issuedMs = nowMs;
  // Whole seconds in the token; the stored expiry is the same moment.
  issued.session.expiresMs = (nowMs + lifetimeMs) / 1000 * 1000;
  // The expiry goes out in seconds: 13000 ms is written as 13, and Check multiplies it back to
  // 13000.
  std::string signedPart = std::string(prefix) + issued.session.id + "." + std::to_string(seed) + "." +
                           std::to_string(issued.session.expiresMs / 1000);
  issued.token = signedPart + "." + Mac(signedPart);
  return issued;
}

// Expiry is not compared with the clock here: a token past its time still yields its session, and
// the caller must judge expiresMs.
std::optional<Session> SessionTokens::Check(std::string_view token) const {
  if (token.size() > maxSessionTokenBytes || !token.starts_with(prefix)) return std::nullopt;
  std::size_t macAt = token.rfind('.');
  // In "s1.abc" the last dot is the prefix's own; without this test the substr for the fields
  // would start past the end and throw.
  if (macAt == std::string_view::npos || macAt < prefix.size()) return std::nullopt;
  std::string_view signedPart = token.substr(0, macAt);
  std::string_view mac = token.substr(macAt + 1);
  std::string_view fields = signedPart.substr(prefix.size());
  std::vector<std::string_view> parts;
  // Empty fields are kept, so "a..b" counts as three parts and fails on its content instead.
  for (std::size_t start = 0;;) {
    std::size_t dot = fields.find('.', start);
    parts.push_back(fields.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Only the length of this encoding is used, 22 characters for 16 bytes.
  if (parts.size() != 3 || parts[0].size() != Base64Url(std::string(idBytes, '\0')).size() ||
      !IdCharacters(parts[0]))
    return std::nullopt;
  auto seed = Decimal(parts[1], 0xFFFFFFFFll);
  auto expires = Decimal(parts[2], 1ll << 40);
  if (!seed || !expires) return std::nullopt;
  std::string expected = Mac(signedPart);
  // The sizes must match first, as CRYPTO_memcmp reads that many bytes from both; its running time
  // does not show where they differ.
  if (mac.size() != expected.size() || CRYPTO_memcmp(mac.data(), expected.data(), mac.size()) != 0)
    return std::nullopt;
  Session session;
  session.id = std::string(parts[0]);
  session.seed = *seed;
  session.expiresMs = *expires * 1000;
  return session;
}

}  // namespace scores
