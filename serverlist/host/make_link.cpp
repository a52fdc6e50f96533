/*
 * Builds the one link the settings call for: Ethernet settings, when present, take precedence over
 * the tunnel's.
 */
#include "serverlist/host/make_link.h"

#include "serverlist/host/ethernet_link.h"
#include "serverlist/host/tunnel_link.h"

namespace serverlist {

std::unique_ptr<IpxLink> MakeLink(const LinkSettings& settings) {
  if (settings.ethernet) return MakeEthernetLink(*settings.ethernet);
  return MakeTunnelLink(settings.tunnel);
}

}  // namespace serverlist
