/*
 * Carries IPX packets as UDP datagrams to and from one tunnel server, each datagram holding a
 * whole IPX packet. Open resolves the server, connects a UDP socket to it, enlarges its receive
 * buffer, makes an eventfd and then registers, so the other calls are useful only after Open
 * succeeds. Registration keeps the network and node of the server's answer, which LocalAddress
 * returns from then on. Receive and ReceiveMany wait on the socket and the eventfd together, so
 * Wake ends a wait early with nothing delivered.
 */
#include "serverlist/host/tunnel_link.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace serverlist {
namespace {

// Room for a burst of replies while the program is busy elsewhere.
constexpr int kReceiveBufferBytes = 32 << 20;
constexpr std::chrono::milliseconds kRegistrationResend{250};
// The IPX socket the registration request names as both source and destination, and that an answer
// must name as its destination.
constexpr std::uint8_t kRegistrationSocket[2] = {0x00, 0x02};

class TunnelLink final : public IpxLink {
 public:
  explicit TunnelLink(TunnelSettings settings) : settings_(std::move(settings)) {}
  ~TunnelLink() override {
    if (socket_ >= 0) close(socket_);
    if (wake_ >= 0) close(wake_);
  }

  hostio::Status Open() override {
    addrinfo hints = {};
    hints.ai_family = AF_INET;  // the node address holds an IPv4 address
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(settings_.port);
    if (int rc = getaddrinfo(settings_.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
      return hostio::Status::Error(EHOSTUNREACH, settings_.host + ": " + gai_strerror(rc));
    }
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Connected, the socket takes datagrams from the server only.
    const bool connected = socket_ >= 0 && connect(socket_, found->ai_addr, found->ai_addrlen) == 0;
    // Saved before freeaddrinfo, which may change errno; it belongs to whichever of socket or
    // connect failed.
    const int connect_errno = errno;
    freeaddrinfo(found);
    if (!connected) return hostio::Status::FromErrno("IPX tunnel " + Where(), connect_errno);
    // SO_RCVBUFFORCE goes past the system's limit only with CAP_NET_ADMIN; otherwise SO_RCVBUF
    // gets as much as that limit allows.
    if (setsockopt(socket_, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBufferBytes, sizeof kReceiveBufferBytes) != 0) {
      setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
    }
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return hostio::Status::FromErrno("eventfd", errno);
    return Register();
  }

  IPXAddress LocalAddress() const override { return local_; }

  hostio::Status Send(std::span<const std::uint8_t> packet) override {
    if (send(socket_, packet.data(), packet.size(), 0) == static_cast<ssize_t>(packet.size())) {
      return hostio::Status::Ok();
    }
    return hostio::Status::FromErrno("IPX tunnel send", errno);
  }

  std::size_t ReceiveMany(std::span<Received> packets, std::chrono::milliseconds timeout) override {
    constexpr std::size_t kMost = 64;
    std::array<iovec, kMost> vectors;
    std::array<mmsghdr, kMost> messages;
    // At most 64 datagrams per call; entries of the caller's span beyond that stay untouched.
    const std::size_t count = std::min(packets.size(), kMost);
    for (std::size_t i = 0; i < count; ++i) {
      vectors[i] = {packets[i].buffer.data(), packets[i].buffer.size()};
      messages[i] = {};
      messages[i].msg_hdr.msg_iov = &vectors[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    // What is waiting is taken at once; only an empty socket is waited on,
    // and that once.
    for (bool waited = false;;) {
      const int taken =
          recvmmsg(socket_, messages.data(), static_cast<unsigned>(count), MSG_DONTWAIT | MSG_TRUNC, nullptr);
      if (taken > 0) {
        const std::size_t received = static_cast<std::size_t>(taken);
        for (std::size_t i = 0; i < received; ++i) packets[i].length = messages[i].msg_len;
        return received;
      }
      // A refused earlier send shows up as an error, consumed by this call.
      if (taken < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNREFUSED) return 0;
      // The second pass follows readiness from poll; if it still finds nothing the call ends
      // rather than waiting again, so one call waits at most one timeout.
      if (waited) return 0;
      pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
      if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return 0;
      // One read clears the whole eventfd count, so several Wake calls before a wait end only that
      // one wait.
      if (fds[1].revents & POLLIN) {
        std::uint64_t wakes;
        [[maybe_unused]] ssize_t drained = read(wake_, &wakes, sizeof wakes);
        return 0;
      }
      waited = true;
    }
  }

  // Waits once, then takes a single datagram; the length returned is the datagram's full length,
  // which exceeds the buffer when the datagram was cut (MSG_TRUNC).
  std::size_t Receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return 0;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t drained = read(wake_, &count, sizeof count);
      return 0;
    }
    const ssize_t length = recv(socket_, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT);
    // A refused earlier send shows up here as an error: nothing to deliver.
    return length > 0 ? static_cast<std::size_t>(length) : 0;
  }

  void Wake() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake_, &one, sizeof one);
  }

 private:
  std::string Where() const { return settings_.host + ":" + std::to_string(settings_.port); }

  // Sends a bare IPX header to the registration socket every kRegistrationResend until the
  // deadline, and takes the first answer addressed to that socket as this station's address.
  hostio::Status Register() {
    IPXHeader request = {};
    request.checkSum[0] = request.checkSum[1] = 0xFF;
    // Big-endian length with only the low byte set, so this holds while the header is under 256
    // bytes.
    request.length[1] = sizeof(IPXHeader);
    std::memcpy(request.destination.socket, kRegistrationSocket, 2);
    std::memcpy(request.source.socket, kRegistrationSocket, 2);

    const auto deadline = std::chrono::steady_clock::now() + kRegistrationTimeout;
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
      send(socket_, &request, sizeof request, 0);
      // The last round is cut short at the deadline; with a one-second timeout, requests would go
      // out at about 0, 250, 500 and 750 ms.
      const auto resend_at = std::min(deadline, now + kRegistrationResend);
      while (std::chrono::steady_clock::now() < resend_at) {
        // Rounded up so the poll never ends just before resend_at and spins with a zero wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(resend_at - std::chrono::steady_clock::now());
        std::uint8_t answer[sizeof(IPXHeader)];
        // Time-outs and short replies are skipped; a longer reply still counts, since Receive
        // reports its full length and only the header bytes are read.
        if (Receive(answer, left) < sizeof answer) continue;
        IPXHeader header;
        std::memcpy(&header, answer, sizeof header);
        // The answer's packet type is not reliable; its socket and node are.
        if (std::memcmp(header.destination.socket, kRegistrationSocket, 2) != 0) continue;
        std::memcpy(local_.network, header.destination.network, sizeof local_.network);
        std::memcpy(local_.node, header.destination.node, sizeof local_.node);
        return hostio::Status::Ok();
      }
    }
    return hostio::Status::Error(ETIMEDOUT, "IPX tunnel " + Where() + ": no answer to the registration");
  }

  TunnelSettings settings_;
  int socket_ = -1;
  int wake_ = -1;
  IPXAddress local_ = {};
};

}  // namespace

std::unique_ptr<IpxLink> MakeTunnelLink(const TunnelSettings& settings) {
  return std::make_unique<TunnelLink>(settings);
}

}  // namespace serverlist
