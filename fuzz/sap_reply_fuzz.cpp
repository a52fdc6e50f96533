// SAP replies through the IPX call layer into SRVLIST's receive slots and
// SAPOUT.TXT. The input is up to ten packets, each a two-byte length (high
// byte first) and that many bytes as the network delivered them (the IPX
// header first). SRVLIST runs over LinkDriver on a link that hands out these
// packets; its clock stands still until the link has nothing left, then
// jumps past the collection time. SAPOUT.TXT must hold "CONTROL" and one
// well-formed line for each named entry of each packet addressed to
// SRVLIST's socket, and nothing else.

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "serverlist/link_driver.h"
#include "serverlist/srvlist.h"

namespace {

using namespace serverlist;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxPackets = 10;  // one per receive slot: none waits for a free slot
constexpr IPXAddress kLocal = {{0x00, 0x00, 0x00, 0x2A}, {0x02, 0x00, 0x00, 0x00, 0x00, 0x07}, {0, 0}};

// Hands out the packets once the query has gone out (as a network would),
// then reports itself idle when the receive thread is back for more: by then
// every packet has been taken to a slot or dropped.
class ScriptedLink final : public IpxLink {
 public:
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Bytes> incoming;
    std::vector<Bytes> sent;
    bool waiting = false;  // the receive thread waits in Receive with nothing to take
    bool woken = false;

    bool ReadyLocked() const { return !sent.empty() && !incoming.empty(); }
    bool IdleLocked() const { return !sent.empty() && incoming.empty() && waiting; }
    bool Idle() {
      std::lock_guard lock(mutex);
      return IdleLocked();
    }
    bool WaitIdle() {
      std::unique_lock lock(mutex);
      return changed.wait_for(lock, std::chrono::seconds(20), [this] { return IdleLocked(); });
    }
  };
  explicit ScriptedLink(Shared& shared) : shared_(shared) {}

  hostio::Status Open() override { return hostio::Status::Ok(); }
  IPXAddress LocalAddress() const override { return kLocal; }
  hostio::Status Send(std::span<const std::uint8_t> packet) override {
    std::lock_guard lock(shared_.mutex);
    shared_.sent.emplace_back(packet.begin(), packet.end());
    shared_.changed.notify_all();
    return hostio::Status::Ok();
  }
  std::size_t Receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    std::unique_lock lock(shared_.mutex);
    if (!shared_.ReadyLocked()) {
      shared_.waiting = true;
      shared_.changed.notify_all();
      shared_.changed.wait_for(lock, timeout, [this] { return shared_.woken || shared_.ReadyLocked(); });
      shared_.waiting = false;
      const bool woken = std::exchange(shared_.woken, false);
      if (woken || !shared_.ReadyLocked()) return 0;
    }
    const Bytes packet = std::move(shared_.incoming.front());
    shared_.incoming.pop_front();
    std::copy_n(packet.begin(), std::min(buffer.size(), packet.size()), buffer.begin());
    return packet.size();
  }
  void Wake() override {
    std::lock_guard lock(shared_.mutex);
    shared_.woken = true;
    shared_.changed.notify_all();
  }

 private:
  Shared& shared_;
};

// The IPX calls of LinkDriver, except that giving up control waits for the
// link to run dry instead of for a time.
class QuickDriver final : public IpxDriver {
 public:
  QuickDriver(LinkDriver& driver, ScriptedLink::Shared& link) : driver_(driver), link_(link) {}
  std::uint8_t IPXInitialize() override { return driver_.IPXInitialize(); }
  std::uint8_t IPXOpenSocket(std::uint16_t* socket, std::uint8_t longevity) override {
    return driver_.IPXOpenSocket(socket, longevity);
  }
  void IPXCloseSocket(std::uint16_t socket) override { driver_.IPXCloseSocket(socket); }
  void IPXListenForPacket(ECB* ecb) override { driver_.IPXListenForPacket(ecb); }
  void IPXSendPacket(ECB* ecb) override { driver_.IPXSendPacket(ecb); }
  std::uint8_t IPXCancelEvent(ECB* ecb) override { return driver_.IPXCancelEvent(ecb); }
  void EndOfProgram() override { driver_.EndOfProgram(); }
  void IPXRelinquishControl() override {
    fuzz::Require(link_.WaitIdle(), "the driver takes every packet from the link");
  }

 private:
  LinkDriver& driver_;
  ScriptedLink::Shared& link_;
};

// The collection starts at the first reading.
class StillClock final : public Clock {
 public:
  explicit StillClock(ScriptedLink::Shared& link) : link_(link) {}
  std::int32_t NowSeconds() override {
    const bool started = readings_++ > 0;
    return started && link_.Idle() ? 1000 + 11 : 1000;
  }

 private:
  ScriptedLink::Shared& link_;
  int readings_ = 0;
};

class NoKeys final : public Console {
 public:
  bool KeyWaiting() override { return false; }
  bool AbortRequested() override { return false; }
  void ShowAt(int, int, std::string_view) override { fuzz::Require(false, "SAPOUT.TXT can be created"); }
};

