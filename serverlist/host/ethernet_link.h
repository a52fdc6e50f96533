#pragma once
// IPX over raw Ethernet frames through an AF_PACKET socket on one interface.
// Sends in the configured framing and understands all four on receipt. The
// node address is the interface's MAC address. Opening needs CAP_NET_RAW.

#include <memory>

#include "serverlist/ipx_link.h"
#include "serverlist/link_settings.h"

namespace serverlist {

std::unique_ptr<IpxLink> MakeEthernetLink(const EthernetSettings& settings);

}  // namespace serverlist
