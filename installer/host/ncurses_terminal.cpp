// The one file that talks to curses, termios and signal handlers: the real
// Terminal backend of BLSETUP.
#include "installer/host/ncurses_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "hostio/host/end_signals.h"
#include "hostio/host/speakers.h"
#include "installer/screen/cp437.h"

namespace installer {
namespace {

// What BLSETUP's own handlers reach (hostio keeps the terminal's settings).
// A handler may only make async-signal-safe calls, so the bytes that leave
// the alternate screen are prepared beforehand.
struct SignalState {
  void (*volatile cleanup)() = nullptr;  // SetEndSignalCleanup's: the hidden temporary files
  char leave_screen[128] = {};
  volatile std::sig_atomic_t leave_screen_length = 0;  // 0 once the terminal is given back
  int resize_pipe[2] = {-1, -1};                       // SIGWINCH's note to ReadKey's poll
};
SignalState g_signals;

// The signals that end a run; a fault's among them, so that even then the
// terminal is given back.
constexpr std::initializer_list<int> kEndSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

[[noreturn]] void EndRun(int sig) {
  if (auto cleanup = g_signals.cleanup) cleanup();
  hostio::SilenceSpeakerNow();  // a PC speaker keeps a tone after the process is gone
  if (const std::sig_atomic_t length = g_signals.leave_screen_length; length > 0) {
    ssize_t ignored = write(STDOUT_FILENO, g_signals.leave_screen, static_cast<size_t>(length));
    (void)ignored;
  }
  hostio::EndBySignal(sig);
}

void OnEndSignal(int sig) { EndRun(sig); }

// The terminal is gone: end as a hang-up does, even where SIGHUP is blocked
// or ignored, rather than poll a dead descriptor forever.
[[noreturn]] void HangUp() { EndRun(SIGHUP); }

void OnResizeSignal(int) {
  const int saved_errno = errno;
  const char byte = 'W';
  ssize_t ignored = write(g_signals.resize_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

void AppendCap(std::string* out, const char* cap) {
  if (cap != nullptr && cap != reinterpret_cast<const char*>(-1)) *out += cap;
}

// curses' colour numbers for the PC's base colours (N B G BG R RB GR W).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

std::optional<std::string> TermString(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return std::nullopt;
  return std::string(value);
}

// The terminal's own strings for keys, to decode what it sends even where
// it differs from the usual sequences. Ctrl-Home, Ctrl-Left and Ctrl-Right
// have no fixed capabilities: their names are the extended ones.
std::vector<KeySequence> TerminalKeySequences() {
  static constexpr struct {
    const char* cap;
    KeyCode code;
  } kCaps[] = {{"kcuu1", KeyCode::kUp},       {"kcud1", KeyCode::kDown},     {"kcub1", KeyCode::kLeft},
               {"kcuf1", KeyCode::kRight},    {"khome", KeyCode::kHome},     {"kend", KeyCode::kEnd},
               {"kpp", KeyCode::kPgUp},       {"knp", KeyCode::kPgDn},       {"kich1", KeyCode::kIns},
               {"kdch1", KeyCode::kDel},      {"kcbt", KeyCode::kShiftTab},  {"kHOM5", KeyCode::kCtrlHome},
               {"kLFT5", KeyCode::kCtrlLeft}, {"kRIT5", KeyCode::kCtrlRight}};
  std::vector<KeySequence> sequences;
  for (const auto& cap : kCaps) {
    const auto value = TermString(cap.cap);
    if (value && value->size() > 1 && (*value)[0] == '\x1b') sequences.push_back({*value, cap.code});
  }
  return sequences;
}

chtype AcsFor(std::uint8_t byte) {
  switch (byte) {
    case 0xDA:
    case 0xC9: return ACS_ULCORNER;
    case 0xBF:
    case 0xBB: return ACS_URCORNER;
    case 0xC0:
    case 0xC8: return ACS_LLCORNER;
    case 0xD9:
    case 0xBC: return ACS_LRCORNER;
    case 0xC4:
    case 0xCD: return ACS_HLINE;
    case 0xB3:
    case 0xBA: return ACS_VLINE;
    default: return '?';
  }
}

}  // namespace

hostio::Result<std::unique_ptr<NcursesTerminal>> NcursesTerminal::Open() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return hostio::Status::Error(ENOTTY, "needs a terminal on standard input and output");
  }
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    return hostio::Status::FromErrno("cannot get the terminal's size", errno);
  }
  if (size.ws_col < Screen::kCols || size.ws_row < Screen::kRows) {
    return hostio::Status::Error(ERANGE, "needs a terminal of at least 80x25 characters; this one has " +
                                             std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row));
  }
  std::unique_ptr<NcursesTerminal> terminal(new NcursesTerminal());
  if (hostio::Status started = terminal->Start(); !started.ok()) return started;
  return terminal;
}

