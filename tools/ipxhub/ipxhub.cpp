// ipxhub: an IPX tunnel server that speaks DOSBox's ipxnet protocol, so that
// SRVLIST, the SAP responder and DOSBox machines can share one IPX network.
// `ipxhub --help` lists the options.
//
// Every datagram is one IPX packet. A header to socket 2 with an all-zero
// destination node registers the sender; the answer carries, as destination
// node, the sender's IPv4 address and port, its node address from then on.
// A destination node whose first four bytes are FF reaches every other
// registered station; any other node reaches the station it names. Unlike
// DOSBox's server, a station that registers again keeps its one slot, and
// datagrams from stations that never registered are dropped.
//
// ipxnet has no way to say goodbye, and every SRVLIST run registers from a
// new port, so stations idle for a while are forgotten, and when the table
// is full the one idle longest gives way, but only when it has been idle for
// --active seconds: a flood of registrations (forged ones cost nothing)
// never pushes out a station in use; it is refused instead, unanswered.
//
// The protocol has no authentication and UDP sources can be forged, so a
// broadcast is the one way to make the hub send more than it gets. Each
// source IPv4 address has a budget of broadcast bytes sent on its behalf (a
// token bucket: kFanOutBurstBytes, refilled at kFanOutBytesPerSecond); a
// broadcast beyond it is dropped whole. Unicast and registration answers
// send no more than they receive.

#include <arpa/inet.h>
#include <getopt.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "hostio/command_line.h"
#include "serverlist/ipx.h"
#include "tools/common/option_number.h"

