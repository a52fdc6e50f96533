/*
 * Shows an error alert and acts on the answer. DecideAlert either picks a silent recovery or sets
 * the options and text. LayoutAlert sizes and centres the box and breaks the text at ";" and at
 * blanks. errorAlert draws over a saved screen and reads keys until an answer. raiseError shows
 * the alert again on Esc and maps the chosen option to a Recovery. Quit restores the terminal,
 * writes the message and the call trace to standard error, and exits with status 1.
 */
#include "installer/alert.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "installer/files/dos_file_service.h"

namespace installer {
namespace {

constexpr Attribute kBoxColour = 0x4F;            // W+/R
constexpr Attribute kHighlightColour = 0x1F;      // W+/B
constexpr Attribute kMonoBoxColour = 0x70;        // N/W
constexpr Attribute kMonoHighlightColour = 0x0F;  // W+/N

template <typename T>
int Length(const T& s) {
  return static_cast<int>(s.size());
}

// How much of a message the box holds: characters a line, and lines.
struct TextRoom {
  int width;
  int lines;
};

// The message lines as the box holds them: up to the next ";" when that
// fits, else the rest when it fits, else up to and including the last blank
// within the width.
std::vector<std::string> BreakLines(std::string_view text, TextRoom room) {
  const int limit = room.width;
  const int max_lines = room.lines;
  std::vector<std::string> lines;
  // Text beyond max_lines lines is dropped.
  while (!text.empty() && Length(lines) < max_lines) {
    const auto semi = text.find(';');
    // A ";" piece too wide for the box falls to the branches below, which may break inside it.
    if (semi != std::string_view::npos && Length(text.substr(0, semi)) <= limit) {
      lines.emplace_back(text.substr(0, semi));
      text.remove_prefix(semi + 1);
    } else if (Length(text) <= limit) {
      lines.emplace_back(text);
      text = {};
    } else {
      // Example: width 10 and "defghijklmno pq" has no blank in its first 10 characters, so
      // "defghijklm" is taken and "no pq" remains. A blank found is kept at the end of its line.
      auto blank = text.substr(0, limit).rfind(' ');
      // A text without a blank to break at is cut at the limit.
      const size_t take = blank == std::string_view::npos ? static_cast<size_t>(limit) : blank + 1;
      lines.emplace_back(text.substr(0, take));
      text.remove_prefix(take);
    }
  }
  return lines;
}

}  // namespace

// A file name, when given, is shown in place of the operation.
std::string ErrorMessage(const ErrorInfo& info) {
  std::string message =
      "Error " + info.serviceName + "/" + std::to_string(info.serviceCode) + "  " + std::string(info.description());
  if (!info.fileName.empty()) {
    message += ": " + info.fileName;
  } else if (!info.operation.empty()) {
    message += ": " + info.operation;
  }
  return message;
}

// The first letters Q, R and D differ, so errorAlert can pick an option by its letter.
std::string_view OptionText(AlertOption option) {
  switch (option) {
    case AlertOption::kQuit: return "Quit";
    case AlertOption::kRetry: return "Retry";
    case AlertOption::kDefault: return "Default";
  }
  return {};
}

AlertDecision DecideAlert(const ErrorInfo& info) {
  AlertDecision decision;
  // A file that another program holds is given up without a word where the
  // step may be given up.
  if (info.genericCode == GenericCode::kOpenError && info.dosError == dos_error::kSharingViolation &&
      info.defaultAllowed) {
    decision.silent = Recovery::kDefault;
    return decision;
  }
  // Quit is always option 1, and the others follow only when allowed, so the list holds one to
  // three entries.
  decision.options.push_back(AlertOption::kQuit);
  if (info.retryAllowed) decision.options.push_back(AlertOption::kRetry);
  if (info.defaultAllowed) decision.options.push_back(AlertOption::kDefault);
  decision.text = ErrorMessage(info);
  // The ";" makes the DOS error a line of its own in the box.
  if (info.dosError != 0) decision.text += ";(DOS Error " + std::to_string(info.dosError) + ")";
  return decision;
}

AlertLayout LayoutAlert(std::string_view text, const std::vector<std::string>& options) {
  const int max_width = Screen::kCols * 3 / 4;
  AlertLayout layout;
  int longest = 0;
  if (text.find(';') != std::string_view::npos) {
    int pieces = 1;
    size_t start = 0;
    while (true) {
      const auto semi = text.find(';', start);
      // On the last piece semi is npos, so semi - start wraps and substr takes the rest.
      longest = std::max(longest, Length(text.substr(start, semi - start)));
      if (semi == std::string_view::npos) break;
      start = semi + 1;
      ++pieces;
    }
    // Two frame rows, the options row and a spacer surround one row per piece.
    layout.height = 4 + pieces;
  } else {
    // Without ";" the height is guessed from the length, capped at six rows less than the screen.
    layout.height = std::min(Length(text) / (max_width - 4) + 5, Screen::kRows - 6);
    longest = Length(text) + 4;
  }
  int options_width = 0;
  for (const auto& option : options) options_width += Length(option) + 4;
  // Example: options Quit and Retry give options_width (4+4)+(5+4) = 17. The text "Disk full"
  // gives longest 13. So the width is max(21, 17) = 21, capped at max_width.
  layout.width = std::min(max_width, std::max(options_width + 4, longest + 4));
  layout.top = (Screen::kRows - layout.height) / 2;
  layout.left = (Screen::kCols - layout.width) / 2;

  layout.lines = BreakLines(text, {.width = layout.width - 3, .lines = layout.height - 3});
  // Each line is centred. With width 21, "Disk full" (9) starts at column (21-9+1)/2 = 6.
  for (const auto& line : layout.lines) layout.line_cols.push_back((layout.width - Length(line) + 1) / 2);
  // Continuing the example, (21-17+4)/2 = 4, so Quit is at column 4 and Retry at 4+8 = 12. Each
  // option is drawn with a blank on each side.
  int col = (layout.width - options_width + 4) / 2;
  for (const auto& option : options) {
    layout.option_cols.push_back(col);
    col += Length(option) + 4;
  }
  return layout;
}

ErrorHandler::ErrorHandler(Ui& ui, const CallTrace& trace) : ui_(ui), trace_(trace) {}

Recovery ErrorHandler::raiseError(const ErrorInfo& info) {
  const AlertDecision decision = DecideAlert(info);
  if (decision.silent) return *decision.silent;
  std::vector<std::string> texts;
  for (AlertOption option : decision.options) texts.emplace_back(OptionText(option));
  int choice = 0;
  while (choice == 0) choice = errorAlert(decision.text, texts);
  // Answers are 1-based positions in decision.options. Choosing Quit leaves the switch for Quit,
  // which exits.
  switch (decision.options[static_cast<std::size_t>(choice - 1)]) {
    case AlertOption::kRetry: return Recovery::kRetry;
    case AlertOption::kDefault: return Recovery::kDefault;
    case AlertOption::kQuit: break;
  }
  Quit(info);
}

int ErrorHandler::errorAlert(std::string_view text, const std::vector<std::string>& options) {
  assert(!options.empty() && options.size() <= 4);
  const AlertLayout layout = LayoutAlert(text, options);
  const bool colour = ui_.HasColour();
  const Attribute box = colour ? kBoxColour : kMonoBoxColour;
  const Attribute highlight = colour ? kHighlightColour : kMonoHighlightColour;

  // Both the screen and the cursor shape are saved first and restored before returning, so the
  // alert leaves no trace.
  const ScreenSnapshot saved = ui_.SaveScreen();
  Screen& screen = ui_.screen();
  const CursorShape cursor_before = screen.cursor_shape();
  const int bottom = layout.top + layout.height - 1;
  const int right = layout.left + layout.width - 1;
  screen.Fill({.top = layout.top, .left = layout.left, .bottom = bottom, .right = right}, box);
  screen.Frame(layout.top, layout.left, bottom, right, FrameStyle::kSingle, box);
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    screen.Put(layout.top + 1 + static_cast<int>(i), layout.left + layout.line_cols[i], layout.lines[i], box);
  }
  screen.SetCursorShape(CursorShape::kHidden);