class TextOutput final : public OutputFile {
 public:
  explicit TextOutput(std::string& text) : text_(text) {}
  int WriteLine(std::string_view line) override {
    text_ += line;
    return 0;
  }
  int Flush() override { return 0; }
  int Close() override { return 0; }

 private:
  std::string& text_;
};

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
  std::string out;
  char digits[3];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    out += digits;
  }
  return out;
}

// The line SAPOUT.TXT holds for one 64-byte entry of a reply, written out
// here from the record layout on the wire.
std::string ExpectedLine(const std::uint8_t* entry) {
  std::string name;
  for (std::size_t i = 0; i < 48 && entry[2 + i] != 0; ++i) {
    const char c = static_cast<char>(entry[2 + i]);
    name += (c == '\r' || c == '\n' || c == '\x1A') ? '?' : c;  // a line end, the DOS end of file
  }
  const std::uint8_t socket_swapped[2] = {entry[61], entry[60]};  // shown as the PC's word
  const auto hops = static_cast<std::int16_t>(entry[62] << 8 | entry[63]);
  return "\"" + name + "\",\"" + Hex(entry + 50, 4) + ":" + Hex(entry + 54, 6) + ":" + Hex(socket_swapped, 2) +
         "\",\"" + std::to_string(hops) + "\"\r\n";
}

// The lines that the packets addressed to `socket` must give.
std::vector<std::string> ExpectedLines(const std::vector<Bytes>& packets, const std::uint8_t socket[2]) {
  std::vector<std::string> lines;
  for (const Bytes& packet : packets) {
    if (packet.size() < sizeof(IPXHeader)) continue;
    const std::size_t stated = static_cast<std::size_t>(packet[2] << 8 | packet[3]);
    if (stated < sizeof(IPXHeader)) continue;
    const bool broadcast = std::all_of(packet.begin() + 10, packet.begin() + 14, [](auto b) { return b == 0xFF; });
    if (!broadcast && !std::equal(kLocal.node, kLocal.node + 6, packet.begin() + 10)) continue;
    if (packet[16] != socket[0] || packet[17] != socket[1]) continue;
    // The slot holds the header and 450 bytes of reply; what did not come is zero.
    std::uint8_t reply[sizeof(SAP_DATA)] = {};
    const std::size_t kept = std::min({stated, packet.size(), sizeof(IPXHeader) + sizeof reply});
    std::copy(packet.begin() + sizeof(IPXHeader), packet.begin() + static_cast<std::ptrdiff_t>(kept), reply);
    for (std::size_t i = 0; i < 7; ++i) {
      const std::uint8_t* entry = reply + 2 + 64 * i;
      if (entry[2] != 0) lines.push_back(ExpectedLine(entry));
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Bytes> packets;
  for (std::size_t at = 0; at + 2 <= size && packets.size() < kMaxPackets;) {
    const std::size_t n = std::min<std::size_t>(data[at] << 8 | data[at + 1], size - at - 2);
    packets.emplace_back(data + at + 2, data + at + 2 + n);
    at += 2 + n;
  }

  ScriptedLink::Shared link;
  link.incoming.assign(packets.begin(), packets.end());
  std::string out;
  int exit_code = -1;
  {
    // A queue with room for every packet, but not the real one's size: it is
    // made for each input.
    LinkDriver driver(std::make_unique<ScriptedLink>(link), std::size_t{64} << 10);
    QuickDriver quick(driver, link);
    StillClock clock(link);
    NoKeys console;
    SrvlistHost host{quick, clock, console, [&]() -> hostio::Result<std::unique_ptr<OutputFile>> {
                       return std::unique_ptr<OutputFile>(std::make_unique<TextOutput>(out));
                     }};
    const char* const argv[] = {"SRVLIST", checkwrd, nullptr};
    exit_code = RunSrvlist(2, argv, host);
  }
  fuzz::Require(exit_code == 0, "SRVLIST ends normally");
  fuzz::Require(link.sent.size() == 1, "one query is sent");
  const Bytes& query = link.sent.front();
  fuzz::Require(query.size() == sizeof(IPXHeader) + 4 && query[16] == 0x04 && query[17] == 0x52 && query[30] == 0 &&
                    query[31] == 1 && query[32] == 0 && query[33] == 4,
                "the query asks socket 0452h for file servers");
  const std::uint8_t* socket = query.data() + 28;  // the source socket: where replies go

  const std::string control = "\"CONTROL\"\r\n";
  fuzz::Require(out.compare(0, control.size(), control) == 0, "SAPOUT.TXT begins with CONTROL");
  std::vector<std::string> lines;
  for (std::size_t at = control.size(); at < out.size();) {
    const std::size_t end = out.find("\r\n", at);
    fuzz::Require(end != std::string::npos, "every line ends with CR LF");
    lines.push_back(out.substr(at, end + 2 - at));
    fuzz::Require(lines.back().find_first_of("\r\n") == lines.back().size() - 2, "no line break inside a line");
    fuzz::Require(lines.back().find('\x1A') == std::string::npos, "no end-of-file mark inside the file");
    at = end + 2;
  }
  std::vector<std::string> expected = ExpectedLines(packets, socket);
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  fuzz::Require(lines == expected, "one line for each named entry of each reply, and no other");
  return 0;
}
