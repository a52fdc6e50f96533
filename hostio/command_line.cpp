/*
 * Reads the command line of a program that takes no arguments and answers it. ReadBareCommandLine
 * sorts the arguments into one CommandLineAsks value, and AnswerBareCommandLine turns that value
 * into printed text and an exit code. AsksForHelp and AsksForVersion look only at argv[1], for
 * programs whose first argument is their own. Help and version text goes through
 * WriteStandardOutput, which reports a failed write on standard error and returns false, so the
 * caller exits with 1.
 */
#include "hostio/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "blaron/version.h"

namespace hostio {
namespace {

bool IsHelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

}  // namespace

// The first option returns at once, while plain arguments are only remembered, so for "COM1
// --help" the later --help still decides. Anything shorter than two bytes, such as "-" or "",
// counts as a plain argument.
CommandLineRequest ReadBareCommandLine(int argc, const char* const argv[]) {
  std::optional<std::string_view> first_argument;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Nothing after "--" is read as an option. The argument after it is refused only when no plain
    // argument came before, so "a -- b" refuses "a".
    if (argument == "--") {
      if (i + 1 < argc && !first_argument) first_argument = argv[i + 1];
      break;
    }
    if (argument.size() < 2 || argument[0] != '-') {
      if (!first_argument) first_argument = argument;
      continue;
    }
    if (IsHelp(argument)) return {CommandLineAsks::kHelp, argument};
    if (argument == "--version") return {CommandLineAsks::kVersion, argument};
    return {CommandLineAsks::kUnrecognizedOption, argument};
  }
  // Reached only when no option came before the end or before "--".
  if (first_argument) return {CommandLineAsks::kUnexpectedArgument, *first_argument};
  return {};
}

// Only argv[1] counts: "--help x" still asks for help, but "SLST --help" does not.
bool AsksForHelp(int argc, const char* const argv[]) { return argc >= 2 && IsHelp(argv[1]); }

// argc must be exactly 2, so "--version x" is not a version request.
bool AsksForVersion(int argc, const char* const argv[]) { return argc == 2 && std::strcmp(argv[1], "--version") == 0; }

bool WriteStandardOutput(const char* program, std::string_view text) {
  // ferror as well: a write that failed inside fwrite leaves nothing for
  // fflush to report.
  errno = 0;
  // The result of fwrite is kept, not returned early, so that the flush below still runs after a
  // short write.
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // fflush comes first in the condition, so it runs even when fwrite already fell short.
  if (std::fflush(stdout) == 0 && written && !std::ferror(stdout)) return true;
  // errno is read here, before fprintf can change it.
  const int error = errno;
  if (error != 0) {
    std::fprintf(stderr, "%s: write error: %s\n", program, std::strerror(error));
  } else {
    std::fprintf(stderr, "%s: write error\n", program);
  }
  return false;
}

bool PrintVersion(const char* program) {
  return WriteStandardOutput(program, std::string(program) + " (BLARON helpers) " + blaron::kVersion + "\n");
}

void PrintTryHelp(const char* program) { std::fprintf(stderr, "Try '%s --help' for more information.\n", program); }

void ReportUnrecognizedOption(const char* program, std::string_view option) {
  std::fprintf(stderr, "%s: unrecognized option '%.*s'\n", program, static_cast<int>(option.size()), option.data());
  PrintTryHelp(program);
}

std::optional<int> AnswerBareCommandLine(const char* program, std::string_view usage, int argc,
                                         const char* const argv[]) {
  const CommandLineRequest request = ReadBareCommandLine(argc, argv);
  switch (request.asks) {
    case CommandLineAsks::kRun: return std::nullopt;
    // 0 when the usage was written whole; 1 when it was not.
    case CommandLineAsks::kHelp: return WriteStandardOutput(program, usage) ? 0 : 1;
    case CommandLineAsks::kVersion: return PrintVersion(program) ? 0 : 1;
    case CommandLineAsks::kUnrecognizedOption: ReportUnrecognizedOption(program, request.argument); return 2;
    case CommandLineAsks::kUnexpectedArgument:
      std::fprintf(stderr, "%s: unexpected argument '%.*s'\n", program, static_cast<int>(request.argument.size()),
                   request.argument.data());
      PrintTryHelp(program);
      return 2;
  }
  // Reached only by a value outside the five cases above, which is refused like a bad option.
  return 2;
}

}  // namespace hostio
