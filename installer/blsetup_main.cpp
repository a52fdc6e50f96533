// BLSETUP: the installer of the BLARON package, on the user's terminal.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "hostio/command_line.h"
#include "hostio/host/speakers.h"
#include "hostio/speaker.h"
#include "installer/alert.h"
#include "installer/blsetup.h"
#include "installer/call_trace.h"
#include "installer/files/install_plan.h"
#include "installer/host/bell_speaker.h"
#include "installer/host/drive_map.h"
#include "installer/host/host_calendar.h"
#include "installer/host/host_file_service.h"
#include "installer/host/host_temp_files.h"
#include "installer/host/ncurses_terminal.h"
#include "installer/install_stages.h"
#include "installer/screen/ui.h"

namespace {

constexpr char kUsage[] =
    "Usage: blsetup\n"
    "The full-screen installer of the BLARON package: installs it from the current\n"
    "directory (the distribution) into C:\\BLARON and asks for its initial settings.\n"
    "It needs a terminal of at least 80x25 and takes no arguments.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Environment:\n"
    "  DOS_DRIVE_C    the directory that is drive C: (default\n"
    "                 ${XDG_DATA_HOME:-~/.local/share}/blaron/drive_c, made when missing)\n"
    "  DOS_SPEAKER    auto, pcspkr, alsa, alsa:DEVICE, wav:PATH or none (default auto;\n"
    "                 without a sound device the tones are the terminal's bell)\n"
    "\n"
    "Exit status: 0 for every end of the installer's own (done, aborted, a file or\n"
    "record missing); 1 after Quit in the unexpected-error alert, or when this text\n"
    "or the version cannot be written; 2 for a terminal it cannot use, a DOS_SPEAKER\n"
    "that does not work, or an option or argument it does not take.\n"
    "\n"
    "The manual page: man blsetup (man/blsetup.1 in the source tree).\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace installer;
  // Before drive C: is looked up, which makes the default one.
  if (std::optional<int> exit_code = hostio::AnswerBareCommandLine("blsetup", kUsage, argc, argv)) return *exit_code;
  // Quit ends with exit code 1 even when standard error is a closed pipe.
  std::signal(SIGPIPE, SIG_IGN);

  // Bad set-up is reported before the terminal is touched.
  const char* setting_env = std::getenv("DOS_SPEAKER");
  const std::string setting = setting_env ? setting_env : "";
  // Without a device "auto" gives nothing: the tones become the terminal's
  // bell rather than silence.
  hostio::Result<std::unique_ptr<hostio::Speaker>> speaker_opened =
      hostio::OpenSpeaker(setting, hostio::NoSpeakerFound::kNothing);
  if (!speaker_opened.ok()) {
    std::fprintf(stderr, "blsetup: %s\n", speaker_opened.status().message.c_str());
    return 2;
  }
  std::unique_ptr<hostio::Speaker> speaker = std::move(speaker_opened).value();

  // The distribution is the current directory; C: is DOS_DRIVE_C or the
  // default under the user's data directory.
  std::string current_dir(4096, '\0');
  if (::getcwd(current_dir.data(), current_dir.size()) == nullptr) {
    std::fprintf(stderr, "blsetup: current directory: %s\n", std::strerror(errno));
    return 2;
  }
  current_dir.resize(std::strlen(current_dir.c_str()));
  DriveMap drives(current_dir, LocateDriveC(std::getenv));
  // Leftovers of a run that was killed while it wrote; live runs hold theirs.
  for (const char* dir : {"C:\\", kInstallDir}) {
    if (ResolvedPath r = drives.Resolve(dir); r.dos_error == 0) RemoveStaleTempFiles(r.host_path);
  }
  HostFileService files(drives);
  HostCalendar calendar;
  // A write past a file size limit is a full disk to the installer, not the end of it.
  std::signal(SIGXFSZ, SIG_IGN);

  hostio::Result<std::unique_ptr<NcursesTerminal>> terminal_opened = NcursesTerminal::Open();
  if (!terminal_opened.ok()) {
    std::fprintf(stderr, "blsetup: %s\n", terminal_opened.status().message.c_str());
    return 2;
  }
  std::unique_ptr<NcursesTerminal> terminal = std::move(*terminal_opened);
  SetEndSignalCleanup(RemoveAllTempFiles);
  if (!speaker) speaker = std::make_unique<BellSpeaker>(*terminal);

  Ui ui(*terminal, *speaker);
  CallTrace trace;
  ErrorHandler errors(ui, trace);  // in force from before BLSETUP's first statement
  InstallStages stages(files, calendar);
  const int exit_code = RunBlsetup(ui, errors, trace, stages);
  // The shell's prompt starts on a line of its own, below what stays on the screen.
  if (ui.screen().cursor_col() != 0) std::fputs("\r\n", stdout);
  return exit_code;
}
