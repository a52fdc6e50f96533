#pragma once
// Which IPX network SRVLIST and the test peers attach to, read from the
// environment: IPX_INTERFACE (raw Ethernet when set, with IPX_FRAME and
// IPX_NETWORK), otherwise IPX_TUNNEL (host or host:port of an ipxnet server;
// port 213 when none is given).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hostio/result.h"

namespace serverlist {

enum class EthernetFrame { kEthernetII, kEthernet8023, kEthernet8022, kEthernetSnap };

struct TunnelSettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 213;
};

struct EthernetSettings {
  std::string interface;
  EthernetFrame frame = EthernetFrame::kEthernetII;  // what is sent; every framing is understood
  std::uint32_t network = 0;
};

struct LinkSettings {
  std::optional<EthernetSettings> ethernet;  // set: raw Ethernet; unset: the tunnel
  TunnelSettings tunnel;
};

// Reads the settings through `getenv` (a variable that is unset reads as
// nullptr). A value that cannot be used is an error (EINVAL) naming it.
hostio::Result<LinkSettings> ReadLinkSettings(const std::function<const char*(const char*)>& getenv);

std::optional<EthernetFrame> ParseEthernetFrame(std::string_view name);

}  // namespace serverlist
