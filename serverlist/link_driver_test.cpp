/*
 * Tests LinkDriver over FakeLink, a one-station link whose Shared record lets a test feed arriving
 * packets, read sent ones, and make Open or Send fail. The fixture initialises the driver and
 * opens one dynamic socket. Post chains a two-fragment listen (header, then up to 40 data bytes)
 * to it, and Arrive hands a packet to the receive thread. Because delivery happens on that thread,
 * the tests wait by relinquishing in bounded loops and then check completion codes, copied bytes
 * and length fields. RelinquishWait's arithmetic is checked apart from any driver.
 */
#include "serverlist/link_driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace serverlist {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A network of one station: the test queues what arrives and reads what left.
class FakeLink final : public IpxLink {
 public:
  // Owned by the test and reached by reference from the link the driver owns, so the test can
  // still feed and inspect it after handing the link over.
  struct Shared {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Bytes> incoming;
    std::vector<Bytes> sent;
    bool open_fails = false;
    bool send_fails = false;
    int receives = 0;
  };
  explicit FakeLink(Shared& shared) : shared_(shared) {}

  hostio::Status Open() override {
    return shared_.open_fails ? hostio::Status::Error(1, "no network") : hostio::Status::Ok();
  }
  IPXAddress LocalAddress() const override {
    return {{0x00, 0x00, 0x00, 0x2A}, {0x02, 0x00, 0x00, 0x00, 0x00, 0x07}, {0, 0}};
  }
  hostio::Status Send(std::span<const std::uint8_t> packet) override {
    std::lock_guard lock(shared_.mutex);
    shared_.sent.emplace_back(packet.begin(), packet.end());
    return shared_.send_fails ? hostio::Status::Error(1, "down") : hostio::Status::Ok();
  }
  std::size_t Receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override {
    std::unique_lock lock(shared_.mutex);
    // A time-out gives 0, and woken_ is consumed, so one Wake ends exactly one wait.
    if (!shared_.arrived.wait_for(lock, timeout, [this] { return !shared_.incoming.empty() || woken_; })) return 0;
    if (woken_) {
      woken_ = false;
      return 0;
    }
    Bytes packet = std::move(shared_.incoming.front());
    shared_.incoming.pop_front();
    ++shared_.receives;
    // The copy is cut to the buffer but the full size is returned, as Receive's contract asks.
    std::memcpy(buffer.data(), packet.data(), std::min(buffer.size(), packet.size()));
    return packet.size();
  }
  void Wake() override {
    std::lock_guard lock(shared_.mutex);
    woken_ = true;
    shared_.arrived.notify_all();
  }

 private:
  Shared& shared_;
  bool woken_ = false;
};

// A packet to `socket` (network order bytes) with `data_length` data bytes
// counting up from 1; `length_field` overrides the header's length.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the cases read as a table of header fields
Bytes Packet(std::uint16_t socket, std::size_t data_length, int length_field = -1,
             std::array<std::uint8_t, 6> node = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) {
  Bytes packet(sizeof(IPXHeader) + data_length);
  // Bytes 2-3 take the length, 10-15 the destination node and 16-17 the destination socket, copied
  // in memory order so a network-order value keeps its wire bytes. Bytes 22-27 take the source
  // node. With data_length 20 the length's low byte is 50.
  const std::size_t length = length_field < 0 ? packet.size() : static_cast<std::size_t>(length_field);
  packet[0] = packet[1] = 0xFF;
  packet[2] = static_cast<std::uint8_t>(length >> 8);
  packet[3] = static_cast<std::uint8_t>(length);
  std::memcpy(&packet[10], node.data(), 6);
  std::memcpy(&packet[16], &socket, 2);
  packet[22] = 0x02;  // source node 02 00 00 00 00 99
  packet[27] = 0x99;
  for (std::size_t i = 0; i < data_length; ++i) packet[sizeof(IPXHeader) + i] = static_cast<std::uint8_t>(i + 1);
  return packet;
}

class LinkDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first dynamic socket, 4000h in network order.
    ASSERT_EQ(driver_.IPXInitialize(), 0);
    ASSERT_EQ(driver_.IPXOpenSocket(&socket_, 0), 0);
  }

  struct Slot {
    IPXHeader header = {};
    std::uint8_t data[40] = {};
    ECB ecb = {};
  };
  // A smaller data_size shrinks the second fragment, so a test can force a cut delivery.
  void Post(Slot& slot, std::uint16_t data_size = sizeof(Slot::data)) {
    slot.ecb.socketNumber = socket_;
    slot.ecb.fragmentCount = 2;
    slot.ecb.fragmentDescriptor[0] = {&slot.header, sizeof slot.header};
    slot.ecb.fragmentDescriptor[1] = {slot.data, data_size};
    driver_.IPXListenForPacket(&slot.ecb);
  }
  void Arrive(Bytes packet) {
    std::lock_guard lock(link_.mutex);
    link_.incoming.push_back(std::move(packet));
    link_.arrived.notify_all();
  }
  // Relinquishes until the block is released; false if it never is.
  bool AwaitRelease(const ECB& ecb) {
    // At most 300 relinquishes of about 40 ms each bound the wait to roughly 12 seconds.
    for (int i = 0; i < 300 && InUse(ecb) != 0; ++i) driver_.IPXRelinquishControl();
    return InUse(ecb) == 0;
  }
  // Waits until the driver has taken every queued packet off the link.
  void AwaitDrained() {
    // Returns once the fake's incoming deque is empty, or after 300 relinquishes.
    for (int i = 0; i < 300; ++i) {
      {
        std::lock_guard lock(link_.mutex);
        if (link_.incoming.empty()) break;
      }
      driver_.IPXRelinquishControl();
    }
  }

  FakeLink::Shared link_;
  // Declared after link_ so it is destroyed first, joining the receive thread before the Shared
  // record it uses goes away.
  LinkDriver driver_{std::make_unique<FakeLink>(link_)};
  std::uint16_t socket_ = 0;
};

TEST(LinkDriverInitTest, AnswersNotInstalledWhenTheLinkCannotOpen) {
  FakeLink::Shared link;
  link.open_fails = true;
  LinkDriver driver(std::make_unique<FakeLink>(link));
  EXPECT_EQ(driver.IPXInitialize(), kIpxNotInstalled);
  std::uint16_t socket = 0;
  EXPECT_EQ(driver.IPXOpenSocket(&socket, 0), kIpxNotInstalled);
  // A failed open leaves the caller's socket untouched.
  EXPECT_EQ(socket, 0);
}

TEST_F(LinkDriverTest, HandsOutDynamicSocketsInNetworkOrder) {
  // In memory the socket reads 40h 00h, the wire order of 4000h.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&socket_);
  EXPECT_EQ(bytes[0], 0x40);
  EXPECT_EQ(bytes[1], 0x00);
  std::uint16_t second = 0;
  ASSERT_EQ(driver_.IPXOpenSocket(&second, 0), 0);
  EXPECT_NE(second, socket_);
  std::uint16_t same = socket_;
  EXPECT_EQ(driver_.IPXOpenSocket(&same, 0), kIpxSocketAlreadyOpen);
}

TEST_F(LinkDriverTest, SendsTheFragmentsAsOnePacketWithTheDriversFields) {
  IPXHeader header = {};
  header.packetType = 4;
  std::memset(header.destination.node, 0xFF, 6);
  header.destination.socket[0] = 0x04;
  header.destination.socket[1] = 0x52;
  std::uint8_t query[4] = {0, 1, 0, 4};
  ECB ecb = {};
  ecb.socketNumber = socket_;
  ecb.fragmentCount = 2;
  ecb.fragmentDescriptor[0] = {&header, sizeof header};
  ecb.fragmentDescriptor[1] = {query, sizeof query};

  driver_.IPXSendPacket(&ecb);
  ASSERT_TRUE(AwaitRelease(ecb));
  EXPECT_EQ(ecb.completionCode, 0);
  ASSERT_EQ(link_.sent.size(), 1u);
  // The length is 30 + 4 = 0022h, transport control is cleared and packet type 4 is kept. The
  // source network 0000002Ah and node ending 07h come from FakeLink, the source socket 4000h from
  // the ECB, and the 4 query bytes follow.
  const Bytes expected = {0xFF, 0xFF, 0x00, 0x22, 0x00, 0x04,  // checksum, length 34
                          0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x52, 0x00, 0x00,
                          0x00, 0x2A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x07, 0x40, 0x00, 0x00, 0x01, 0x00, 0x04};
  EXPECT_EQ(link_.sent[0], expected);

  // The same block is resent; the fake still records the packet but reports failure, so the code
  // is FFh.
  link_.send_fails = true;
  driver_.IPXSendPacket(&ecb);
  ASSERT_TRUE(AwaitRelease(ecb));
  EXPECT_EQ(ecb.completionCode, kIpxHardwareFailure);
}

