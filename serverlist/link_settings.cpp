/*
 * Turns the IPX_ environment variables into LinkSettings, read through a getenv callback so
 * callers and tests can supply their own lookup. ReadLinkSettings checks IPX_FRAME and
 * IPX_NETWORK, then IPX_INTERFACE, then IPX_TUNNEL, and stops at the first unusable value with an
 * EINVAL error naming that variable. An empty value counts as unset. The parsing helpers only
 * return nullopt on bad input, leaving the caller to word the message.
 */
#include "serverlist/link_settings.h"

#include <cerrno>
#include <charconv>
#include <utility>

namespace serverlist {
namespace {

// Strips one optional 0x or 0X prefix and allows at most eight hex digits, so the result always
// fits 32 bits: "1A2B3C4D" gives 439041101 and "0x10" gives 16, while "123456789" and "XYZ" fail.
std::optional<std::uint32_t> ParseHex32(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<TunnelSettings> ParseTunnel(std::string_view text) {
  TunnelSettings tunnel;
  // The last colon splits host from port, so "localhost:" leaves an empty port text that
  // from_chars rejects.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    // A bare host, as DOSBox's "ipxnet connect" takes it: the default port.
    tunnel.host = std::string(text);
    return tunnel;
  }
  // A leading colon such as ":213" names no host.
  if (colon == 0) return std::nullopt;
  const std::string_view port_text = text.substr(colon + 1);
  unsigned port = 0;
  auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // The number must use all of the port text and be 1 to 65535, so "localhost:0" and
  // "localhost:70000" are both refused.
  if (ec != std::errc() || end != port_text.data() + port_text.size() || port == 0 || port > 65535) {
    return std::nullopt;
  }
  tunnel.host = std::string(text.substr(0, colon));
  tunnel.port = static_cast<std::uint16_t>(port);
  return tunnel;
}

hostio::Status Refused(std::string message) { return hostio::Status::Error(EINVAL, std::move(message)); }

}  // namespace

std::optional<EthernetFrame> ParseEthernetFrame(std::string_view name) {
  if (name == "ETHERNET_II") return EthernetFrame::kEthernetII;
  if (name == "ETHERNET_802.3") return EthernetFrame::kEthernet8023;
  if (name == "ETHERNET_802.2") return EthernetFrame::kEthernet8022;
  if (name == "ETHERNET_SNAP") return EthernetFrame::kEthernetSnap;
  return std::nullopt;
}

hostio::Result<LinkSettings> ReadLinkSettings(const std::function<const char*(const char*)>& getenv) {
  LinkSettings settings;
  // Read even for the tunnel, which does not use them: a malformed value is
  // the same error in every mode, not one that only counts with an interface.
  EthernetSettings ethernet;
  if (const char* frame = getenv("IPX_FRAME"); frame != nullptr && *frame != '\0') {
    std::optional<EthernetFrame> parsed = ParseEthernetFrame(frame);
    if (!parsed) {
      return Refused(std::string("IPX_FRAME: '") + frame +
                     "' is none of ETHERNET_II, ETHERNET_802.3, ETHERNET_802.2, ETHERNET_SNAP");
    }
    ethernet.frame = *parsed;
  }
  if (const char* network = getenv("IPX_NETWORK"); network != nullptr && *network != '\0') {
    const std::optional<std::uint32_t> parsed = ParseHex32(network);
    if (!parsed) {
      return Refused(std::string("IPX_NETWORK: '") + network + "' is not a network number (up to 8 hex digits)");
    }
    ethernet.network = *parsed;
  }
  const char* interface = getenv("IPX_INTERFACE");
  if (interface != nullptr && *interface != '\0') {
    ethernet.interface = interface;
    // Only an interface switches to raw Ethernet; without one, the frame and network that were
    // checked above are dropped.
    settings.ethernet = ethernet;
  }
  // The tunnel is parsed even when an interface is set, so a malformed IPX_TUNNEL fails in
  // Ethernet mode too.
  if (const char* tunnel = getenv("IPX_TUNNEL"); tunnel != nullptr && *tunnel != '\0') {
    std::optional<TunnelSettings> parsed = ParseTunnel(tunnel);
    if (!parsed) return Refused(std::string("IPX_TUNNEL: '") + tunnel + "' is not host or host:port");
    settings.tunnel = std::move(*parsed);
  }
  return settings;
}

}  // namespace serverlist
