#pragma once
// The active levels of the installer and the line each one is executing, for
// the "Called from" lines of the unexpected-error alert's quit sequence.
//
// A level is entered with a TraceLevel object on the stack and left when that
// object goes; the level's code marks its statements with SetLine() and
// the procedure's own statement numbers (statement_numbers.h):
//
//   TraceLevel level(trace, "MODAEFILE", statement::kStartupScreen);
//   level.SetLine(statement::kBackupCopy);
//   CopyFile(...);                // an error in here lists MODAEFILE(3)
//
// Built-in operations (the file copy, the table open, the table search and
// its steps) enter a level of their own with line 0:
//   TraceLevel op(trace, "COPYFILE", 0);
// A search condition being evaluated is the level ConditionLevelName("BLSETUP"),
// i.e. "(b)BLSETUP".
//
// The caller's line comes from __builtin_LINE() in a default argument, which
// GCC and clang both evaluate at the call; std::source_location would do the
// same, but clang 14 cannot compile the standard library's <source_location>.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

class CallTrace {
 public:
  struct Level {
    std::string name;
    int line = 0;
  };

  // Innermost level first, as the quit sequence lists them.
  std::vector<Level> ActiveLevels() const { return {levels_.rbegin(), levels_.rend()}; }

 private:
  friend class TraceLevel;
  std::vector<Level> levels_;
};

class TraceLevel {
 public:
  // Enters the level `name`, by default at the line of the statement that
  // enters it; built-in operations give line 0.
  TraceLevel(CallTrace& trace, std::string name, int line = __builtin_LINE());
  ~TraceLevel();
  TraceLevel(const TraceLevel&) = delete;
  TraceLevel& operator=(const TraceLevel&) = delete;

  // Marks the statement being executed: the caller's source line.
  void Line(int line = __builtin_LINE()) { SetLine(line); }
  void SetLine(int line);

 private:
  CallTrace& trace_;
  size_t depth_;
};

// The level name of a search condition evaluated inside `procedure`.
std::string ConditionLevelName(std::string_view procedure);

}  // namespace installer
