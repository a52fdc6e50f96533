#pragma once
// IPX in UDP, as DOSBox's ipxnet speaks it: every datagram is one bare IPX
// packet. The station registers with the server by a header to socket 2 with
// an all-zero node; the answer's destination node (the station's IPv4 address
// and UDP port as the server sees them) is the station's node from then on.

#include <chrono>
#include <memory>

#include "serverlist/ipx_link.h"
#include "serverlist/link_settings.h"

namespace serverlist {

std::unique_ptr<IpxLink> MakeTunnelLink(const TunnelSettings& settings);

// The whole wait for the server's answer to the registration.
inline constexpr std::chrono::milliseconds kRegistrationTimeout{1000};

}  // namespace serverlist
