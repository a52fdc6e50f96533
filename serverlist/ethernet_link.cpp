#include "serverlist/ethernet_link.h"

#include <cerrno>

namespace serverlist {
namespace {

// Placeholder until the AF_PACKET backend lands: it never reaches a network.
class UnavailableLink final : public IpxLink {
 public:
  hostio::Status Open() override { return hostio::Status::Error(ENOSYS, "raw Ethernet is not built in"); }
  IPXAddress LocalAddress() const override { return {}; }
  hostio::Status Send(std::span<const std::uint8_t>) override { return Open(); }
  std::size_t Receive(std::span<std::uint8_t>, std::chrono::milliseconds) override { return 0; }
  void Wake() override {}
};

}  // namespace

std::unique_ptr<IpxLink> MakeEthernetLink(const EthernetSettings&) { return std::make_unique<UnavailableLink>(); }

}  // namespace serverlist
