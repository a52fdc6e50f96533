/*
 * Tests RunSrvlist and ServerLine against the fakes of fake_ipx.h, which record each IPX call as
 * text, hand chosen packets to posted listens and hold SAPOUT.TXT in memory. Entry and Reply build
 * wire records and reply packets; the SrvlistTest fixture wires the fakes into one SrvlistHost
 * whose create_output hands out a FakeOutputFile over output_. Most cases steer the run from
 * inside the driver's relinquish hook or the clock's next reading, since those are the only points
 * where a running collection calls back into the test. Cases that run several times reset the
 * driver and output between runs.
 */
#include "serverlist/srvlist.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "serverlist/testing/fake_ipx.h"

namespace serverlist {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the cases read as a table of the entry's fields
SAP_RECORD Entry(std::string_view name, std::vector<std::uint8_t> address = {}, std::uint16_t sock = 0x0451,
                 std::uint16_t hops = 1) {
  SAP_RECORD entry = {};
  // Byte 1 set to 4 makes the big-endian server type 4, the file server type that the query asks
  // for.
  entry.serverType[1] = 4;
  // A name of 48 bytes or more fills the field with no zero byte after it; a shorter name keeps
  // the zeros from the initialisation above.
  std::memcpy(entry.serverName, name.data(), std::min(name.size(), sizeof entry.serverName));
  // Any address not exactly ten bytes long, the empty default included, leaves network and node at
  // zero.
  if (address.size() == 10) {
    std::memcpy(entry.network, address.data(), 4);
    std::memcpy(entry.node, address.data() + 4, 6);
  }
  // Socket and hop count are stored most significant byte first, so 0x0451 becomes the bytes 04h
  // 51h.
  entry.sock[0] = static_cast<std::uint8_t>(sock >> 8);
  entry.sock[1] = static_cast<std::uint8_t>(sock);
  entry.intNetworks[0] = static_cast<std::uint8_t>(hops >> 8);
  entry.intNetworks[1] = static_cast<std::uint8_t>(hops);
  return entry;
}

// A whole reply packet: a header, then the SAP data with the given entries.
std::vector<std::uint8_t> Reply(const std::vector<SAP_RECORD>& entries) {
  std::vector<std::uint8_t> packet(sizeof(IPXHeader) + 2 + entries.size() * sizeof(SAP_RECORD));
  // Only byte 1 of the response type is set: the packet's header bytes and the first response byte
  // stay zero.
  packet[sizeof(IPXHeader) + 1] = 2;  // General Service Response
  std::memcpy(packet.data() + sizeof(IPXHeader) + 2, entries.data(), entries.size() * sizeof(SAP_RECORD));
  return packet;
}

// Wraps the two-argument ServerLine so that each case can compare plain strings.
std::string ServerLine(const SAP_RECORD& entry) {
  ServerLineBuffer buffer;
  return std::string(ServerLine(entry, buffer));
}

TEST(ServerLineTest, WritesEachEntryAsOneQuotedLine) {
  // The socket 0451h is expected back as 5104, its two bytes reversed, while the hop count is read
  // most significant byte first and signed, so 8000h prints as -32768.
  const std::vector<std::uint8_t> address = {0x1A, 0x2B, 0x3C, 0x4D, 0, 0, 0, 0, 0, 0x01};
  const std::string full_name(48, 'N');
  struct Case {
    SAP_RECORD entry;
    std::string line;
  } cases[] = {
      {Entry("ACCTSRV", address), "\"ACCTSRV\",\"1A2B3C4D:000000000001:5104\",\"1\"\r\n"},
      {Entry("SAY \"HI\", ALL", address), "\"SAY \"HI\", ALL\",\"1A2B3C4D:000000000001:5104\",\"1\"\r\n"},
      {Entry(full_name, address), "\"" + full_name + "\",\"1A2B3C4D:000000000001:5104\",\"1\"\r\n"},
      {Entry("TWO\r\nLINES", address), "\"TWO??LINES\",\"1A2B3C4D:000000000001:5104\",\"1\"\r\n"},
      // 1Ah ends a DOS text file: every line after it would be lost.
      {Entry("END\x1AOF", address), "\"END?OF\",\"1A2B3C4D:000000000001:5104\",\"1\"\r\n"},
      {Entry("FAR", {0xFF, 0xEE, 0xDD, 0xCC, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45}, 0x8060, 0x8000),
       "\"FAR\",\"FFEEDDCC:ABCDEF012345:6080\",\"-32768\"\r\n"},
      {Entry("SIXTEEN", address, 0x0451, 16), "\"SIXTEEN\",\"1A2B3C4D:000000000001:5104\",\"16\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ServerLine(c.entry), c.line);
  }
}

class SrvlistTest : public ::testing::Test {
 protected:
  FakeIpxDriver ipx_;
  FakeClock clock_;
  FakeConsole console_;
  FakeOutput output_;
  // Records that create_output ran, so a test can tell that SAPOUT.TXT was never made.
  bool created_ = false;
  int create_error_ = 0;  // the creation fails with this error number
  SrvlistHost host_{ipx_, clock_, console_, [this]() -> hostio::Result<std::unique_ptr<OutputFile>> {
                      created_ = true;
                      if (create_error_ != 0) return hostio::Status::Error(create_error_, "cannot create SAPOUT.TXT");
                      return std::unique_ptr<OutputFile>(std::make_unique<FakeOutputFile>(output_));
                    }};

  // The default command line carries the check word, so a bare Run() goes past the check and
  // starts a collection.
  int Run(std::vector<const char*> args = {"srvlist", checkwrd}) {
    return RunSrvlist(static_cast<int>(args.size()), args.data(), host_);
  }
  std::string Output() {
    // Every path checked through Output() must close the file, failures and aborts included.
    EXPECT_TRUE(output_.closed) << "SAPOUT.TXT was left open";
    return output_.text;
  }
  // Advances the calendar clock by one second at every pass.
  void OneSecondPerPass() {
    // Each reading returns now and then raises it, so the readings go 1000, 1001, 1002 and so on,
    // and the run ends after a fixed number of passes.
    clock_.next = [this] { return clock_.now++; };
  }
};

TEST_F(SrvlistTest, DoesNothingWithoutTheCheckWord) {
  // The check word must match in letter case and in full: "slst" and "SLS" are both refused with
  // exit code 0.
  const std::vector<std::vector<const char*>> command_lines = {{"srvlist"}, {"srvlist", "slst"}, {"srvlist", "SLS"}};
  for (const auto& args : command_lines) {
    SCOPED_TRACE(args.size() > 1 ? args[1] : "(none)");
    EXPECT_EQ(Run(args), 0);
    EXPECT_FALSE(created_);
    EXPECT_THAT(ipx_.calls, IsEmpty());
  }
}

TEST_F(SrvlistTest, ShowsTheErrorNumberWhenTheFileCannotBeCreated) {
  create_error_ = 2;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(console_.shown, "(5,24)ERROR - FILE ERROR NUMBER 2 - Contact Tech Support !");
  // The file is created before the driver is touched, so a creation failure leaves no IPX call
  // behind.
  EXPECT_THAT(ipx_.calls, IsEmpty());
}

TEST_F(SrvlistTest, EndsEachFailureWithItsErrorLine) {
  struct Case {
    const char* name;
    std::uint8_t init, open, send;
    std::string last_line;
    std::vector<std::string> last_calls;
  } cases[] = {
      {"no driver", 0xF0, 0, 0, "\"ERROR\",\" - IPX INITIALIZATION CODE   f0\"\r\n", {"init", "end"}},
      {"socket table full",
       0,
       0xFE,
       0,
       "\"ERROR\",\" - IPX OPEN SOCKET FAILED 00fe\"\r\n",
       {"init", "open 0 0", "end"}},
      // After a failed send the listens stay posted and the socket open
      // until the driver lets go of them as the program ends.
      {"send fails", 0, 0, 0xFF, "\"ERROR\",\" - SEND PACKET FAILED\"\r\n", {"listen 9", "send", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The driver and output are rebuilt for each case so that calls and text from the previous run
    // do not count.
    ipx_ = FakeIpxDriver{};
    output_ = FakeOutput{};
    ipx_.init_result = c.init;
    ipx_.open_result = c.open;
    ipx_.send_completion = c.send;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Output(), "\"CONTROL\"\r\n" + c.last_line);
    ASSERT_GE(ipx_.calls.size(), c.last_calls.size());
    // Only the tail of the call log is compared, so what ran before the failure does not matter
    // here.
    EXPECT_EQ(std::vector(ipx_.calls.end() - static_cast<long>(c.last_calls.size()), ipx_.calls.end()), c.last_calls);
  }
}

TEST_F(SrvlistTest, PostsTenListensThenBroadcastsOneQueryForFileServers) {
  OneSecondPerPass();
  EXPECT_EQ(Run(), 0);

  std::vector<std::string> expected = {"init", "open 0 0"};
  for (int slot = 0; slot < 10; ++slot) expected.push_back("listen " + std::to_string(slot));
  expected.push_back("send");
  // The ten listens are posted before the query is sent, so a reply that comes at once already
  // finds a listen waiting.
  EXPECT_EQ(std::vector(ipx_.calls.begin(), ipx_.calls.begin() + 13), expected);

  const std::vector<std::uint8_t> query = {
      0x00, 0x00, 0x00, 0x1E, 0x00, 0x04,                                // checksum, length 30, control, type 4
      0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,        // this network, all stations
      0x04, 0x52,                                                        // SAP socket
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0,  // source: the driver's
      0x00, 0x01, 0x00, 0x04};                                           // General Service Query, file servers
  EXPECT_EQ(ipx_.sent, query);

  // On a normal end each slot is cancelled in slot order, then the socket is closed and the driver
  // ended.
  const std::vector<std::string> tail(ipx_.calls.end() - 12, ipx_.calls.end());
  EXPECT_THAT(
      tail, ElementsAre("cancel 0", "cancel 1", "cancel 2", "cancel 3", "cancel 4", "cancel 5", "cancel 6", "cancel 7",
                        "cancel 8", "cancel 9", "close " + std::to_string(ipx_.assigned_socket), "end"));
  EXPECT_EQ(Output(), "\"CONTROL\"\r\n");
}

TEST_F(SrvlistTest, ArmsEverySlotWithItsHeaderAndDataOnTheOpenSocket) {
  OneSecondPerPass();
  // The check runs inside the wait, while the listens are still posted.
  ipx_.on_relinquish = [this] {
    for (const ECB* ecb : ipx_.listens) {
      ASSERT_EQ(ecb->socketNumber, ipx_.assigned_socket);
      ASSERT_EQ(ecb->fragmentCount, 2);
      ASSERT_EQ(ecb->fragmentDescriptor[0].size, 30);
      ASSERT_EQ(ecb->fragmentDescriptor[1].size, 450);
      ASSERT_EQ(ecb->ESRAddress, nullptr);
    }
  };
  EXPECT_EQ(Run(), 0);
}

// A reply as captured on the wire, byte for byte: every field comes out the
// same on a little-endian and a big-endian host.
TEST_F(SrvlistTest, ReadsACapturedReplyTheSameOnEveryHost) {
  OneSecondPerPass();
  std::vector<std::uint8_t> reply = {
      0xFF, 0xFF, 0x00, 0x62, 0x00, 0x04,                          // checksum, length 98, control, type 4
      0x00, 0x00, 0x00, 0x2A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x07,  // to SRVLIST's station
      0x40, 0x00,                                                  // and socket
      0x00, 0x00, 0x00, 0x01, 0x00, 0x1B, 0x21, 0x3C, 0x4D, 0x5E,  // from the server
      0x04, 0x52,                                                  // SAP socket
      0x00, 0x02,                                                  // General Service Response
      0x00, 0x04,                                                  // file server
      'F',  'S',  '-',  'B',  'E'};
  // Pads the name to 48 bytes with zeros, so the printed name stops at FS-BE.
  reply.resize(reply.size() + 48 - 5);  // the rest of the name
  reply.insert(reply.end(), {
                                0x00, 0x00, 0x00, 0x01,              // network
                                0x00, 0x1B, 0x21, 0x3C, 0x4D, 0x5E,  // node
                                0x04, 0x51,                          // socket 0451h
                                0x01, 0x02,                          // 258 hops
                            });
  // 30 header bytes, the two-byte response type and one 64-byte entry: a reply may be shorter than
  // the 450-byte data buffer.
  ASSERT_EQ(reply.size(), 30u + 2 + 64);
  bool delivered = false;
  ipx_.on_relinquish = [&] {
    // std::exchange makes the delivery happen only once, at the first relinquish.
    if (!std::exchange(delivered, true)) ipx_.DeliverToSlot(0, reply);
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Output(), "\"CONTROL\"\r\n\"FS-BE\",\"00000001:001B213C4D5E:5104\",\"258\"\r\n");
}

TEST_F(SrvlistTest, WritesNamedEntriesInSlotOrderAndPostsEachSlotAgain) {
  OneSecondPerPass();
  const std::vector<std::uint8_t> address = {0, 0, 0, 1, 0, 0, 0, 0, 0, 2};
  bool delivered = false;
  ipx_.on_relinquish = [&] {
    if (delivered) return;
    delivered = true;
    // Slot 7's reply arrives before slot 2's; the pass reads slot 2 first.
    ipx_.DeliverToSlot(7, Reply({Entry("SEVENTH", address), Entry("", address), Entry("LAST", address)}));
    // The entry with the empty name is left out of the file, yet LAST behind it is still written.
    ipx_.DeliverToSlot(2, Reply({Entry("SECOND", address)}));
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Output(),
            "\"CONTROL\"\r\n"
            "\"SECOND\",\"00000001:000000000002:5104\",\"1\"\r\n"
            "\"SEVENTH\",\"00000001:000000000002:5104\",\"1\"\r\n"
            "\"LAST\",\"00000001:000000000002:5104\",\"1\"\r\n");
  // Two listens per slot: the first post and the repost after its reply was read.
  EXPECT_EQ(std::count(ipx_.calls.begin(), ipx_.calls.end(), "listen 2"), 2);
  EXPECT_EQ(std::count(ipx_.calls.begin(), ipx_.calls.end(), "listen 7"), 2);
}

TEST_F(SrvlistTest, ReadsEntriesBehindAShortReplyAsEmpty) {
  OneSecondPerPass();
  const std::vector<std::uint8_t> address = {0, 0, 0, 1, 0, 0, 0, 0, 0, 2};
  std::vector<SAP_RECORD> seven;
  for (char c = 'A'; c < 'H'; ++c) seven.push_back(Entry(std::string(3, c), address));
  int pass = 0;
  ipx_.on_relinquish = [&] {
    ++pass;
    // The first reply fills all seven entries of slot 0's buffer.
    if (pass == 1) ipx_.DeliverToSlot(0, Reply(seven));
    // This reply covers only the first entry and leaves the six stale entries from the first reply
    // in the buffer. The count of 1+7+1 lines shows that those six are not written again.
    if (pass == 30) ipx_.DeliverToSlot(0, Reply({Entry("ONE", address)}));  // the same slot, reposted
  };
  EXPECT_EQ(Run(), 0);
  const std::string text = Output();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 7 + 1);
  EXPECT_NE(text.find("\"GGG\""), std::string::npos);
  EXPECT_TRUE(
      text.ends_with("\"GGG\",\"00000001:000000000002:5104\",\"1\"\r\n"
                     "\"ONE\",\"00000001:000000000002:5104\",\"1\"\r\n"))
      << text;
}

TEST_F(SrvlistTest, JudgesEachPassByTheClockReadingAtItsStart) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> readings;  // the first is SecsStart
    int passes;
  } cases[] = {
      {"one second a pass", {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12},
      {"slow passes", {0, 0, 5, 10, 11}, 4},
      {"clock set back", {100, 100, 95, 99, 105, 110, 111}, 6},
      {"a late first pass still runs", {0, 11}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ipx_ = FakeIpxDriver{};
    std::size_t next = 0;
    clock_.readings = 0;
    // Past the listed readings the clock jumps far ahead, so a run that reads once too often ends
    // at once and the reading count shows the surplus.
    clock_.next = [&] { return next < c.readings.size() ? c.readings[next++] : 1'000'000; };
    EXPECT_EQ(Run(), 0);
    // One reading for the start and one per pass: each pass is judged by its single reading.
    EXPECT_EQ(clock_.readings, 1 + c.passes);
    // Nothing arrives, so every pass relinquishes once for each of the ten slots.
    EXPECT_EQ(ipx_.relinquishes, 10 * c.passes);
  }
}

TEST_F(SrvlistTest, NoWaitRunsIntoTheNextSecondAndTheLastPassWaitsForNothing) {
  struct Case {
    const char* name;
    std::vector<std::int32_t> readings;  // the first is SecsStart
    std::vector<std::int32_t> limits;    // one a pass
  } cases[] = {
      {"one second a pass", {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11}},
      {"slow passes", {0, 0, 5, 10, 12}, {1, 6, 11, 12}},
      {"clock set back", {100, 100, 95, 111}, {101, 96, 111}},
      {"the clock wraps", {INT32_MAX, INT32_MAX, INT32_MIN + 10}, {INT32_MIN, INT32_MIN + 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ipx_ = FakeIpxDriver{};
    std::size_t next = 0;
    clock_.next = [&] { return next < c.readings.size() ? c.readings[next++] : 1'000'000; };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ipx_.relinquish_limits, c.limits);
  }
}

TEST_F(SrvlistTest, KeyboardAbortKeepsTheLinesWrittenAndReleasesTheSocket) {
  OneSecondPerPass();
  const std::vector<std::uint8_t> address = {0, 0, 0, 1, 0, 0, 0, 0, 0, 2};
  ipx_.on_relinquish = [&] {
    // The reply to slot 3 comes in the first pass and is written before the key stops the run.
    if (ipx_.relinquishes == 1) ipx_.DeliverToSlot(3, Reply({Entry("EARLY", address)}));
    // The 15th relinquish falls in the second pass; the run stops right there, as the count of 15
    // below shows.
    if (ipx_.relinquishes == 15) console_.key = true;
  };
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Output(), "\"CONTROL\"\r\n\"EARLY\",\"00000001:000000000002:5104\",\"1\"\r\n");
  EXPECT_EQ(ipx_.relinquishes, 15);
  // An abort still cancels all ten slots before the socket is closed.
  EXPECT_EQ(std::count_if(ipx_.calls.begin(), ipx_.calls.end(), [](auto& c) { return c.starts_with("cancel"); }), 10);
  EXPECT_EQ(ipx_.calls.end()[-2], "close " + std::to_string(ipx_.assigned_socket));
}

TEST_F(SrvlistTest, TestsTheKeyboardOnlyForSlotsStillListening) {
  // Every slot holds a reply when the only pass begins, so no slot is still
  // listening and the waiting key is never looked at.
  const std::vector<std::uint8_t> reply = Reply({Entry("X", {0, 0, 0, 1, 0, 0, 0, 0, 0, 2})});
  console_.key = true;
  clock_.next = [&] {
    // The first reading, the start one, delivers to all ten slots, so the listens are posted
    // before the run reads its start. The second reading of 100 is far past start+11, so the one
    // pass it begins is also the last.
    if (clock_.readings > 1) return 100;
    for (int slot = 0; slot < 10; ++slot) ipx_.DeliverToSlot(slot, reply);
    return 0;
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(console_.key_tests, 0);
  const std::string text = Output();
  // Eleven lines: the control line and one per slot.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
}

TEST_F(SrvlistTest, AFileThatTakesNoMoreEndsTheRunWithTheFileErrorMessage) {
  const std::vector<std::uint8_t> address = {0, 0, 0, 1, 0, 0, 0, 0, 0, 2};
  const std::string control = "\"CONTROL\"\r\n";
  const std::string first = "\"FIRST\",\"00000001:000000000002:5104\",\"1\"\r\n";
  struct Case {
    const char* name;
    std::size_t capacity;
    std::uint8_t init;
    std::string text;
    std::vector<std::string> last_calls;
  } cases[] = {
      // Nothing of the network is touched when not even the first line fits.
      {"first line", 5, 0, "", {}},
      {"initialization error line", control.size() + 3, 0xF0, control, {"init", "end"}},
      {"server line",
       control.size() + first.size() + 10,
       0,
       control + first,
       {"cancel 8", "cancel 9", "close " + std::to_string(ipx_.assigned_socket), "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ipx_ = FakeIpxDriver{};
    output_ = FakeOutput{};
    console_.shown.clear();
    OneSecondPerPass();
    output_.capacity = c.capacity;
    ipx_.init_result = c.init;
    ipx_.on_relinquish = [&] {
      if (ipx_.relinquishes == 1) {
        ipx_.DeliverToSlot(3, Reply({Entry("FIRST", address), Entry("SECOND", address), Entry("THIRD", address)}));
      }
    };
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(output_.text, c.text);
    // 28 is FakeOutput's default error number, and it is shown for each case alike.
    EXPECT_EQ(console_.shown, "(5,24)ERROR - FILE ERROR NUMBER 28 - Contact Tech Support !");
    ASSERT_GE(ipx_.calls.size(), c.last_calls.size());
    EXPECT_EQ(std::vector(ipx_.calls.end() - static_cast<long>(c.last_calls.size()), ipx_.calls.end()), c.last_calls);
    // When the control line itself does not fit, the run ends before any call to the driver.
    if (c.last_calls.empty()) {
      EXPECT_THAT(ipx_.calls, IsEmpty());
    }
  }
}

TEST_F(SrvlistTest, ASignalToEndStopsTheCollectionLikeAKey) {
  const std::vector<std::uint8_t> address = {0, 0, 0, 1, 0, 0, 0, 0, 0, 2};
  const std::vector<std::uint8_t> reply = Reply({Entry("BUSY", address)});
  struct Case {
    const char* name;
    bool slots_always_full;  // replies keep coming: no slot is ever found listening
  } cases[] = {{"a slot listening", false}, {"every slot full", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ipx_ = FakeIpxDriver{};
    output_ = FakeOutput{};
    console_.abort = false;
    int readings = 0;
    // readings counts this test's own clock calls from 0, so the abort begins at the fourth
    // reading.
    clock_.next = [&] {
      if (readings == 3) console_.abort = true;
      // With every slot refilled at each reading no slot is ever found listening, so the keyboard
      // test is never reached and the abort must be noticed some other way.
      if (c.slots_always_full) {
        for (int slot = 0; slot < 10; ++slot) ipx_.DeliverToSlot(slot, reply);
      }
      return 1000 + readings++;
    };
    EXPECT_EQ(Run(), 1);
    // At most four readings: the run goes no further than the pass that began at the reading where
    // the abort was set.
    EXPECT_LE(readings, 4) << "the collection ran on after the signal";
    const std::string text = Output();
    EXPECT_TRUE(text.starts_with("\"CONTROL\"\r\n"));
    if (c.slots_always_full) {
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 30);
    }
    EXPECT_EQ(ipx_.calls.end()[-2], "close " + std::to_string(ipx_.assigned_socket));
    // A signal ends the run like a key: every slot cancelled up to slot 9, then the socket closed.
    EXPECT_EQ(ipx_.calls.end()[-3], "cancel 9");
  }
}

}  // namespace
}  // namespace serverlist
