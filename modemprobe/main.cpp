// QUORIX: finds the modem on COM1 to COM4 and plays its tune.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "blaron/version.h"
#include "hostio/speaker.h"
#include "modemprobe/probe.h"
#include "modemprobe/real_clock.h"
#include "modemprobe/serial_service.h"
#include "modemprobe/stdout_terminal.h"
#include "modemprobe/tty_ports.h"
#include "modemprobe/tune_player.h"

namespace {

// A standard descriptor that was closed would be taken by the next open (the
// WAV file, a serial device), and the screen's text would go there.
void FillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // The lowest free descriptor is this one, as those below it are open.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR);
  }
}

// Ctrl-C in the middle of a note must not leave the PC speaker sounding.
void StopAndDie(int signal_number) {
  hostio::SilenceSpeakerNow();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

int main(int argc, char** argv) {
  if (blaron::PrintVersionIfAsked(argc, argv, "quorix")) return 0;
  FillClosedStandardDescriptors();
  // A reader that went away must not end the run: the exit code is always 0.
  std::signal(SIGPIPE, SIG_IGN);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal_number, StopAndDie);

  const char* setting = std::getenv("DOS_SPEAKER");
  hostio::Status status;
  std::unique_ptr<hostio::Speaker> speaker = hostio::OpenSpeaker(setting ? setting : "auto", &status);
  if (!speaker) {
    std::fprintf(stderr, "quorix: %s; the tunes stay silent\n", status.message.c_str());
    speaker = hostio::OpenSpeaker("none", &status);
  }

  modemprobe::RealClock clock;
  modemprobe::TtyPorts ports = modemprobe::TtyPorts::FromEnvironment();
  modemprobe::SerialService serial(ports, clock);
  modemprobe::TunePlayer player(*speaker);
  modemprobe::StdoutTerminal terminal;
  return modemprobe::RunProbe(serial, player, clock, terminal);
}