hostio::Status NcursesTerminal::Start() {
  std::setlocale(LC_ALL, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (const char* delay = std::getenv("ESCDELAY")) escape_delay_ms_ = std::max(1, std::atoi(delay));

  // The terminal as found: what every way out gives back, and its erase key.
  struct termios found {};
  const bool is_terminal = tcgetattr(STDIN_FILENO, &found) == 0;
  hostio::SaveTerminal(STDIN_FILENO);
  if (pipe2(g_signals.resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return hostio::Status::FromErrno("cannot make a pipe", errno);
  }
  if (hostio::Status started = StartCurses(); !started.ok()) return started;
  SetKeyboardMode();
  SetUpColours();
  decoder_ = std::make_unique<KeyDecoder>(TerminalKeySequences(), is_terminal ? found.c_cc[VERASE] : 0x7F);
  PrepareLeaveScreen();
  hostio::CatchUnlessIgnored(kEndSignals, OnEndSignal);
  hostio::CatchUnlessIgnored({SIGWINCH}, OnResizeSignal, /*restart=*/true);
  clearok(curscr, TRUE);
  return hostio::Status::Ok();
}

hostio::Status NcursesTerminal::StartCurses() {
  // The size was checked on the terminal itself; LINES and COLUMNS in the
  // environment must not shrink the screen behind that check. (use_env(FALSE)
  // would also ignore the window's size.)
  unsetenv("LINES");
  unsetenv("COLUMNS");
  const std::string type = std::getenv("TERM") ? std::getenv("TERM") : "";
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    return hostio::Status::Error(EINVAL, "cannot use the terminal type '" + type + "'");
  }
  active_ = true;
  if (cursor_address == nullptr || clear_screen == nullptr) {
    Restore();
    return hostio::Status::Error(EINVAL, "the terminal type '" + type + "' cannot place the cursor");
  }
  return hostio::Status::Ok();
}

void NcursesTerminal::SetKeyboardMode() {
  cbreak();  // Ctrl-C still interrupts, as Ctrl-Break does on the PC
  noecho();
  nonl();
  // Ctrl-S and Ctrl-Q are keys, as on the PC: with the terminal's flow
  // control on, Ctrl-S would freeze the screen while keys still act unseen.
  // Curses keeps this as its program mode; endwin and the signal handler
  // give back the terminal's own.
  struct termios mode {};
  if (tcgetattr(STDIN_FILENO, &mode) == 0) {
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0) def_prog_mode();
  }
  keypad(stdscr, FALSE);  // the installer decodes keys itself
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
}

void NcursesTerminal::SetUpColours() {
  colour_ = has_colors();
  if (!colour_) return;
  start_color();
  sixteen_colours_ = COLORS >= 16 && COLOR_PAIRS > 128;
  if (sixteen_colours_) {
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        init_pair(static_cast<short>(1 + fg * 8 + bg), static_cast<short>(kCursesColour[fg & 7] + (fg & 8)),
                  kCursesColour[bg]);
      }
    }
    return;
  }
  // 64 pairs, pair 0 fixed: grey on black takes pair 0.
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int fg = 0; fg < 8; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      const int pair = (fg ^ 7) * 8 + bg;
      if (pair != 0 && pair < COLOR_PAIRS) init_pair(static_cast<short>(pair), kCursesColour[fg], kCursesColour[bg]);
    }
  }
}

// What a signal writes to leave curses' alternate screen with the
// terminal's attributes and cursor as they were.
void NcursesTerminal::PrepareLeaveScreen() {
  std::string bytes;
  AppendCap(&bytes, exit_ca_mode);
  AppendCap(&bytes, exit_attribute_mode);
  AppendCap(&bytes, orig_pair);
  AppendCap(&bytes, cursor_normal);
  bytes += "\r\n";
  const size_t length = std::min(bytes.size(), sizeof g_signals.leave_screen);
  std::memcpy(g_signals.leave_screen, bytes.data(), length);
  g_signals.leave_screen_length = static_cast<std::sig_atomic_t>(length);
}

NcursesTerminal::~NcursesTerminal() { Restore(); }

namespace {

struct Look {
  attr_t attrs = A_NORMAL;
  short pair = 0;
};

Look LookOf(const Cell& cell, bool colour, bool sixteen_colours) {
  const int fg = cell.attr & 0x0F;
  const int bg = (cell.attr >> 4) & 0x07;
  Look look;
  if (cell.attr & kBlinkBit) look.attrs |= A_BLINK;
  if (colour) {
    if (sixteen_colours) {
      look.pair = static_cast<short>(1 + fg * 8 + bg);
    } else {
      look.pair = static_cast<short>(((fg & 7) ^ 7) * 8 + bg);
      if (fg & 8) look.attrs |= A_BOLD;
    }
  } else {
    // The monochrome adapter: a light background is reverse video.
    if (bg == 7) look.attrs |= A_REVERSE;
    if (fg & 8) look.attrs |= A_BOLD;
  }
  return look;
}

}  // namespace