TEST_F(LinkDriverTest, DeliversIntoTheFragmentsAndRecordsTheSender) {
  Slot slot;
  Post(slot);
  Arrive(Packet(socket_, 20));
  ASSERT_TRUE(AwaitRelease(slot.ecb));
  EXPECT_EQ(slot.ecb.completionCode, 0);
  // 30 header bytes plus 20 data bytes give 50. data[20] stays 0 because only 20 data bytes came,
  // and the sender's node ends in 99h.
  EXPECT_EQ(slot.header.length[1], 50);
  EXPECT_EQ(slot.data[0], 1);
  EXPECT_EQ(slot.data[19], 20);
  EXPECT_EQ(slot.data[20], 0);
  EXPECT_EQ(slot.ecb.immediateAddress[5], 0x99);
}

TEST_F(LinkDriverTest, CutsAnOverlongPacketToTheFragments) {
  Slot slot;
  // A 1030-byte packet meets 30 + 10 bytes of fragments: data bytes 1 to 10 are copied and the
  // rest is lost with FDh.
  Post(slot, 10);
  Arrive(Packet(socket_, 1000));
  ASSERT_TRUE(AwaitRelease(slot.ecb));
  EXPECT_EQ(slot.ecb.completionCode, kIpxPacketOverflow);
  EXPECT_EQ(slot.data[9], 10);
  EXPECT_EQ(slot.data[10], 0);
}

TEST_F(LinkDriverTest, IgnoresWhatIsNotAPacketForThisSocket) {
  Slot slot;
  Post(slot);
  const std::uint16_t other_socket = NWWORDSWAP(0x4444);
  const struct {
    const char* name;
    Bytes packet;
  } ignored[] = {
      {"runt", Bytes(12, 0xFF)},
      {"length field below a header", Packet(socket_, 4, 20)},
      {"another socket", Packet(other_socket, 4)},
      {"another station", Packet(socket_, 4, -1, {0x02, 0, 0, 0, 0, 0x55})},
  };
  // A 12-byte runt, a length field of 20 below the header, a socket that is not open, and a node
  // that is neither broadcast nor ours must all leave the listen posted.
  for (const auto& c : ignored) Arrive(c.packet);
  AwaitDrained();
  EXPECT_NE(InUse(slot.ecb), 0) << "a packet that should have been ignored was delivered";

  // The node is FakeLink's own, and a length of 33 (30 + 3) shows this packet, not an ignored one,
  // filled the listen.
  Arrive(Packet(socket_, 3, -1, {0x02, 0x00, 0x00, 0x00, 0x00, 0x07}));  // to our own node
  ASSERT_TRUE(AwaitRelease(slot.ecb));
  EXPECT_EQ(slot.header.length[1], 33);
}

TEST_F(LinkDriverTest, DeliversAPacketCutOnTheWayAsFarAsItCame) {
  Slot slot;
  Post(slot);
  // The header states 1500 but only 36 bytes come; all 6 data bytes are delivered and nothing past
  // them.
  Arrive(Packet(socket_, 6, 1500));
  ASSERT_TRUE(AwaitRelease(slot.ecb));
  EXPECT_EQ(slot.data[5], 6);
  EXPECT_EQ(slot.data[6], 0);
}

TEST_F(LinkDriverTest, TakesPacketsOffTheLinkWhileNoListenIsPostedAndKeepsThemInOrder) {
  Slot first, second;
  Post(first);
  // The first packet (31) fills the posted listen and the other two must be queued.
  for (std::size_t size : {1, 2, 3}) Arrive(Packet(socket_, size));
  ASSERT_TRUE(AwaitRelease(first.ecb));
  // A burst must not wait in the system's socket buffer, where it overflows.
  AwaitDrained();
  {
    std::lock_guard lock(link_.mutex);
    EXPECT_TRUE(link_.incoming.empty()) << "packets were left on the link";
  }
  for (std::uint8_t expected_length : {32, 33}) {
    // Reposting the released slot completes at once from the queue, 32 and then 33, in arrival
    // order.
    Post(second);
    EXPECT_EQ(InUse(second.ecb), 0) << "a queued packet waits for nothing";
    EXPECT_EQ(second.header.length[1], expected_length);
  }
  EXPECT_EQ(first.header.length[1], 31);
}

