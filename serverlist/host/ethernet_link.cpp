// The raw Ethernet backend: the one file that speaks AF_PACKET, so it alone
// includes the Linux packet socket headers. Framing lives in ethernet_frame.

#include "serverlist/host/ethernet_link.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "serverlist/ethernet_frame.h"

namespace serverlist {
namespace {

// Room for a burst of replies while the caller is busy elsewhere; the kernel
// keeps them rather than dropping them.
constexpr int kReceiveBufferBytes = 4 << 20;

// IPX destination node inside the packet.
constexpr std::size_t kDestinationNodeOffset = 10;
const MacAddress kBroadcastNode = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Lets through only what may carry IPX: Novell's ethertype, or an 802.3
// length (any LLC, which the decoder sorts out). Other traffic on a busy LAN
// never wakes the reader.
const std::array<sock_filter, 5> kIpxFilter = {{
    BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x8137, 1, 0),
    BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, 1500, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, 0xFFFF),
    BPF_STMT(BPF_RET | BPF_K, 0),
}};

const char* EncodeErrorText(EncodeError error) {
  switch (error) {
    case EncodeError::kNone: break;
    case EncodeError::kNotIpx: return "the IPX length field does not match the packet";
    case EncodeError::kTooLong: return "the IPX packet is too long for one frame";
    case EncodeError::kChecksumNotFFFF: return "ETHERNET_802.3 needs the IPX checksum FFFFh";
    case EncodeError::kBufferTooSmall: return "no room for the frame";
  }
  return "";
}

class EthernetLink final : public IpxLink {
 public:
  explicit EthernetLink(EthernetSettings settings) : settings_(std::move(settings)) {}

  ~EthernetLink() override {
    if (socket_fd_ >= 0) close(socket_fd_);
    if (wake_fd_ >= 0) close(wake_fd_);
  }

  EthernetLink(const EthernetLink&) = delete;
  EthernetLink& operator=(const EthernetLink&) = delete;

  hostio::Status Open() override {
    if (socket_fd_ >= 0) return hostio::Status::Ok();
    const std::string& name = settings_.interface;
    if (name.empty() || name.size() >= IFNAMSIZ) {
      return hostio::Status::Error(ENODEV, "IPX_INTERFACE \"" + name + "\" is not an interface name");
    }
    // Protocol 0 receives nothing until the bind below, so no frame from
    // another interface slips in before the socket is tied to ours.
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0) return hostio::Status::FromErrno("cannot open a raw socket for " + name, errno);
    socket_fd_ = fd;

    ifreq request{};
    std::memcpy(request.ifr_name, name.c_str(), name.size() + 1);
    if (ioctl(fd, SIOCGIFINDEX, &request) < 0) return Fail("no interface " + name, errno);
    interface_index_ = request.ifr_ifindex;
    if (ioctl(fd, SIOCGIFHWADDR, &request) < 0) return Fail("cannot read the address of " + name, errno);
    if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER) {
      return Fail(name + " is not an Ethernet interface", EINVAL);
    }
    std::copy_n(reinterpret_cast<const std::uint8_t*>(request.ifr_hwaddr.sa_data), node_.size(), node_.begin());

    const sock_fprog program{static_cast<unsigned short>(kIpxFilter.size()),
                             const_cast<sock_filter*>(kIpxFilter.data())};
    if (setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) < 0) {
      return Fail("cannot filter IPX frames on " + name, errno);
    }
    // Past the system's limit needs CAP_NET_ADMIN; without it the kernel
    // grants what it may, which is still better than the default.
    const int buffer_bytes = kReceiveBufferBytes;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer_bytes, sizeof buffer_bytes) < 0) {
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer_bytes, sizeof buffer_bytes);
    }
#ifdef PACKET_IGNORE_OUTGOING
    // Older kernels lack it; Receive skips outgoing frames in any case.
    const int ignore = 1;
    setsockopt(fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &ignore, sizeof ignore);
