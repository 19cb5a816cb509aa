#pragma once
// Who a request comes from, as the limits count it: an IPv4 address, or an
// IPv6 /64 (one subscriber's usual allocation, so a client cannot dodge the
// limits by walking through its own addresses). Behind a trusted proxy the
// client is the last address in X-Forwarded-For that is not a trusted proxy.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scores {

// 16 bytes; IPv4 as an IPv4-mapped IPv6 address.
using IpBytes = std::array<std::uint8_t, 16>;

std::optional<IpBytes> ParseIp(std::string_view text);
// "203.0.113.7" or "2001:db8:1:2::/64".
std::string AddressKey(const IpBytes& address);

struct Network {
  IpBytes address{};
  int prefixBits = 0;  // of the 128
  bool Contains(const IpBytes& ip) const;
};

// "10.0.0.0/8", "::1", "2001:db8::/32"; an address alone is the host. Throws
// std::invalid_argument on anything else.
Network ParseNetwork(std::string_view text);

class ProxyTrust {
 public:
  ProxyTrust() = default;
  explicit ProxyTrust(std::vector<Network> proxies) : proxies_(std::move(proxies)) {}

  bool Trusts(const IpBytes& peer) const;
  // The key of the client: the peer's own, unless the peer is a trusted proxy
  // with a usable X-Forwarded-For.
  std::string ClientKey(const IpBytes& peer, const std::optional<std::string>& forwardedFor) const;

 private:
  std::vector<Network> proxies_;
};

}  // namespace scores
