/*
 * Hashes the bytes with OpenSSL's one-call digest and spells each byte as two lower-case hex
 * digits, high half first.
 */
#include "programs/vantorel-scores/DemoHash.h"

#include <openssl/evp.h>

namespace scores {

std::string DemoHash(std::string_view demo) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(demo.data(), demo.size(), digest, &length, EVP_sha256(), nullptr);
  static const char hex[] = "0123456789abcdef";
  // SHA-256's 32 bytes become 64 characters.
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0xF];
  }
  return text;
}

}  // namespace scores
