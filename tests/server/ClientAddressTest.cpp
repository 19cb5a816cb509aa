// Who the limits count a request against: IPv4 addresses, IPv6 /64s, and the
// client named by X-Forwarded-For only behind a trusted proxy.
#include <gtest/gtest.h>

#include <stdexcept>

#include "programs/vantorel-scores/http/ClientAddress.h"

namespace scores {
namespace {

// Dereferences the parsed address unchecked, so the text must be a valid address.
std::string Key(const std::string& text) { return AddressKey(*ParseIp(text)); }

TEST(ClientAddressTest, GroupsIpv6By64AndKeepsIpv4Whole) {
  // An IPv6 key keeps the first four groups, so ::1 and ffff:ffff:ffff:ffff under 2001:db8:1:2
  // count as one client. An IPv4 address written in its mapped IPv6 form shares the key of the
  // plain one.
  const std::pair<std::string, std::string> cases[] = {
      {"203.0.113.7", "203.0.113.7"},
      {"::ffff:203.0.113.7", "203.0.113.7"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
      {"[2001:db8:1:3::1]", "2001:db8:1:3::/64"},
      {"::1", "0:0:0:0::/64"},
  };
  for (const auto& [address, key] : cases) EXPECT_EQ(Key(address), key) << address;
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "example.org", "1.2.3.4:80", "::g"})
    EXPECT_FALSE(ParseIp(bad)) << bad;
}

TEST(ClientAddressTest, NetworksContainTheirAddresses) {
  Network eight = ParseNetwork("10.0.0.0/8");
  EXPECT_TRUE(eight.Contains(*ParseIp("10.255.1.2")));
  EXPECT_FALSE(eight.Contains(*ParseIp("11.0.0.1")));
  EXPECT_FALSE(eight.Contains(*ParseIp("::a00:1")));
  EXPECT_TRUE(ParseNetwork("127.0.0.1").Contains(*ParseIp("127.0.0.1")));
  EXPECT_FALSE(ParseNetwork("127.0.0.1").Contains(*ParseIp("127.0.0.2")));
  EXPECT_TRUE(ParseNetwork("2001:db8::/32").Contains(*ParseIp("2001:db8:ffff::1")));
  EXPECT_TRUE(ParseNetwork("0.0.0.0/0").Contains(*ParseIp("192.0.2.1")));
  // The prefix length may be at most 32 for IPv4 and 128 for IPv6. ParseNetwork throws on bad
  // text, where ParseIp returns an empty result.
  for (const char* bad : {"10.0.0.0/33", "10.0.0.0/", "10.0.0.0/x", "::/129", "nonsense/8"})
    EXPECT_THROW(ParseNetwork(bad), std::invalid_argument) << bad;
}

TEST(ClientAddressTest, BelievesForwardedForOnlyFromTrustedProxies) {
  ProxyTrust trust({ParseNetwork("127.0.0.1"), ParseNetwork("10.0.0.0/8")});
  auto proxy = *ParseIp("127.0.0.1");
  auto stranger = *ParseIp("198.51.100.9");
  struct Case {
    IpBytes peer;
    std::optional<std::string> header;
    std::string key;
  } cases[] = {
      {proxy, "203.0.113.7", "203.0.113.7"},
      {proxy, std::nullopt, "127.0.0.1"},
      {stranger, "203.0.113.7", "198.51.100.9"},
      // The client may write anything to the left; only the hops our proxies added count.
      {proxy, "1.1.1.1, 203.0.113.7", "203.0.113.7"},
      {proxy, "203.0.113.7, 10.1.2.3", "203.0.113.7"},
      {proxy, " 2001:db8:1:2::9 ", "2001:db8:1:2::/64"},
      {proxy, "garbage", "127.0.0.1"},
      {proxy, "203.0.113.7, garbage", "127.0.0.1"},
      {proxy, "", "127.0.0.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(trust.ClientKey(c.peer, c.header), c.key) << c.header.value_or("(none)");
}

}  // namespace
}  // namespace scores
