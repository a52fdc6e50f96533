/*
 * Drives RunProbe through scripted fakes and checks the exact console text, the notes played and
 * the serial call log. ScriptedSerialService answers each port from an Attached entry and times
 * replies from the last Send on the fake clock. RecordingPlayer records every note and can fail
 * one by index, and TextConsole collects output and the cursor position. The tests cover layout,
 * the three-second wait, the case-sensitive reply test, one failing step per call, and time-of-day
 * arithmetic.
 */
#include "modemprobe/probe.h"

#include <gtest/gtest.h>

#include <array>

#include "modemprobe/testing/fake_clock.h"

namespace modemprobe {
namespace {

using hostio::Status;

// What is attached to one COM port, and how each of its service calls ends.
struct Attached {
  bool present = false;
  std::string reply;           // what the modem answers to "ATZ"
  // Measured from Send, so a reply due after the three-second wait reads as nothing.
  double reply_after_s = 0.5;  // how long after the command the answer is complete
  Status send = Status::Ok();
  Status read = Status::Ok();
  Status close = Status::Ok();
};

// The serial port service as a script: one Attached per port, and a log of
// the calls it received.
class ScriptedSerialService final : public SerialService {
 public:
  explicit ScriptedSerialService(FakeClock& clock) : clock_(clock) {}

  Status Open(std::string_view settings_text) override {
    log.push_back("open " + std::string(settings_text));
    // Takes the port number from the fourth character, so "COM2:..." gives 2. An absent port fails
    // without setting open_.
    const int n = settings_text[3] - '0';
    if (!com[static_cast<size_t>(n - 1)].present) return Status::Error(ENOENT, "absent");
    open_ = &com[static_cast<size_t>(n - 1)];
    return Status::Ok();
  }
  Status Send(std::string_view text) override {
    log.push_back("send " + std::string(text));
    sent_at_s_ = clock_.ElapsedSeconds();
    return open_->send;
  }
  // The whole reply is waiting once reply_after_s has elapsed since Send, and none of it before.
  size_t WaitingCount() override {
    return clock_.ElapsedSeconds() - sent_at_s_ >= open_->reply_after_s ? open_->reply.size() : 0;
  }
  Status Read(size_t count, std::string* bytes) override {
    log.push_back("read " + std::to_string(count) + " at " + std::to_string(clock_.ElapsedSeconds() - sent_at_s_));
    if (!open_->read.ok()) return open_->read;
    *bytes = open_->reply.substr(0, count);
    return Status::Ok();
  }
  Status Close() override {
    // A Close after a failed Open is neither logged nor failed, which keeps an absent port to one
    // log line.
    if (open_ == nullptr) return Status::Ok();
    log.push_back("close");
    const Status status = open_->close;
    open_ = nullptr;
    return status;
  }

  std::array<Attached, 4> com;
  std::vector<std::string> log;

 private:
  FakeClock& clock_;
  Attached* open_ = nullptr;
  double sent_at_s_ = 0;
};

class RecordingPlayer final : public Player {
 public:
  Status Play(std::string_view notes) override {
    played.emplace_back(notes);
    // fail_at is the zero-based index of the note that fails, and -1 fails none. The failing note
    // is still recorded.
    if (static_cast<int>(played.size()) - 1 == fail_at) return Status::Error(EIO, "speaker gone");
    return Status::Ok();
  }
  std::vector<std::string> played;
  int fail_at = -1;
};

class TextConsole final : public Console {
 public:
  void Write(std::string_view t) override { text += t; }
  // Records how much text came before ShowCursor.
  void ShowCursor() override { cursor_shown_at = text.size(); }
  std::string text;
  size_t cursor_shown_at = std::string::npos;
};

// Two blank lines, the title, the version line and one more blank line, as RunProbe writes them.
const std::string kBanner = std::string(" \n \n") + std::string(24, ' ') + "Quorix  -  The Modem Sniffer\n" +
                            std::string(kVersionLine) + "\n \n";
const std::string kProgress = "Sniffing out modems (this may take a minute).....";
const std::string kIndent(51, ' ');
const std::vector<std::string> kFoundTune = {"O4;C32", "O4;D32", "O4;E32", "O4;F32", "O4;G32"};
// Ten bytes, which the call log shows as "read 10".
const std::string kEcho = "ATZ\r\r\nOK\r\n";

class ProbeTest : public ::testing::Test {
 protected:
  int Run() { return RunProbe(serial_, player_, clock_, console_); }
  // The five-note tune repeated once per reported port.
  std::vector<std::string> Tune(int finds) {
    std::vector<std::string> all;
    for (int i = 0; i < finds; ++i) all.insert(all.end(), kFoundTune.begin(), kFoundTune.end());
    return all;
  }

