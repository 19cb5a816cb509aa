// The score table's address the desktop takes: http or https, a host, a port
// and a path at most; nothing that a URL parser or a shell could read as more.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "programs/vantorel/Online.h"

namespace {

TEST(OnlineAddressTest, TakesHttpAndHttpsAddressesAndNothingElse) {
  struct Case {
    const char* url;
    const char* origin;  // null: refused
    const char* base;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", ""},
      {"https://scores.example.org", "https://scores.example.org", ""},
      {"https://scores.example.org/", "https://scores.example.org", ""},
      {"https://example.org:8443/games/vantorel//", "https://example.org:8443", "/games/vantorel"},
      {"http://[::1]:9000/x", "http://[::1]:9000", "/x"},
      {"ftp://example.org", nullptr, nullptr},
      {"file:///etc/passwd", nullptr, nullptr},
      {"https://", nullptr, nullptr},
      {"example.org", nullptr, nullptr},
      {"http://user:secret@example.org", nullptr, nullptr},
      {"http://example.org/?round=1", nullptr, nullptr},
      {"http://example.org/#top", nullptr, nullptr},
      {"http://example.org;touch x", nullptr, nullptr},
      {"http://exa mple.org", nullptr, nullptr},
      {"http://example.org\n/x", nullptr, nullptr},
      {"http://example.org:123456", nullptr, nullptr},
      {"HTTP://example.org", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<online::ServerAddress> address = online::ParseAddress(c.url);
    ASSERT_EQ(address.has_value(), c.origin != nullptr) << c.url;
    if (!address) continue;
    EXPECT_EQ(address->origin, c.origin) << c.url;
    EXPECT_EQ(address->base, c.base) << c.url;
  }
}

}  // namespace
