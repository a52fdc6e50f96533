// srvlist_burst_hub REPLIES: plays the IPX tunnel hub for one srvlist run and
// answers its query with REPLIES replies of seven entries each (names
// W0000000, W0000001, ...), sent from the hub's own socket as fast as the
// kernel takes them. Prints "port N" once listening, and "sent N in S s"
// when the burst is out.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "serverlist/srvlist.h"

namespace {

using namespace serverlist;

constexpr std::size_t kBatch = 64;
constexpr std::size_t kReplyBytes = sizeof(IPXHeader) + sizeof(SAP_DATA);

// Writes the value high byte first: 0x0452 becomes 04 52, which is the byte order the query check
// further down compares against (socket[0] == 0x04, socket[1] == 0x52).
void PutWord(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

// Builds the six-byte IPX node of a UDP peer: its four IPv4 address bytes, then its two port
// bytes, both kept in network order.
void NodeOf(const sockaddr_in& address, std::uint8_t* node) {
  std::memcpy(node, &address.sin_addr.s_addr, 4);
  std::memcpy(node + 4, &address.sin_port, 2);
}

}  // namespace

int main(int argc, char** argv) {
  // Anything but exactly one argument, or a count that parses to zero or less, ends in the usage
  // message.
  const long replies = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (replies <= 0) {
    std::fprintf(stderr, "usage: srvlist_burst_hub REPLIES\n");
    return 2;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in hub = {};
  hub.sin_family = AF_INET;
  // The port is left at zero so that the kernel picks one; getsockname then reads back the chosen
  // port for printing.
  hub.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof hub;
  // Asks for a 32 MiB send buffer (32 << 20) so that a long burst can be queued by the kernel
  // instead of waiting on the receiver.
  const int send_buffer = 32 << 20;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &send_buffer, sizeof send_buffer);
  if (bind(fd, reinterpret_cast<sockaddr*>(&hub), sizeof hub) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&hub), &length) != 0) {
    std::perror("srvlist_burst_hub: bind");
    return 1;
  }
  std::printf("port %u\n", ntohs(hub.sin_port));
  // The flush lets a reader on a pipe learn the port before it sends any query.
  std::fflush(stdout);

  std::vector<std::uint8_t> burst(static_cast<std::size_t>(replies) * kReplyBytes);
  // Loops only until the one query on socket 0x0452 arrives; that burst ends the program.
  for (;;) {
    std::uint8_t packet[2048];
    sockaddr_in station = {};
    socklen_t station_length = sizeof station;
    const ssize_t size = recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&station), &station_length);
    // Datagrams shorter than an IPX header are dropped unanswered.
    if (size < static_cast<ssize_t>(sizeof(IPXHeader))) continue;
    IPXHeader header;
    std::memcpy(&header, packet, sizeof header);
    IPXHeader answer = {};
    answer.checkSum[0] = answer.checkSum[1] = 0xFF;
    answer.destination.network[0] = 0;
    NodeOf(station, answer.destination.node);
    NodeOf(hub, answer.source.node);
    // A packet for socket 0x0002 gets back a bare IPX header whose destination node is the
    // sender's own address and port, and the loop goes on waiting.
    if (header.destination.socket[0] == 0 && header.destination.socket[1] == 2) {
      PutWord(answer.length, sizeof answer);
      answer.destination.socket[1] = answer.source.socket[1] = 2;
      sendto(fd, &answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&station), sizeof station);
      continue;
    }
    if (header.destination.socket[0] != 0x04 || header.destination.socket[1] != 0x52) continue;

    // Every reply is built first, so that sending is all the burst does.
    PutWord(answer.length, kReplyBytes);
    answer.packetType = 4;
    // The replies go back to the socket the query came from.
    std::memcpy(answer.destination.socket, header.source.socket, 2);
    PutWord(answer.source.socket, 0x0452);
    // Reply n carries entries n*7 to n*7+6, so reply 2 names W0000014 to W0000020.
    for (long n = 0; n < replies; ++n) {
      std::uint8_t* reply = burst.data() + static_cast<std::size_t>(n) * kReplyBytes;
      std::memcpy(reply, &answer, sizeof answer);
      SAP_DATA data = {};
      PutWord(data.responseType, 2);
      for (int i = 0; i < 7; ++i) {
        SAP_RECORD& entry = data.rec[i];
        PutWord(entry.serverType, 4);
        std::snprintf(reinterpret_cast<char*>(entry.serverName), sizeof entry.serverName, "W%07ld", n * 7 + i);
        std::memcpy(entry.node, answer.source.node, sizeof entry.node);
        PutWord(entry.sock, 0x0451);
        PutWord(entry.intNetworks, 1);
      }
      std::memcpy(reply + sizeof answer, &data, sizeof data);
    }
    const auto started = std::chrono::steady_clock::now();
    std::vector<iovec> vectors(kBatch);
    std::vector<mmsghdr> messages(kBatch);
    for (long first = 0; first < replies;) {
      // The last batch takes what is left: with 100 replies, 64 go in the first call and 36 in the
      // second.
      const std::size_t count = static_cast<std::size_t>(std::min<long>(kBatch, replies - first));
      for (std::size_t i = 0; i < count; ++i) {
        vectors[i] = {burst.data() + static_cast<std::size_t>(first + static_cast<long>(i)) * kReplyBytes, kReplyBytes};
        messages[i] = {};
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        messages[i].msg_hdr.msg_name = &station;
        messages[i].msg_hdr.msg_namelen = sizeof station;
      }
      const int sent = sendmmsg(fd, messages.data(), static_cast<unsigned>(count), 0);
      // sendmmsg may take fewer messages than offered; only the ones it took advance first, and a
      // call that takes none repeats the same batch.
      if (sent > 0) first += sent;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("sent %ld in %.3f s\n", replies, took.count());
    std::fflush(stdout);
    // One burst per run: the socket is closed and the program exits once it is out.
    close(fd);
    return 0;
  }
}