  const int options_row = layout.top + layout.height - 2;
  const int count = static_cast<int>(options.size());
  int current = 0;
  int answer = -1;
  while (answer < 0) {
    for (int i = 0; i < count; ++i) {
      screen.Put(options_row, layout.left + layout.option_cols[i], " " + options[i] + " ",
                 i == current ? highlight : box);
    }
    const Key key = ui_.ReadKey();
    switch (key.code) {
      case KeyCode::kRight:
      // Moving right from the last option wraps to the first; adding count before the left step
      // keeps the modulo non-negative.
      case KeyCode::kTab: current = (current + 1) % count; break;
      case KeyCode::kLeft:
      case KeyCode::kShiftTab: current = (current + count - 1) % count; break;
      case KeyCode::kEnter: answer = current + 1; break;
      // Esc ends the loop with 0, which is not a valid option.
      case KeyCode::kEsc: answer = 0; break;
      case KeyCode::kChar:
        if (key.ch == ' ') {
          answer = current + 1;
          break;
        }
        // A letter picks the first option whose first character matches without regard to case.
        for (int i = 0; i < count; ++i) {
          if (!options[i].empty() && std::toupper(key.ch) == std::toupper(static_cast<unsigned char>(options[i][0]))) {
            answer = i + 1;
            break;
          }
        }
        break;
      default: break;
    }
  }
  screen.SetCursorShape(cursor_before);
  ui_.RestoreScreen(saved);
  return answer;
}

void ErrorHandler::Quit(const ErrorInfo& info) {
  // The terminal is restored first so that the message appears on the normal screen.
  ui_.RestoreTerminal();
  std::string out = "\r\n" + ErrorMessage(info);
  if (info.dosError != 0) out += " (DOS Error " + std::to_string(info.dosError) + ") ";
  // Each active level of the call trace adds a line with its name and line.
  for (const auto& level : trace_.ActiveLevels()) {
    out += "\r\nCalled from " + level.name + "(" + std::to_string(level.line) + ")  ";
  }
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
  // The shell's prompt starts on a line of its own (standard output is the
  // installer's terminal; the message on standard error stays as it is).
  std::fputs("\r\n", stdout);
  // Exit status 1 tells the caller the installer stopped on an error.
  std::exit(1);
}

}  // namespace installer