void SetEndSignalCleanup(void (*cleanup)()) { g_signals.cleanup = cleanup; }

void NcursesTerminal::Draw() {
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kCols; ++c) {
      const Cell& cell = last_.at(r, c);
      const Look look = LookOf(cell, colour_, sixteen_colours_);
      if (utf8_) {
        wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
        cchar_t cc;
        setcchar(&cc, text, look.attrs, look.pair, nullptr);
        mvadd_wch(r, c, &cc);
      } else {
        const chtype ch = cell.ch >= 0x20 && cell.ch < 0x7F ? cell.ch : AcsFor(cell.ch);
        mvaddch(r, c, ch | look.attrs | COLOR_PAIR(look.pair));
      }
    }
  }
  move(last_.cursor_row(), std::min(last_.cursor_col(), Screen::kCols - 1));
  switch (last_.cursor_shape()) {
    case CursorShape::kHidden: curs_set(0); break;
    case CursorShape::kUnderline: curs_set(1); break;
    case CursorShape::kBlock: curs_set(2); break;
  }
  refresh();
}

// Draws the last screen once more on the terminal's normal screen, with the
// terminal's own strings, after curses has left its alternate screen.
void NcursesTerminal::Repaint() {
  putp(clear_screen);
  for (int r = 0; r < Screen::kRows; ++r) {
    putp(tiparm(cursor_address, r, 0));
    for (int c = 0; c < Screen::kCols; ++c) {
      const Cell& cell = last_.at(r, c);
      const Look look = LookOf(cell, colour_, sixteen_colours_);
      if (utf8_) {
        vid_attr(look.attrs, look.pair, nullptr);
        std::fputs(Utf8(Cp437ToUnicode(cell.ch)).c_str(), stdout);
      } else {
        // The same line drawing as while running: the terminal's alternate
        // character set where it has one.
        const chtype ch = cell.ch >= 0x20 && cell.ch < 0x7F ? cell.ch : AcsFor(cell.ch);
        vid_attr(look.attrs | (ch & A_ALTCHARSET), look.pair, nullptr);
        std::putchar(static_cast<int>(ch & A_CHARTEXT));
      }
    }
  }
  vid_attr(A_NORMAL, 0, nullptr);
}

void NcursesTerminal::Present(const Screen& screen) {
  if (!active_) return;
  last_ = screen;
  Draw();
}

void NcursesTerminal::Resize() {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) resizeterm(size.ws_row, size.ws_col);
  clearok(curscr, TRUE);
  Draw();
}

std::optional<Key> NcursesTerminal::ReadKey(std::optional<std::chrono::milliseconds> timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  while (queue_.empty()) {
    int wait_ms = -1;
    if (decoder_->pending()) {
      wait_ms = escape_delay_ms_;
    } else if (timeout) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      wait_ms = static_cast<int>(left);
    }
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_signals.resize_pipe[0], POLLIN, 0}};
    const int ready = poll(fds, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      HangUp();  // no way left to read the keyboard
    }
    if (ready == 0) {
      if (decoder_->pending()) decoder_->Flush(&queue_);
      continue;
    }
    if (fds[1].revents & POLLIN) {
      char drain[16];
      while (read(g_signals.resize_pipe[0], drain, sizeof drain) > 0) {
      }
      Resize();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[256];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        decoder_->Feed(std::string_view(buffer, static_cast<size_t>(n)), &queue_);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        HangUp();
      }
    }
  }
  const Key key = queue_.front();
  queue_.erase(queue_.begin());
  return key;
}

void NcursesTerminal::Beep() {
  if (active_) beep();
}

void NcursesTerminal::Restore() {
  if (!active_) return;
  active_ = false;
  endwin();
  Repaint();
  // The shell, or the quit sequence's text, goes on from the installer's cursor.
  if (cursor_address != nullptr) {
    putp(tiparm(cursor_address, last_.cursor_row(), std::min(last_.cursor_col(), Screen::kCols - 1)));
  }
  std::fflush(stdout);
  // Given back for good: a later signal still removes the temporary files
  // and ends the run as its default action would, but leaves the terminal
  // alone. The signals ignored at the start stay ignored.
  g_signals.leave_screen_length = 0;
  hostio::ForgetSavedTerminal();
  signal(SIGWINCH, SIG_DFL);
}

}  // namespace installer
