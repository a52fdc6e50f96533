/*
 * Checks the command-line readers against tables. Each case builds an argv from "prog" followed by
 * its arguments, names its arguments in a SCOPED_TRACE so a failure shows which case broke, and
 * compares the result with the expected kind and the expected refused argument.
 */
#include "hostio/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hostio {
namespace {

TEST(ReadBareCommandLineTest, FirstOptionDecidesAndAnyOtherArgumentIsRefused) {
  using enum CommandLineAsks;
  struct Case {
    std::vector<const char*> arguments;
    CommandLineAsks asks;
    std::string_view argument;
  } cases[] = {
      {{}, kRun, ""},
      {{"--help"}, kHelp, "--help"},
      {{"-h"}, kHelp, "-h"},
      {{"--version"}, kVersion, "--version"},
      {{"--foo"}, kUnrecognizedOption, "--foo"},
      {{"-x"}, kUnrecognizedOption, "-x"},
      {{"-help"}, kUnrecognizedOption, "-help"},  // no single-dash long options
      {{"--hel"}, kUnrecognizedOption, "--hel"},  // nor abbreviations
      {{"--help=x"}, kUnrecognizedOption, "--help=x"},
      {{"-hV"}, kUnrecognizedOption, "-hV"},
      {{"--foo", "--help"}, kUnrecognizedOption, "--foo"},
      {{"--help", "--foo"}, kHelp, "--help"},
      {{"COM1", "--help"}, kHelp, "--help"},  // options anywhere, as getopt permutes them
      {{"/dev/ttyUSB0"}, kUnexpectedArgument, "/dev/ttyUSB0"},
      {{"/?"}, kUnexpectedArgument, "/?"},
      {{"-"}, kUnexpectedArgument, "-"},
      {{""}, kUnexpectedArgument, ""},
      {{"--"}, kRun, ""},
      {{"--", "--help"}, kUnexpectedArgument, "--help"},  // after "--" nothing is an option
      {{"a", "--", "b"}, kUnexpectedArgument, "a"},
  };
  for (const Case& c : cases) {
    // argv[0] is never examined: the readers start at index 1.
    std::vector<const char*> argv = {"prog"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string trace;
    for (const char* argument : c.arguments) trace += std::string("'") + argument + "' ";
    SCOPED_TRACE(trace);
    // The vector carries no terminating null; the reader relies on argc alone.
    const CommandLineRequest request = ReadBareCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(request.asks, c.asks);
    // For kRun cases the expected argument is empty, which matches the default string_view in
    // CommandLineRequest.
    EXPECT_EQ(request.argument, c.argument);
  }
}

// A first argument that is no help option hides a later --help, and "-help" is not a help option.
TEST(AsksForHelpTest, OnlyTheFirstArgumentCounts) {
  struct Case {
    std::vector<const char*> argv;
    bool help;
  } cases[] = {
      {{"srvlist", "--help"}, true},          {{"srvlist", "-h"}, true},     {{"srvlist", "--help", "x"}, true},
      {{"srvlist", "SLST", "--help"}, false}, {{"srvlist", "-help"}, false}, {{"srvlist"}, false},
  };
  for (const Case& c : cases) {
    // The trace is argv[1], or "(none)" when only the program name is given.
    SCOPED_TRACE(c.argv.size() > 1 ? c.argv[1] : "(none)");
    EXPECT_EQ(AsksForHelp(static_cast<int>(c.argv.size()), c.argv.data()), c.help);
  }
}

}  // namespace
}  // namespace hostio