#endif
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = interface_index_;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
      return Fail("cannot attach to " + name, errno);
    }
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) return Fail("cannot make a wake-up event", errno);
    return hostio::Status::Ok();
  }

  IPXAddress LocalAddress() const override {
    IPXAddress address{};
    for (int i = 0; i < 4; ++i) address.network[i] = static_cast<std::uint8_t>(settings_.network >> (24 - 8 * i));
    std::copy(node_.begin(), node_.end(), address.node);
    return address;
  }

  hostio::Status Send(std::span<const std::uint8_t> packet) override {
    if (socket_fd_ < 0 || wake_fd_ < 0) return hostio::Status::Error(ENOTCONN, "the Ethernet link is not open");
    // One segment, no routers: the frame goes straight to the IPX destination node.
    MacAddress destination{};
    if (packet.size() >= kDestinationNodeOffset + destination.size()) {
      std::copy_n(packet.begin() + kDestinationNodeOffset, destination.size(), destination.begin());
    }
    std::array<std::uint8_t, kEthernetMaxFrameSize> frame;
    const EncodeResult encoded = EncodeEthernetFrame(settings_.frame, destination, node_, packet, frame);
    if (encoded.error != EncodeError::kNone) return hostio::Status::Error(EINVAL, EncodeErrorText(encoded.error));
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_ifindex = interface_index_;
    address.sll_halen = static_cast<unsigned char>(destination.size());
    std::copy(destination.begin(), destination.end(), address.sll_addr);
    for (;;) {
      const ssize_t sent = sendto(socket_fd_, frame.data(), encoded.size, 0,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof address);
      if (sent >= 0) return hostio::Status::Ok();
      if (errno != EINTR) return hostio::Status::FromErrno("cannot send on " + settings_.interface, errno);
    }
  }

  std::size_t Receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    if (socket_fd_ < 0 || wake_fd_ < 0) return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      std::array<pollfd, 2> fds = {{{socket_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}}};
      const long long wait_ms = std::clamp<long long>(left.count(), 0, std::numeric_limits<int>::max());
      const int ready = poll(fds.data(), fds.size(), static_cast<int>(wait_ms));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return 0;
      if (fds[1].revents != 0) {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t drained = read(wake_fd_, &count, sizeof count);
        return 0;
      }
      // Frames for other stations are skipped; an empty queue at the
      // deadline ends the wait through poll's time-out.
      if (const std::size_t size = ReceiveOne(buffer); size > 0) return size;
    }
  }

  void Wake() override {
    if (wake_fd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_fd_, &one, sizeof one);
  }

 private:
  hostio::Status Fail(const std::string& what, int errno_value) {
    close(socket_fd_);
    socket_fd_ = -1;
    return hostio::Status::FromErrno(what, errno_value);
  }

  // Reads one waiting frame; the size of the IPX packet it delivered, or 0
  // when the frame was not for this station.
  std::size_t ReceiveOne(std::span<std::uint8_t> buffer) {
    std::array<std::uint8_t, kEthernetMaxFrameSize> frame;
    sockaddr_ll from{};
    socklen_t from_size = sizeof from;
    const ssize_t size = recvfrom(socket_fd_, frame.data(), frame.size(), MSG_DONTWAIT | MSG_TRUNC,
                                  reinterpret_cast<sockaddr*>(&from), &from_size);
    if (size <= 0 || static_cast<std::size_t>(size) > frame.size()) return 0;
    if (from.sll_pkttype == PACKET_OUTGOING) return 0;
    const std::optional<DecodedFrame> decoded =
        DecodeEthernetFrame(std::span<const std::uint8_t>(frame.data(), static_cast<std::size_t>(size)));
    if (!decoded) return 0;
    const auto node = decoded->packet.subspan(kDestinationNodeOffset, node_.size());
    if (!std::equal(node.begin(), node.end(), node_.begin()) &&
        !std::equal(node.begin(), node.end(), kBroadcastNode.begin())) {
      return 0;
    }
    const std::size_t copied = std::min(buffer.size(), decoded->packet.size());
    std::copy_n(decoded->packet.begin(), copied, buffer.begin());
    return decoded->packet.size();
  }

  EthernetSettings settings_;
  int socket_fd_ = -1;
  int wake_fd_ = -1;
  int interface_index_ = 0;
  MacAddress node_{};
};

}  // namespace

std::unique_ptr<IpxLink> MakeEthernetLink(const EthernetSettings& settings) {
  return std::make_unique<EthernetLink>(settings);
}

}  // namespace serverlist
