/*
 * Table-driven test of ReadLinkSettings. Each case is a map that stands in for the environment,
 * plus whether reading should succeed and a summary of the result. Failing cases need only a
 * non-empty message. Succeeding cases are compared through one string that shows either the
 * tunnel's host:port or the interface, frame and network.
 */
#include "serverlist/link_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace serverlist {
namespace {

TEST(LinkSettingsTest, ReadsTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    bool ok;
    std::string summary;  // tunnel host:port, or interface/frame/network
  } cases[] = {
      {{}, true, "127.0.0.1:213"},
      {{{"IPX_TUNNEL", "ipxhub.example:19900"}}, true, "ipxhub.example:19900"},
      {{{"IPX_TUNNEL", "localhost"}}, true, "localhost:213"},
      {{{"IPX_TUNNEL", "localhost:"}}, false, ""},
      {{{"IPX_TUNNEL", "localhost:0"}}, false, ""},
      {{{"IPX_TUNNEL", "localhost:70000"}}, false, ""},
      {{{"IPX_TUNNEL", ":213"}}, false, ""},
      {{{"IPX_INTERFACE", "eth0"}}, true, "eth0/0/0"},
      {{{"IPX_INTERFACE", "eth0"}, {"IPX_FRAME", "ETHERNET_802.3"}, {"IPX_NETWORK", "1A2B3C4D"}},
       true,
       "eth0/1/439041101"},
      {{{"IPX_INTERFACE", "eth0"}, {"IPX_FRAME", "ETHERNET_SNAP"}, {"IPX_NETWORK", "0x10"}}, true, "eth0/3/16"},
      {{{"IPX_INTERFACE", "eth0"}, {"IPX_FRAME", "ethernet_ii"}}, false, ""},
      {{{"IPX_INTERFACE", "eth0"}, {"IPX_NETWORK", "123456789"}}, false, ""},
      {{{"IPX_INTERFACE", "eth0"}, {"IPX_NETWORK", "XYZ"}}, false, ""},
      // The tunnel does not use the frame and network, but a value that
      // cannot be right is refused wherever it is given: it may be the
      // setting meant for the run that forgot IPX_INTERFACE.
      {{{"IPX_FRAME", "bogus"}}, false, ""},
      {{{"IPX_NETWORK", "XYZ"}, {"IPX_TUNNEL", "localhost"}}, false, ""},
      {{{"IPX_FRAME", "ETHERNET_SNAP"}, {"IPX_NETWORK", "BEEF"}}, true, "127.0.0.1:213"},
  };
  for (const Case& c : cases) {
    std::string trace;
    // Lists each case's variables so that a failing assertion names the environment it ran with.
    for (const auto& [name, value] : c.env) trace += name + "=" + value + " ";
    SCOPED_TRACE(trace);
    auto settings = ReadLinkSettings([&](const char* name) {
      auto it = c.env.find(name);
      // Names missing from the map read as nullptr, the same as an unset variable under
      // std::getenv.
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    // ASSERT stops this case when the outcome is wrong, and the streamed message shows the error
    // that was actually returned.
    ASSERT_EQ(settings.ok(), c.ok) << settings.status().message;
    if (!c.ok) {
      EXPECT_FALSE(settings.status().message.empty());
      continue;
    }
    // The frame is printed as its enum ordinal and the network in decimal, so ETHERNET_SNAP with
    // 0x10 reads "eth0/3/16".
    const std::string summary = settings->ethernet
                                    ? settings->ethernet->interface + "/" +
                                          std::to_string(static_cast<int>(settings->ethernet->frame)) + "/" +
                                          std::to_string(settings->ethernet->network)
                                    : settings->tunnel.host + ":" + std::to_string(settings->tunnel.port);
    EXPECT_EQ(summary, c.summary);
  }
}

}  // namespace
}  // namespace serverlist