  FakeClock clock_{TimeOfDay{10, 0, 0, 0}};
  ScriptedSerialService serial_{clock_};
  RecordingPlayer player_;
  TextConsole console_;
};

TEST_F(ProbeTest, ShowsNoModemsFoundOnItsOwnLineAndSoundsTwoLowTonesWhenNoPortAnswers) {
  // A lowercase answer does not count, so COM2 is present yet nothing is found.
  serial_.com[1] = Attached{.present = true, .reply = "ATZ\r\r\nok\r\n"};
  EXPECT_EQ(Run(), 0);
  // The indent does not fit after the progress line, so "No modems found." starts a new line.
  EXPECT_EQ(console_.text, kBanner + kProgress + "\n" + kIndent + "No modems found.\n \n \n");
  EXPECT_EQ(player_.played, (std::vector<std::string>{"O1;D4", "O1;D4"}));
}

TEST_F(ProbeTest, ReportsAModemOnComTwoOnlyWithItsTune) {
  serial_.com[1] = Attached{.present = true, .reply = kEcho};
  EXPECT_EQ(Run(), 0);
  // The blank after the progress line fits on it; COM2's find is not line-ended, so the final
  // blank ends it.
  EXPECT_EQ(console_.text, kBanner + kProgress + " \n" + kIndent + "Found one on COM 2 \n \n");
  EXPECT_EQ(player_.played, Tune(1));
  // Columns 52 to 69 of the line after the progress line.
  const size_t line = console_.text.find(kIndent);
  EXPECT_EQ(console_.text.substr(line + 51, 18), "Found one on COM 2");
}

TEST_F(ProbeTest, ReportsModemsOnComOneAndComFourEachOnItsOwnLine) {
  serial_.com[0] = Attached{.present = true, .reply = kEcho};
  serial_.com[3] = Attached{.present = true, .reply = "\r\nOK\r\n"};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(console_.text,
            kBanner + kProgress + " \n" + kIndent + "Found one on COM 1 \n" + kIndent + "Found one on COM 4\n \n \n");
  EXPECT_EQ(player_.played, Tune(2));
}

TEST_F(ProbeTest, ShowsTheCursorAfterTheBannerAndBeforeTheProgressLine) {
  Run();
  EXPECT_EQ(console_.cursor_shown_at, kBanner.size());
}

TEST_F(ProbeTest, SendsAtzWaitsThreeSecondsThenReadsWhatIsWaitingOnEachPortInTurn) {
  serial_.com[0] = Attached{.present = true, .reply = kEcho};
  serial_.com[2] = Attached{.present = true, .reply = "OK"};
  Run();
  // COM2 and COM4 are absent, so each logs only its open.
  const std::vector<std::string> expected = {
      "open COM1:1200,N,8,1", "send ATZ", "read 10 at 3.000000", "close", "open COM2:1200,N,8,1",
      "open COM3:1200,N,8,1", "send ATZ", "read 2 at 3.000000",  "close", "open COM4:1200,N,8,1"};
  EXPECT_EQ(serial_.log, expected);
}

TEST_F(ProbeTest, DoesNotReportAnAnswerThatArrivesAfterTheThreeSeconds) {
  serial_.com[0] = Attached{.present = true, .reply = kEcho, .reply_after_s = 3.5};
  Run();
  // The read still happens at three seconds, but nothing is waiting yet, so the reply is empty.
  EXPECT_EQ(console_.text, kBanner + kProgress + "\n" + kIndent + "No modems found.\n \n \n");
}

TEST_F(ProbeTest, ReplyTestIsACaseSensitiveSearchForOkAnywhere) {
  struct Case {
    const char* reply;
    bool found;
  };
  for (const Case& c : {Case{"ATZ\r\r\nOK\r\n", true}, Case{"OK", true}, Case{"xxOKxx", true}, Case{"ok", false},
                        Case{"Ok", false}, Case{"O K", false}, Case{"", false}}) {
    SCOPED_TRACE(c.reply);
    FakeClock clock;
    ScriptedSerialService serial(clock);
    RecordingPlayer player;
    TextConsole console;
    serial.com[2] = Attached{.present = true, .reply = c.reply};
    RunProbe(serial, player, clock, console);
    EXPECT_EQ(console.text.find("Found one on COM 3") != std::string::npos, c.found);
  }
}

// The error trap: one test per row of what a failing step leaves undone.

TEST_F(ProbeTest, AFailedOpenSkipsThePortWithoutOutput) {
  Run();  // no port present
  // Each of the four ports logs only a failed open, and no time passes because no wait starts.
  for (const std::string& call : serial_.log) EXPECT_EQ(call.rfind("open", 0), 0u) << call;
  EXPECT_EQ(serial_.log.size(), 4u);
  EXPECT_EQ(clock_.ElapsedSeconds(), 0.0);
}

TEST_F(ProbeTest, AFailedSendStillWaitsReadsAndTestsTheReply) {
  serial_.com[1] = Attached{.present = true, .reply = kEcho, .send = Status::Error(ETIMEDOUT, "CTS off")};
  Run();
  // The wait still runs after the failed send, and the reply is read and found.
  EXPECT_EQ(clock_.ElapsedSeconds(), 3.0);
  EXPECT_NE(console_.text.find("Found one on COM 2"), std::string::npos);
}

TEST_F(ProbeTest, AFailedReadLeavesTheReplyEmptyEvenAfterAnEarlierFind) {
  serial_.com[0] = Attached{.present = true, .reply = kEcho};
  serial_.com[1] = Attached{.present = true, .reply = kEcho, .read = Status::Error(EIO, "framing error")};
  Run();
  // The found flag from COM1 survives, so no "No modems found." follows while COM2's data is
  // dropped.
  EXPECT_EQ(console_.text, kBanner + kProgress + " \n" + kIndent + "Found one on COM 1 \n \n");
  EXPECT_EQ(player_.played, Tune(1));
}

TEST_F(ProbeTest, AFailedNoteIsSkippedAndTheNextNotePlays) {
  serial_.com[0] = Attached{.present = true, .reply = kEcho};
  player_.fail_at = 1;
  Run();
  // All five notes are attempted even though the second one fails.
  EXPECT_EQ(player_.played, Tune(1));
  EXPECT_EQ(console_.text, kBanner + kProgress + " \n" + kIndent + "Found one on COM 1 \n \n");
}

TEST_F(ProbeTest, AFailedCloseIsIgnoredAndTheNextPortFollows) {
  // COM1 answers nothing and fails to close; COM2 is probed as usual.
  serial_.com[0] = Attached{.present = true, .reply = "", .close = Status::Error(EIO, "drain failed")};
  serial_.com[1] = Attached{.present = true, .reply = kEcho};
  Run();
  EXPECT_NE(console_.text.find("Found one on COM 2"), std::string::npos);
}

TEST_F(ProbeTest, AFailedLowToneIsSkippedAndTheSecondStillSounds) {
  player_.fail_at = 0;
  EXPECT_EQ(Run(), 0);
  // Both low tones are attempted although the first fails.
  EXPECT_EQ(player_.played, (std::vector<std::string>{"O1;D4", "O1;D4"}));
  EXPECT_EQ(console_.text, kBanner + kProgress + "\n" + kIndent + "No modems found.\n \n \n");
}

TEST(WaitSecondsOfDayTest, EndsThreeSecondsAfterItBeganAlsoAcrossMidnight) {
  // Starts at mid-morning, across midnight, three seconds before midnight, and one nanosecond
  // before it; the fifth field is nanoseconds within the hundredth.
  for (const TimeOfDay& start :
       {TimeOfDay{10, 0, 0, 0}, TimeOfDay{23, 59, 58, 50}, TimeOfDay{23, 59, 59, 99, 5'000'000},
        TimeOfDay{23, 59, 57, 0}, TimeOfDay{23, 59, 59, 99, 9'999'999}}) {
    SCOPED_TRACE(testing::Message() << start.hours << ":" << start.minutes << ":" << start.seconds << "."
                                    << start.hundredths << " +" << start.nanoseconds << " ns");
    FakeClock clock(start);
    WaitSecondsOfDay(clock, std::chrono::seconds(3));
    // Each start must take exactly three seconds of monotonic time, a wrap across midnight
    // included.
    EXPECT_EQ(clock.Monotonic(), std::chrono::seconds(3));
  }
}

TEST(TimeOfDayTest, CountsHoursMinutesSecondsAndHundredths) {
  EXPECT_EQ(HundredthsSinceMidnight(TimeOfDay{0, 0, 0, 0}), 0);
  // (3600 + 120 + 3) * 100 + 45 = 372345.
  EXPECT_EQ(HundredthsSinceMidnight(TimeOfDay{1, 2, 3, 45}), 372'345);
  // Nanoseconds below a hundredth are dropped: 86399 * 100 + 99 = 8639999.
  EXPECT_EQ(HundredthsSinceMidnight(TimeOfDay{23, 59, 59, 99, 9'999'999}), 8'639'999);
  // 3723.45 s is 3,723,450,000,000 ns, plus the 6 ns field.
  EXPECT_EQ(SinceMidnight(TimeOfDay{1, 2, 3, 45, 6}), std::chrono::nanoseconds(3'723'450'000'006));
}

TEST(TimeOfDayTest, SplitsATimeIntoItsPartsAndDropsWholeDays) {
  using std::chrono::nanoseconds;
  struct Case {
    nanoseconds since_midnight;
    TimeOfDay expected;
  };
  // A day plus 10,000,001 ns wraps to one hundredth and one nanosecond past midnight, and -1 ns
  // wraps to one nanosecond before it.
  for (const Case& c :
       {Case{nanoseconds(3'723'450'000'006), {1, 2, 3, 45, 6}},
        Case{kDay - nanoseconds(1), {23, 59, 59, 99, 9'999'999}}, Case{kDay + nanoseconds(10'000'001), {0, 0, 0, 1, 1}},
        Case{nanoseconds(-1), {23, 59, 59, 99, 9'999'999}}}) {
    SCOPED_TRACE(c.since_midnight.count());
    const TimeOfDay got = TimeOfDayAt(c.since_midnight);
    // The parts are compared as arrays so a mismatch prints all five at once.
    EXPECT_EQ((std::array{got.hours, got.minutes, got.seconds, got.hundredths, int{got.nanoseconds}}),
              (std::array{c.expected.hours, c.expected.minutes, c.expected.seconds, c.expected.hundredths,
                          int{c.expected.nanoseconds}}));
  }
}

}  // namespace
}  // namespace modemprobe
