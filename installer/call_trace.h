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

#include <source_location>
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
  // Enters the level `name`, at the line of the statement that enters it.
  TraceLevel(CallTrace& trace, std::string name, std::source_location where = std::source_location::current());
  // Enters the level `name` at a given line (0 for built-in operations).
  TraceLevel(CallTrace& trace, std::string name, int line);
  ~TraceLevel();
  TraceLevel(const TraceLevel&) = delete;
  TraceLevel& operator=(const TraceLevel&) = delete;

  // Marks the statement being executed: the caller's source line.
  void Line(std::source_location where = std::source_location::current());
  void SetLine(int line);

 private:
  CallTrace& trace_;
  size_t depth_;
};

// The level name of a search condition evaluated inside `procedure`.
std::string ConditionLevelName(std::string_view procedure);

}  // namespace installer
