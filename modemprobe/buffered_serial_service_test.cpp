/*
 * Tests BufferedSerialService against fake ports and a fake clock. They cover the open with its
 * DSR wait, the open's failures (which must leave DTR and RTS low), sends held by CTS, reads that
 * report line errors and overflow once, and closing. Elapsed fake-clock time measures the line
 * waits, which advance the clock only through SleepFor.
 */
#include "modemprobe/buffered_serial_service.h"

#include <gtest/gtest.h>

#include "modemprobe/testing/fake_clock.h"
#include "modemprobe/testing/fake_serial_port.h"

namespace modemprobe {
namespace {

constexpr const char* kCom1 = "COM1:1200,N,8,1";

class BufferedSerialServiceTest : public ::testing::Test {
 protected:
  FakeLine& line() { return ports_.com[0]; }

  FakePorts ports_;
  FakeClock clock_;
  // Declared after ports_ and clock_ so its references bind to built members; it is destroyed
  // first, so its destructor closes the port while the fakes still exist.
  BufferedSerialService service_{ports_, clock_};
};

TEST_F(BufferedSerialServiceTest, OpensAPortWhoseDsrIsOnWithoutWaitingEvenWithCtsOff) {
  line().lines = ModemLines{/*cts=*/false, /*dsr=*/true, /*dcd=*/false};
  ASSERT_TRUE(service_.Open(kCom1).ok());
  // DSR on satisfies the open's wait at the first look, so no sleep happens; CTS matters only to
  // sends.
  EXPECT_EQ(clock_.ElapsedSeconds(), 0.0);
  EXPECT_EQ(line().settings.speed_bps, 1200);
  EXPECT_EQ(line().settings.parity, 'N');
  EXPECT_EQ(line().settings.data_bits, 8);
  EXPECT_EQ(line().settings.stop_bits, 1);
  EXPECT_EQ(line().discards, 1);
  EXPECT_EQ(line().dtr_rts, std::vector<bool>{true});
}

TEST_F(BufferedSerialServiceTest, GivesUpTheOpenAfterTenSecondsWithoutDsrWithDtrAndRtsLowered) {
  line().lines = ModemLines{true, /*dsr=*/false, false};
  const Status status = service_.Open(kCom1);
  EXPECT_EQ(status.code, ETIMEDOUT);
  // The wait polls every 10 ms and its last sleep is clipped to what remains of the 10 s, so time
  // stops at about 10 s, never a whole poll past it.
  EXPECT_GE(clock_.ElapsedSeconds(), 10.0);
  EXPECT_LT(clock_.ElapsedSeconds(), 10.011);
  EXPECT_EQ(line().dtr_rts, (std::vector<bool>{true, false}));
  EXPECT_FALSE(line().open);
  // The port is not open: a close does nothing and a send fails.
  EXPECT_TRUE(service_.Close().ok());
  EXPECT_FALSE(service_.Send("ATZ").ok());
}

TEST_F(BufferedSerialServiceTest, OpensAsSoonAsDsrComesOn) {
  // DSR comes on at 2.5 s of fake time, so the open ends at the first poll at or after it.
  line().script = [this] { return ModemLines{false, clock_.ElapsedSeconds() >= 2.5, false}; };
  ASSERT_TRUE(service_.Open(kCom1).ok());
  EXPECT_GE(clock_.ElapsedSeconds(), 2.5);
  EXPECT_LT(clock_.ElapsedSeconds(), 2.511);
  EXPECT_EQ(line().dtr_rts, std::vector<bool>{true});
}

TEST_F(BufferedSerialServiceTest, FailsAtOnceOnAPortWithoutAnAddressOrWithAMalformedText) {
  line().present = false;
  // Each text fails before any line wait and before DTR or RTS is touched.
  for (const char* text : {kCom1, "COM1:1200,N,8", "COM9:1200,N,8,1"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(service_.Open(text).ok());
    EXPECT_EQ(clock_.ElapsedSeconds(), 0.0);
  }
  EXPECT_TRUE(line().dtr_rts.empty());
}

TEST_F(BufferedSerialServiceTest, LowersDtrAndRtsWhenTheDeviceRefusesAStepOfTheOpen) {
  for (const char* step : {"Configure", "DiscardInput", "RaiseDtrRts"}) {
    SCOPED_TRACE(step);
    // The fake fails the named step with EIO; dtr_rts is cleared each round so only this open's
    // single lowering from give_up is seen.
    line().refuse = step;
    line().dtr_rts.clear();
    EXPECT_EQ(service_.Open(kCom1).code, EIO);
    EXPECT_EQ(line().dtr_rts, std::vector<bool>{false});
    EXPECT_FALSE(line().open);
    EXPECT_FALSE(service_.Send("ATZ").ok());
  }
}

TEST_F(BufferedSerialServiceTest, SendsTheTextAndOneCarriageReturn) {
  ASSERT_TRUE(service_.Open(kCom1).ok());
  ASSERT_TRUE(service_.Send("ATZ").ok());
  // Close waits for the transmit ring to empty, so everything sent has reached the line.
  ASSERT_TRUE(service_.Close().ok());
  EXPECT_EQ(line().Transmitted(), "ATZ\r");
}

TEST_F(BufferedSerialServiceTest, FailsASendBeforeTheFirstByteWhenCtsStaysOffForOneSecond) {
  line().lines = ModemLines{/*cts=*/false, /*dsr=*/true, false};
  ASSERT_TRUE(service_.Open(kCom1).ok());
  // The line wait before the first byte runs its full 1000 ms, so nothing is ever queued.
  const Status status = service_.Send("ATZ");
  EXPECT_EQ(status.code, ETIMEDOUT);
  EXPECT_GE(clock_.ElapsedSeconds(), 1.0);
  EXPECT_LT(clock_.ElapsedSeconds(), 1.011);
  EXPECT_TRUE(service_.Close().ok());
  EXPECT_EQ(line().Transmitted(), "");
}

TEST_F(BufferedSerialServiceTest, ClosingLowersDtrAndRtsAndClosingAgainDoesNothing) {
  ASSERT_TRUE(service_.Open(kCom1).ok());
  ASSERT_TRUE(service_.Close().ok());
  EXPECT_EQ(line().dtr_rts, (std::vector<bool>{true, false}));
  EXPECT_FALSE(line().open);
  EXPECT_TRUE(service_.Close().ok());
  // With no port left, the second Close touches nothing.
  EXPECT_EQ(line().dtr_rts.size(), 2u);
}

TEST_F(BufferedSerialServiceTest, ReadsReceivedBytesInArrivalOrderWaitingForThemToArrive) {
  ASSERT_TRUE(service_.Open(kCom1).ok());
  line().Feed("ATZ\r");
  line().Feed("\r\nOK\r\n");
  std::string bytes;
  ASSERT_TRUE(service_.Read(10, &bytes).ok());
  // Read blocks until both feeds, 4 and 6 bytes, have reached the ring.
  EXPECT_EQ(bytes, "ATZ\r\r\nOK\r\n");
  EXPECT_EQ(service_.WaitingCount(), 0u);
}

TEST_F(BufferedSerialServiceTest, AfterAReceiveErrorTheNextReadFailsOnceAndTheOneAfterSucceeds) {
  struct Case {
    const char* name;
    LineErrors errors;
  };
  for (const Case& c : {Case{"framing", {false, true, false}}, Case{"overrun", {true, false, false}},
                        Case{"break", {false, false, true}}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(service_.Open(kCom1).ok());
    line().Feed("OK", c.errors);
    // Makes sure the receiver thread has recorded both the bytes and the errors before Read looks.
    line().WaitUntilTaken();
    std::string bytes = "stale";
    // Errors are checked before bytes are taken, so this read returns EIO and clears the flags,
    // leaving "OK" in the ring.
    EXPECT_EQ(service_.Read(2, &bytes).code, EIO);
    EXPECT_EQ(bytes, "");
    EXPECT_TRUE(service_.Read(2, &bytes).ok());
    EXPECT_EQ(bytes, "OK");
    ASSERT_TRUE(service_.Close().ok());
  }
}

TEST_F(BufferedSerialServiceTest, KeepsTheFirst512BytesOnOverflowAndFailsTheNextRead) {
  ASSERT_TRUE(service_.Open(kCom1).ok());
  std::string sent;
  for (int i = 0; i < 600; ++i) sent.push_back(static_cast<char>('a' + i % 26));
  line().Feed(sent);
  line().WaitUntilTaken();
  // The ring holds 512 bytes; the other 88 are dropped and the overflow flag is set.
  EXPECT_EQ(service_.WaitingCount(), 512u);
  std::string bytes;
  EXPECT_EQ(service_.Read(1, &bytes).code, EIO);
  ASSERT_TRUE(service_.Read(512, &bytes).ok());
  EXPECT_EQ(bytes, sent.substr(0, 512));
}

TEST_F(BufferedSerialServiceTest, ReadingZeroBytesGivesTheEmptyStringAndNeverFails) {
  std::string bytes = "stale";
  // A zero count returns before the open port is checked.
  EXPECT_TRUE(service_.Read(0, &bytes).ok());  // not even on a closed port
  EXPECT_EQ(bytes, "");
  ASSERT_TRUE(service_.Open(kCom1).ok());
  line().Feed("x", LineErrors{false, true, false});
  line().WaitUntilTaken();
  // The zero-count return also comes before the error check, so the recorded error survives it.
  EXPECT_TRUE(service_.Read(0, &bytes).ok());
  // The error is still recorded for the next real read.
  EXPECT_FALSE(service_.Read(1, &bytes).ok());
}

}  // namespace
}  // namespace modemprobe
