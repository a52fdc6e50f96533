/*
 * Tests the signal-ending helpers by running each case in a forked child and judging it by its
 * wait status. One case checks that a signal ignored before CatchUnlessIgnored stays ignored while
 * the other is given EndHandler. The other case has a child save a pseudo-terminal's settings,
 * switch it to raw mode and raise an end signal; the test expects it to die of that same signal
 * and leave the terminal's local flags as they were.
 */
#include "hostio/host/end_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace hostio {
namespace {

void EndHandler(int signal_number) { EndBySignal(signal_number); }

// Runs `child` in a process of its own and returns its wait status.
template <typename Child>
int StatusOfChild(Child child) {
  // The child ends by _exit either way, so it never falls back into the test runner or runs its
  // exit handlers, and a fatal signal only ends the child.
  const pid_t pid = fork();
  if (pid == 0) {
    child();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(EndSignalsTest, ASignalIgnoredOnEntryStaysIgnoredAndTheOthersAreCaught) {
  const int status = StatusOfChild([] {
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGTERM, SIG_DFL);
    CatchUnlessIgnored({SIGHUP, SIGTERM}, EndHandler);
    struct sigaction hup = {};
    struct sigaction term = {};
    sigaction(SIGHUP, nullptr, &hup);
    sigaction(SIGTERM, nullptr, &term);
    // Exit codes 1 to 3 tell the setup failures and a signal that did not kill apart in the
    // parent's assertion message.
    if (hup.sa_handler != SIG_IGN) _exit(1);
    if (term.sa_handler != EndHandler) _exit(2);
    raise(SIGHUP);  // ignored: the child goes on
    raise(SIGTERM);
    _exit(3);
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(EndSignalsTest, EndingBySignalGivesTheTerminalBackAndDiesOfThatSignal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before = {};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  // The starting state must be canonical, or switching ICANON off in the child and finding it back
  // would prove nothing.
  ASSERT_NE(before.c_lflag & ICANON, 0U);

  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    const int status = StatusOfChild([&] {
      if (!SaveTerminal(slave)) _exit(1);
      termios raw = before;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      if (tcsetattr(slave, TCSANOW, &raw) != 0) _exit(2);
      CatchUnlessIgnored({signal_number}, EndHandler);
      raise(signal_number);
      _exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    termios after = {};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    // The parent keeps both ends open across children, so the flags read here are what each dying
    // child left behind.
    EXPECT_EQ(after.c_lflag, before.c_lflag);
  }
  close(slave);
  close(master);
}

}  // namespace
}  // namespace hostio
