// ipxhub: an IPX tunnel server that speaks DOSBox's ipxnet protocol, so that
// SRVLIST, the SAP responder and DOSBox machines can share one IPX network.
//
//   ipxhub [--bind ADDR] [--port N]     (defaults 127.0.0.1 and 213; port 0
//                                        picks a free one and prints it)
//
// Every datagram is one IPX packet. A header to socket 2 with an all-zero
// destination node registers the sender; the answer carries, as destination
// node, the sender's IPv4 address and port, its node address from then on.
// A destination node whose first four bytes are FF reaches every other
// registered station; any other node reaches the station it names. Unlike
// DOSBox's server, a station that registers again keeps its one slot, and
// datagrams from stations that never registered are dropped.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "blaron/version.h"
#include "serverlist/ipx.h"

namespace {

using serverlist::IPXHeader;

constexpr std::size_t kMaxStations = 256;
constexpr int kBufferBytes = 32 << 20;

volatile std::sig_atomic_t stop_requested = 0;
void RequestStop(int) { stop_requested = 1; }

using StationKey = std::uint64_t;  // IPv4 address and port, as in the node

StationKey KeyOf(const sockaddr_in& address) {
  return static_cast<StationKey>(ntohl(address.sin_addr.s_addr)) << 16 | ntohs(address.sin_port);
}

StationKey KeyOfNode(const std::uint8_t (&node)[6]) {
  StationKey key = 0;
  for (std::uint8_t byte : node) key = key << 8 | byte;
  return key;
}

void NodeOf(const sockaddr_in& address, std::uint8_t (&node)[6]) {
  std::memcpy(node, &address.sin_addr.s_addr, 4);  // network order, as DOSBox lays it
  std::memcpy(node + 4, &address.sin_port, 2);
}

int Usage() {
  std::fprintf(stderr, "usage: ipxhub [--bind ADDR] [--port N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (blaron::PrintVersionIfAsked(argc, argv, "ipxhub")) return 0;
  std::string bind_address = "127.0.0.1";
  long port = 213;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--bind" && i + 1 < argc) {
      bind_address = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) return Usage();
    } else {
      return Usage();
    }
  }

  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, bind_address.c_str(), &address.sin_addr) != 1) {
    std::fprintf(stderr, "ipxhub: '%s' is not an IPv4 address\n", bind_address.c_str());
    return 2;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "ipxhub: cannot listen on %s:%ld: %s\n", bind_address.c_str(), port, std::strerror(errno));
    return 1;
  }
  for (int option : {SO_RCVBUFFORCE, SO_SNDBUFFORCE}) {
    if (setsockopt(fd, SOL_SOCKET, option, &kBufferBytes, sizeof kBufferBytes) != 0) {
      setsockopt(fd, SOL_SOCKET, option == SO_RCVBUFFORCE ? SO_RCVBUF : SO_SNDBUF, &kBufferBytes,
                 sizeof kBufferBytes);
    }
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  std::printf("ipxhub listening on %s:%u\n", bind_address.c_str(), ntohs(address.sin_port));
  std::fflush(stdout);

  struct sigaction action = {};
  action.sa_handler = RequestStop;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  std::map<StationKey, sockaddr_in> stations;
  std::array<std::uint8_t, 65536> packet;
  while (!stop_requested) {
    pollfd input = {fd, POLLIN, 0};
    if (poll(&input, 1, -1) <= 0) continue;  // a signal: look at stop_requested
    sockaddr_in sender = {};
    socklen_t sender_length = sizeof sender;
    const ssize_t size =
        recvfrom(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&sender), &sender_length);
    if (size < static_cast<ssize_t>(sizeof(IPXHeader))) continue;
    IPXHeader header;
    std::memcpy(&header, packet.data(), sizeof header);
    const StationKey from = KeyOf(sender);

    static constexpr std::uint8_t kZeroNode[6] = {};
    if (header.destination.socket[0] == 0 && header.destination.socket[1] == 2 &&
        std::memcmp(header.destination.node, kZeroNode, 6) == 0) {
      if (!stations.contains(from) && stations.size() >= kMaxStations) continue;
      stations[from] = sender;
      IPXHeader answer = {};
      answer.checkSum[0] = answer.checkSum[1] = 0xFF;
      answer.length[1] = sizeof answer;
      answer.destination.socket[1] = 2;
      NodeOf(sender, answer.destination.node);
      answer.source.socket[1] = 2;
      NodeOf(address, answer.source.node);
      sendto(fd, &answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&sender), sizeof sender);
      continue;
    }
    if (!stations.contains(from)) continue;

    const bool broadcast = header.destination.node[0] == 0xFF && header.destination.node[1] == 0xFF &&
                           header.destination.node[2] == 0xFF && header.destination.node[3] == 0xFF;
    if (broadcast) {
      for (const auto& [key, station] : stations) {
        if (key == from) continue;
        sendto(fd, packet.data(), static_cast<std::size_t>(size), 0, reinterpret_cast<const sockaddr*>(&station),
               sizeof station);
      }
    } else if (auto it = stations.find(KeyOfNode(header.destination.node)); it != stations.end()) {
      sendto(fd, packet.data(), static_cast<std::size_t>(size), 0, reinterpret_cast<const sockaddr*>(&it->second),
             sizeof it->second);
    }
  }
  close(fd);
  return 0;
}
