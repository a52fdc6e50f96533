// QUORIX: finds the modem on COM1 to COM4 and plays its tune.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "hostio/command_line.h"
#include "hostio/host/end_signals.h"
#include "hostio/host/speakers.h"
#include "hostio/speaker.h"
#include "modemprobe/buffered_serial_service.h"
#include "modemprobe/host/port_hold.h"
#include "modemprobe/host/real_clock.h"
#include "modemprobe/host/stdout_console.h"
#include "modemprobe/host/tty_ports.h"
#include "modemprobe/probe.h"
#include "modemprobe/tune_player.h"

namespace {

constexpr char kUsage[] =
    "Usage: quorix\n"
    "Finds a modem on COM1 to COM4 and plays a tune: raises DTR and RTS on each port,\n"
    "sends ATZ and reports the port whose answer holds OK. It takes no arguments.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Environment:\n"
    "  DOS_COM1 .. DOS_COM4  the tty device of each COM port (default /dev/ttyS0 ..\n"
    "                        /dev/ttyS3); an empty value is a port the machine lacks\n"
    "  DOS_SPEAKER           auto, pcspkr, alsa, alsa:DEVICE, wav:PATH or none\n"
    "                        (default auto)\n"
    "\n"
    "Exit status: 0 for every run that reaches its end; 1 when this text or the\n"
    "version cannot be written; 2 for an option or argument it does not take.\n"
    "A signal ends the run by that signal, with the ports given back.\n"
    "\n"
    "The manual page: man quorix (man/quorix.1 in the source tree).\n";

// A standard descriptor that was closed would be taken by the next open (the
// WAV file, a serial device), and the screen's text would go there.
void FillClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // The lowest free descriptor is this one, as those below it are open.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR);
  }
}

// Ctrl-C, a kill or a hang-up in the middle of a note must not leave the PC
// speaker sounding, nor in the middle of a probe leave the port raw, at
// 1200 bit/s, locked and with DTR up. The run then ends by the signal.
void GiveBackAndEnd(int signal_number) {
  hostio::SilenceSpeakerNow();
  // The main line is giving the port back this moment and ends the run by
  // this signal when it is done.
  if (!modemprobe::GivePortBackNow(signal_number)) return;
  hostio::EndBySignal(signal_number);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: `quorix --help` must not probe the ports.
  if (std::optional<int> exit_code = hostio::AnswerBareCommandLine("quorix", kUsage, argc, argv)) return *exit_code;
  FillClosedStandardDescriptors();
  // A reader that went away must not end the run: the exit code is always 0.
  std::signal(SIGPIPE, SIG_IGN);
  // A signal ignored on entry (nohup, a background job of a script) stays
  // ignored. SA_RESTART: the handler returns only while the main line gives
  // the port back, whose system calls must go on.
  hostio::CatchUnlessIgnored({SIGINT, SIGTERM, SIGHUP, SIGQUIT}, GiveBackAndEnd, /*restart=*/true);

  const char* setting = std::getenv("DOS_SPEAKER");
  hostio::Result<std::unique_ptr<hostio::Speaker>> opened =
      hostio::OpenSpeaker(setting ? setting : "auto", hostio::NoSpeakerFound::kSilence);
  if (!opened.ok()) {
    std::fprintf(stderr, "quorix: %s; the tunes stay silent\n", opened.status().message.c_str());
    opened = hostio::OpenSpeaker("none", hostio::NoSpeakerFound::kSilence);
  }
  const std::unique_ptr<hostio::Speaker> speaker = std::move(opened).value();

  modemprobe::RealClock clock;
  modemprobe::TtyPorts ports = modemprobe::TtyPorts::FromEnvironment(
      [](const std::string& line) { std::fprintf(stderr, "quorix: %s\n", line.c_str()); });
  modemprobe::BufferedSerialService serial(ports, clock);
  modemprobe::TunePlayer player(*speaker);
  modemprobe::StdoutConsole console;
  return modemprobe::RunProbe(serial, player, clock, console);
}
