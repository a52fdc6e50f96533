#pragma once
// The IpxLink that the settings name: raw Ethernet when an interface is set,
// the UDP tunnel otherwise.

#include <memory>

#include "serverlist/ipx_link.h"
#include "serverlist/link_settings.h"

namespace serverlist {

std::unique_ptr<IpxLink> MakeLink(const LinkSettings& settings);

}  // namespace serverlist
