// A peer for testing the raw Ethernet link on its own, between two network
// namespaces: one side sends numbered IPX packets, the other prints what
// arrives, both as hex lines of whole packets so the test can compare them.
//
//   ethlink_check send NODE COUNT   send COUNT packets to NODE (12 hex digits)
//   ethlink_check recv COUNT WAIT_MS  print "node XXXXXXXXXXXX", wait WAIT_MS
//                                    before reading (so a burst queues up), then
//                                    print up to COUNT packets, 3 s idle ends
// The link is chosen by IPX_INTERFACE, IPX_FRAME and IPX_NETWORK.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "serverlist/ethernet_frame.h"
#include "serverlist/host/ethernet_link.h"
#include "serverlist/link_settings.h"

namespace {

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  char digits[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    text += digits;
  }
  return text;
}

bool ParseNode(const std::string& text, std::uint8_t* node) {
  if (text.size() != 12) return false;
  for (int i = 0; i < 6; ++i) {
    char* end = nullptr;
    const std::string pair = text.substr(2 * i, 2);
    node[i] = static_cast<std::uint8_t>(std::strtoul(pair.c_str(), &end, 16));
    if (*end != '\0') return false;
  }
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: ethlink_check send NODE COUNT | recv COUNT WAIT_MS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace serverlist;
  if (argc != 4) return Usage();
  const std::string mode = argv[1];
  const hostio::Result<LinkSettings> settings = ReadLinkSettings([](const char* name) { return std::getenv(name); });
  if (!settings.ok() || !settings->ethernet) {
    std::fprintf(stderr, "ethlink_check: %s\n",
                 settings.ok() ? "IPX_INTERFACE is not set" : settings.status().message.c_str());
    return 2;
  }
  const std::unique_ptr<IpxLink> link = MakeEthernetLink(*settings->ethernet);
  if (const hostio::Status status = link->Open(); !status.ok()) {
    std::fprintf(stderr, "ethlink_check: %s\n", status.message.c_str());
    return 1;
  }
  const IPXAddress local = link->LocalAddress();

  if (mode == "send") {
    IPXHeader header{};
    if (!ParseNode(argv[2], header.destination.node)) return Usage();
    const int count = std::atoi(argv[3]);
    header.checkSum[0] = header.checkSum[1] = 0xFF;
    header.packetType = 4;
    header.destination.socket[0] = 0x40;
    header.source = local;
    header.source.socket[0] = 0x40;
    header.source.socket[1] = 0x01;
    for (int n = 0; n < count; ++n) {
      // Sizes from the bare header to a full frame, so padding and the
      // largest packet of every framing are both exercised.
      const std::size_t size =
          30 + static_cast<std::size_t>(n * 37) % (MaxIpxPacketSize(settings->ethernet->frame) - 29);
      std::vector<std::uint8_t> packet(size);
      header.length[0] = static_cast<std::uint8_t>(size >> 8);
      header.length[1] = static_cast<std::uint8_t>(size);
      header.destination.socket[1] = static_cast<std::uint8_t>(n);
      std::memcpy(packet.data(), &header, sizeof header);
      for (std::size_t i = sizeof header; i < size; ++i) packet[i] = static_cast<std::uint8_t>(n + i);
      if (const hostio::Status status = link->Send(packet); !status.ok()) {
        std::fprintf(stderr, "ethlink_check: %s\n", status.message.c_str());
        return 1;
      }
      std::printf("%s\n", Hex(packet.data(), packet.size()).c_str());
    }
    return 0;
  }
  if (mode == "recv") {
    const int count = std::atoi(argv[2]);
    std::printf("node %s\n", Hex(local.node, sizeof local.node).c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    std::vector<std::uint8_t> buffer(2048);
    for (int n = 0; n < count; ++n) {
      const std::size_t size = link->Receive(buffer, std::chrono::seconds(3));
      if (size == 0) return 1;
      std::printf("%s\n", Hex(buffer.data(), size).c_str());
    }
    return 0;
  }
  return Usage();
}