namespace {

using serverlist::IPXHeader;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kMaxStations = 256;
constexpr int kBufferBytes = 32 << 20;
constexpr long kDefaultPort = 213;
constexpr long kDefaultIdleSeconds = 600;
constexpr long kDefaultActiveSeconds = 60;
// Far above what IPX games and SAP traffic need from one machine, far below
// what a flood of broadcasts to 255 stations would make.
constexpr double kFanOutBurstBytes = 512 * 1024;
constexpr double kFanOutBytesPerSecond = 512 * 1024;

constexpr char kUsage[] =
    "usage: ipxhub [--bind ADDR] [--port N] [--idle SECONDS] [--active SECONDS] [--quiet]\n"
    "An IPX tunnel server for DOSBox's ipxnet protocol (IPX in UDP).\n"
    "  --bind ADDR       IPv4 address to listen on (default 127.0.0.1); the protocol has\n"
    "                    no authentication: bind to loopback or a trusted network\n"
    "  --port N          UDP port, 0 to 65535 (default 213, as ipxnet's; 0 picks a free\n"
    "                    one, which the first line of output names)\n"
    "  --idle SECONDS    forget a station not heard from for this long, 1 to 86400\n"
    "                    (default 600)\n"
    "  --active SECONDS  a station heard from within this long keeps its place, 1 to\n"
    "                    86400 (default 60); when all 256 places are taken, the station\n"
    "                    idle longest gives way to a new one if it is idle for longer,\n"
    "                    else the new one is refused\n"
    "  --quiet           do not log stations arriving and leaving\n"
    "  -h, --help        show this text\n"
    "  -V, --version     show the version\n"
    "Exit status: 0 when stopped by SIGINT or SIGTERM; 1 when it cannot listen, or\n"
    "this text or the version cannot be written; 2 for a wrong option or value.\n"
    "The manual page: man ipxhub (man/ipxhub.1 in the source tree).\n";

volatile std::sig_atomic_t stop_requested = 0;
void RequestStop(int) { stop_requested = 1; }

using StationKey = std::uint64_t;  // IPv4 address and port, as in the node

struct Station {
  sockaddr_in address;
  SteadyClock::time_point last_heard;
};

// The broadcast bytes one source address may still have sent.
struct Budget {
  double bytes = kFanOutBurstBytes;
  SteadyClock::time_point refilled;
  bool told = false;  // its last overrun is in the log
};

std::uint32_t AddressOf(StationKey key) { return static_cast<std::uint32_t>(key >> 16); }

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

std::string Name(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// The number given to an option; nullopt once it is refused on standard
// error, with the Try line.
std::optional<long> ReadOptionNumber(const char* option, const char* text, tools::NumberRange range) {
  const hostio::Result<long> number = tools::ParseOptionNumber(option, text, range);
  if (number.ok()) return *number;
  std::fprintf(stderr, "ipxhub: %s\n", number.status().message.c_str());
  hostio::PrintTryHelp("ipxhub");
  return std::nullopt;
}

// How long stations keep their places (--idle, --active).
struct StationTimes {
  std::chrono::seconds idle;    // silent this long, a station is forgotten
  std::chrono::seconds active;  // heard within this, a station never gives way
};

class Hub {
 public:
  Hub(int fd, const sockaddr_in& address, StationTimes times, bool quiet)
      : fd_(fd), address_(address), idle_(times.idle), active_(times.active), quiet_(quiet) {}

  void Serve() {
    std::array<std::uint8_t, 65536> packet;
    while (!stop_requested) {
      ForgetIdle(SteadyClock::now());
      pollfd input = {fd_, POLLIN, 0};
      if (poll(&input, 1, NextExpiryMs()) <= 0) continue;  // a time-out or a signal
      sockaddr_in sender = {};
      socklen_t sender_length = sizeof sender;
      const ssize_t size =
          recvfrom(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&sender), &sender_length);
      if (size < static_cast<ssize_t>(sizeof(IPXHeader))) continue;
      Handle(std::span(packet.data(), static_cast<std::size_t>(size)), sender);
    }
  }

 private:
  void Handle(std::span<const std::uint8_t> packet, const sockaddr_in& sender) {
    IPXHeader header;
    std::memcpy(&header, packet.data(), sizeof header);
    const StationKey from = KeyOf(sender);
    const auto now = SteadyClock::now();

    static constexpr std::uint8_t kZeroNode[6] = {};
    if (header.destination.socket[0] == 0 && header.destination.socket[1] == 2 &&
        std::memcmp(header.destination.node, kZeroNode, 6) == 0) {
      Register(from, sender, now);
      return;
    }
    auto source = stations_.find(from);
    if (source == stations_.end()) return;
    source->second.last_heard = now;

    const bool broadcast = header.destination.node[0] == 0xFF && header.destination.node[1] == 0xFF &&
                           header.destination.node[2] == 0xFF && header.destination.node[3] == 0xFF;
    if (broadcast) {
      if (!Spend(source->second, packet.size() * (stations_.size() - 1), now)) return;
      for (const auto& [key, station] : stations_) {
        if (key != from) Forward(packet, station.address);
      }
    } else if (auto it = stations_.find(KeyOfNode(header.destination.node)); it != stations_.end()) {
      Forward(packet, it->second.address);
    }
  }

  void Register(StationKey from, const sockaddr_in& sender, SteadyClock::time_point now) {
    if (auto known = stations_.find(from); known != stations_.end()) {
      known->second.last_heard = now;
    } else {
      if (stations_.size() >= kMaxStations) {
        auto longest_idle = std::min_element(stations_.begin(), stations_.end(), [](const auto& a, const auto& b) {
          return a.second.last_heard < b.second.last_heard;
        });
        if (now - longest_idle->second.last_heard < active_) {
          // Told once a second at most: a flood must not flood the log.
          if (!last_refusal_told_ || now - *last_refusal_told_ >= std::chrono::seconds(1)) {
            last_refusal_told_ = now;
            Log(sender, "refused: all 256 places are held by active stations");
          }
          return;
        }
        Log(longest_idle->second.address, "left: gave way to a new station, idle longest of all");
        Erase(longest_idle);
      }
      stations_[from] = {sender, now};
      Log(sender, "arrived");
    }
    IPXHeader answer = {};
    answer.checkSum[0] = answer.checkSum[1] = 0xFF;
    answer.length[1] = sizeof answer;
    answer.destination.socket[1] = 2;
    NodeOf(sender, answer.destination.node);
    answer.source.socket[1] = 2;
    NodeOf(address_, answer.source.node);
    sendto(fd_, &answer, sizeof answer, 0, reinterpret_cast<const sockaddr*>(&sender), sizeof sender);
  }

  // Takes `bytes` from the budget of `station`'s address; false, and the
  // broadcast is not sent, when that would overdraw it.
  bool Spend(const Station& station, std::size_t bytes, SteadyClock::time_point now) {
    auto [it, fresh] = budgets_.try_emplace(ntohl(station.address.sin_addr.s_addr), Budget{});
    Budget& budget = it->second;
    if (fresh) budget.refilled = now;
    const double seconds = std::chrono::duration<double>(now - budget.refilled).count();
    budget.bytes = std::min(kFanOutBurstBytes, budget.bytes + seconds * kFanOutBytesPerSecond);
    budget.refilled = now;
    if (budget.bytes >= static_cast<double>(bytes)) {
      budget.bytes -= static_cast<double>(bytes);
      if (budget.bytes >= kFanOutBurstBytes / 2) budget.told = false;
      return true;
    }
    if (!budget.told) {
      budget.told = true;
      Log(station.address, "broadcasts dropped: its address is over its budget");
    }
    return false;
  }

  // Removes a station, and the budget of its address with the last one.
  std::map<StationKey, Station>::iterator Erase(std::map<StationKey, Station>::iterator station) {
    const std::uint32_t address = AddressOf(station->first);
    auto next = stations_.erase(station);
    const bool last = std::none_of(stations_.begin(), stations_.end(),
                                   [address](const auto& other) { return AddressOf(other.first) == address; });
    if (last) budgets_.erase(address);
    return next;
  }

  void Forward(std::span<const std::uint8_t> packet, const sockaddr_in& to) {
    sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  void ForgetIdle(SteadyClock::time_point now) {
    for (auto it = stations_.begin(); it != stations_.end();) {
      if (now - it->second.last_heard < idle_) {
        ++it;
        continue;
      }
      Log(it->second.address, "left: idle for " + std::to_string(idle_.count()) + " s");
      it = Erase(it);
    }
  }

  // How long poll may wait before the next station falls idle; -1: no station.
  int NextExpiryMs() const {
    if (stations_.empty()) return -1;
    auto oldest = SteadyClock::time_point::max();
    for (const auto& [key, station] : stations_) oldest = std::min(oldest, station.last_heard);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(oldest + idle_ - SteadyClock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
  }

  void Log(const sockaddr_in& station, const std::string& what) {
    if (quiet_) return;
    std::printf("station %s %s\n", Name(station).c_str(), what.c_str());
    std::fflush(stdout);
  }

  int fd_;
  sockaddr_in address_;
  std::chrono::seconds idle_;
  std::chrono::seconds active_;
  bool quiet_;
  std::map<StationKey, Station> stations_;
  std::map<std::uint32_t, Budget> budgets_;  // by source IPv4 address, host order
  std::optional<SteadyClock::time_point> last_refusal_told_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string bind_address = "127.0.0.1";
  long port = kDefaultPort;
  long idle_seconds = kDefaultIdleSeconds;
  long active_seconds = kDefaultActiveSeconds;
  bool quiet = false;

  static const option kOptions[] = {
      {"bind", required_argument, nullptr, 'b'}, {"port", required_argument, nullptr, 'p'},
      {"idle", required_argument, nullptr, 'i'}, {"active", required_argument, nullptr, 'a'},
      {"quiet", no_argument, nullptr, 'q'},      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},    {nullptr, 0, nullptr, 0}};
  // getopt names the program in its messages by argv[0], which is the path
  // as typed (./build/bin/ipxhub); the program's name is the one to show.
  argv[0] = const_cast<char*>("ipxhub");
  for (int option; (option = getopt_long(argc, argv, "hV", kOptions, nullptr)) != -1;) {
    switch (option) {
      case 'b': bind_address = optarg; break;
      case 'p':
        if (const std::optional<long> number = ReadOptionNumber("--port", optarg, {0, 65535})) {
          port = *number;
          break;
        }
        return 2;
      case 'i':
        if (const std::optional<long> number = ReadOptionNumber("--idle", optarg, {1, 86400})) {
          idle_seconds = *number;
          break;
        }
        return 2;
      case 'a':
        if (const std::optional<long> number = ReadOptionNumber("--active", optarg, {1, 86400})) {
          active_seconds = *number;
          break;
        }
        return 2;
      case 'q': quiet = true; break;
      case 'h': return hostio::WriteStandardOutput("ipxhub", kUsage) ? 0 : 1;
      case 'V': return hostio::PrintVersion("ipxhub") ? 0 : 1;
      default: hostio::PrintTryHelp("ipxhub"); return 2;
    }
  }
  if (optind < argc) {
    std::fprintf(stderr, "ipxhub: unexpected argument '%s'\n", argv[optind]);
    hostio::PrintTryHelp("ipxhub");
    return 2;
  }

  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, bind_address.c_str(), &address.sin_addr) != 1) {
    std::fprintf(stderr, "ipxhub: --bind '%s' is not an IPv4 address\n", bind_address.c_str());
    hostio::PrintTryHelp("ipxhub");
    return 2;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "ipxhub: cannot listen on %s:%ld: %s\n", bind_address.c_str(), port, std::strerror(errno));
    return 1;
  }
  for (int option : {SO_RCVBUFFORCE, SO_SNDBUFFORCE}) {
    if (setsockopt(fd, SOL_SOCKET, option, &kBufferBytes, sizeof kBufferBytes) != 0) {
      setsockopt(fd, SOL_SOCKET, option == SO_RCVBUFFORCE ? SO_RCVBUF : SO_SNDBUF, &kBufferBytes, sizeof kBufferBytes);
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
  // A log reader that went away is no reason to stop serving.
  std::signal(SIGPIPE, SIG_IGN);

  Hub(fd, address, {std::chrono::seconds(idle_seconds), std::chrono::seconds(active_seconds)}, quiet).Serve();
  close(fd);
  return 0;
}
