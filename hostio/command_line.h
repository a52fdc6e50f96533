#pragma once
// The options every program answers the same way, as GNU tools do: `--help`
// (or `-h`) prints a usage text on standard output, `--version` the version
// line, and an option the program does not know is refused on standard error
// with a pointer to `--help`. QUORIX and BLSETUP take no arguments at all, so
// their whole command line is read here, before anything is opened; SRVLIST's
// first argument is its check word, and only `--help` shares that place.

#include <optional>
#include <string_view>

namespace hostio {

enum class CommandLineAsks { kRun, kHelp, kVersion, kUnrecognizedOption, kUnexpectedArgument };

struct CommandLineRequest {
  CommandLineAsks asks = CommandLineAsks::kRun;
  std::string_view argument;  // the option or argument refused
};

// A command line of a program that takes no arguments. The first option
// decides (`--` ends the options, `-` alone is no option); without one, an
// argument is unexpected. A mistyped `-help` is refused like any other.
CommandLineRequest ReadBareCommandLine(int argc, const char* const argv[]);

// `--help` or `-h` first on the command line.
bool AsksForHelp(int argc, const char* const argv[]);

// `--version` alone on the command line.
bool AsksForVersion(int argc, const char* const argv[]);

// Writes `text` whole on standard output; false, with "PROGRAM: write error"
// and the reason on standard error, when it could not be written.
bool WriteStandardOutput(const char* program, std::string_view text);

// "PROGRAM (BLARON helpers) VERSION" through WriteStandardOutput.
bool PrintVersion(const char* program);

// "Try 'PROGRAM --help' for more information." on standard error: the last
// line of every refused command line.
void PrintTryHelp(const char* program);

// "PROGRAM: unrecognized option 'OPTION'" and the Try line on standard error.
void ReportUnrecognizedOption(const char* program, std::string_view option);

// The whole answer to a command line for a program that takes no arguments:
// nullopt when the program is to run; otherwise its exit code, the usage or
// the version printed (0; 1 when they could not be written) or the refusal
// told (2).
std::optional<int> AnswerBareCommandLine(const char* program, std::string_view usage, int argc,
                                         const char* const argv[]);

}  // namespace hostio
