/*
 * Turns address text into a 16-byte form and reduces it to the text key that clients are counted
 * under. ParseIp stores IPv4 and IPv6 in one layout, so Contains can test both with a single
 * 128-bit prefix comparison. ParseNetwork builds such prefixes for ProxyTrust to hold; ClientKey
 * walks a forwarded list against them and hands the address it settles on to AddressKey.
 */
#include "programs/vantorel-scores/http/ClientAddress.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <stdexcept>

namespace scores {

std::optional<IpBytes> ParseIp(std::string_view text) {
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
  // inet_pton needs a terminated string, which a string_view does not promise.
  std::string copy(text);
  IpBytes bytes{};
  in_addr v4{};
  if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
    bytes[10] = bytes[11] = 0xFF;
    std::memcpy(&bytes[12], &v4, 4);
    return bytes;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
    std::memcpy(bytes.data(), &v6, 16);
    return bytes;
  }
  return std::nullopt;
}

namespace {

bool IsMappedV4(const IpBytes& ip) {
  for (int i = 0; i < 10; ++i)
    if (ip[i]) return false;
  return ip[10] == 0xFF && ip[11] == 0xFF;
}

}  // namespace

std::string AddressKey(const IpBytes& address) {
  char text[64];
  if (IsMappedV4(address)) {
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address[12], address[13], address[14], address[15]);
  } else {
    std::snprintf(text, sizeof text, "%x:%x:%x:%x::/64", address[0] << 8 | address[1], address[2] << 8 | address[3],
                  address[4] << 8 | address[5], address[6] << 8 | address[7]);
  }
  return text;
}

bool Network::Contains(const IpBytes& ip) const {
  int bits = prefixBits;
  for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    // Whole bytes are compared until fewer than 8 bits remain. With 108 bits (an IPv4 /12), 13
    // bytes must match in full and the 14th is masked with 0xF0.
    std::uint8_t mask = bits >= 8 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - bits));
    if ((ip[i] & mask) != (address[i] & mask)) return false;
  }
  return true;
}

Network ParseNetwork(std::string_view text) {
  std::size_t slash = text.find('/');
  auto ip = ParseIp(text.substr(0, slash));
  if (!ip) throw std::invalid_argument("not an address or network: '" + std::string(text) + "'");
  bool v4 = IsMappedV4(*ip);
  int bits = v4 ? 32 : 128;
  if (slash != std::string_view::npos) {
    std::string_view count = text.substr(slash + 1);
    auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), bits);
    // from_chars accepts a minus sign and stops at the first non-digit, hence the range and end
    // tests: "-1" and "8x" both throw.
    if (error != std::errc() || end != count.data() + count.size() || bits < 0 || bits > (v4 ? 32 : 128))
      throw std::invalid_argument("not an address or network: '" + std::string(text) + "'");
  }
  // IPv4 fills the last 32 of the 128 bits, so /8 becomes 104.
  return Network{*ip, v4 ? bits + 96 : bits};
}

bool ProxyTrust::Trusts(const IpBytes& peer) const {
  for (const Network& network : proxies_)
    if (network.Contains(peer)) return true;
  return false;
}

std::string ProxyTrust::ClientKey(const IpBytes& peer, const std::optional<std::string>& forwardedFor) const {
  if (!forwardedFor || !Trusts(peer)) return AddressKey(peer);
  // Right to left: each address was added by the hop after it, so only those
  // added by trusted proxies are believed, and the first other one is the client.
  std::string_view rest = *forwardedFor;
  IpBytes client = peer;
  while (!rest.empty()) {
    std::size_t comma = rest.rfind(',');
    std::string_view item = comma == std::string_view::npos ? rest : rest.substr(comma + 1);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    auto ip = ParseIp(item);
    if (!ip) break;
    client = *ip;
    if (!Trusts(client)) break;
  }
  return AddressKey(client);
}

}  // namespace scores