TEST(LinkDriverQueueTest, DropsWhatArrivesWhileItsQueueIsFull) {
  FakeLink::Shared link;
  // Room for two of the packets below (32 bytes and a length each).
  LinkDriver driver(std::make_unique<FakeLink>(link), 70);
  ASSERT_EQ(driver.IPXInitialize(), 0);
  std::uint16_t socket = 0;
  ASSERT_EQ(driver.IPXOpenSocket(&socket, 0), 0);
  {
    std::lock_guard lock(link.mutex);
    for (std::size_t size : {2, 2, 2, 2}) link.incoming.push_back(Packet(socket, size));
    link.arrived.notify_all();
  }
  // Four 32-byte packets meet room for two, so two are dropped.
  for (int i = 0; i < 300 && driver.Dropped() < 2; ++i) driver.IPXRelinquishControl();
  EXPECT_EQ(driver.Dropped(), 2);

  IPXHeader header = {};
  ECB ecb = {};
  ecb.socketNumber = socket;
  ecb.fragmentCount = 1;
  ecb.fragmentDescriptor[0] = {&header, sizeof header};
  int delivered = 0;
  // Each repost of the same block completes at once while queued packets remain; the third stays
  // posted.
  for (; delivered < 3; ++delivered) {
    driver.IPXListenForPacket(&ecb);
    if (InUse(ecb) != 0) break;
  }
  EXPECT_EQ(delivered, 2) << "the queue kept more than it had room for";
  // Withdraws the still-posted listen before the block on the stack goes out of scope.
  driver.EndOfProgram();
}

TEST_F(LinkDriverTest, FillsListensInTheOrderTheyWerePosted) {
  Slot slots[3];
  for (Slot& slot : slots) Post(slot);
  for (std::size_t size : {1, 2, 3}) Arrive(Packet(socket_, size));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(AwaitRelease(slots[i].ecb));
    // Slot i gets the packet with i + 1 data bytes, so its length's low byte is 31 + i.
    EXPECT_EQ(slots[i].header.length[1], 31 + i);
  }
}

TEST_F(LinkDriverTest, CancelAndCloseWithdrawListens) {
  Slot a, b;
  Post(a);
  Post(b);
  EXPECT_EQ(driver_.IPXCancelEvent(&a.ecb), 0);
  EXPECT_EQ(InUse(a.ecb), 0);
  EXPECT_EQ(a.ecb.completionCode, kIpxCancelled);
  // A block no longer in the chain cannot be cancelled again, so the answer is non-zero.
  EXPECT_NE(driver_.IPXCancelEvent(&a.ecb), 0);

  driver_.IPXCloseSocket(socket_);
  EXPECT_EQ(InUse(b.ecb), 0);
  EXPECT_EQ(b.ecb.completionCode, kIpxCancelled);
  Post(a);
  // A listen on the closed socket is completed at once.
  EXPECT_EQ(InUse(a.ecb), 0) << "a listen on a closed socket";
}

TEST_F(LinkDriverTest, TheProgramsEndReleasesEverythingStillPosted) {
  Slot a, b;
  Post(a);
  Post(b);
  driver_.EndOfProgram();
  EXPECT_EQ(InUse(a.ecb), 0);
  EXPECT_EQ(InUse(b.ecb), 0);
  EXPECT_EQ(b.ecb.completionCode, kIpxCancelled);
  std::uint16_t reopened = socket_;
  // Reopening the same socket explicitly succeeds only if EndOfProgram freed its slot.
  EXPECT_EQ(driver_.IPXOpenSocket(&reopened, 0), 0) << "the socket was left open";
}

TEST(RelinquishWaitTest, EndsAtTheSecondTheCallerNamesAndNeverLaterThanTheLongest) {
  using namespace std::chrono_literals;
  using std::chrono::system_clock;
  const auto at = [](std::int64_t seconds, std::chrono::milliseconds ms) {
    return system_clock::time_point(
        std::chrono::duration_cast<system_clock::duration>(std::chrono::seconds(seconds) + ms));
  };
  constexpr std::int64_t kWrap = std::int64_t{1} << 32;
  // In the later cases, 1000.999 to 1002 is 1.001 s and is capped at 40 ms. At 2^32 - 1 + 0.98 the
  // reading is FFFFFFFFh, and 0 lies one second ahead, giving 20 ms. At 2^32 + 5.99 the reading is
  // 5, so 6 is 10 ms away.
  struct Case {
    const char* name;
    system_clock::time_point now;
    std::optional<std::int32_t> until;
    std::chrono::nanoseconds wait;
  } cases[] = {
      {"no limit", at(1000, 990ms), std::nullopt, 40ms},  // the driver's own bound alone
      {"far from the second", at(1000, 500ms), 1001, 40ms},
      {"cut at the second", at(1000, 985ms), 1001, 15ms},  // 15 ms to 1001.000
      {"the second has come", at(1001, 0ms), 1001, 0ms},
      {"the second has passed", at(1003, 300ms), 1001, 0ms},
      {"a second further on", at(1000, 999ms), 1002, 40ms},
      {"the reading wraps", at(kWrap - 1, 980ms), 0, 20ms},  // 32 bits: FFFFFFFFh, then 0
      {"the clock is past 2038", at(kWrap + 5, 990ms), 6, 10ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RelinquishWait(c.now, c.until, 40ms), c.wait);
  }
}

}  // namespace
}  // namespace serverlist
