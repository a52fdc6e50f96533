/*
 * Tests AlertErrorSink with a headless terminal that reads scripted keys. A table error raised
 * through the sink comes back as Retry or Default, according to the letter typed. Afterwards the
 * built-in levels the sink pushed for the alert are gone from the trace. In a forked child, Quit
 * writes the message and one "Called from" line per level, innermost first, and exits with code 1.
 */
#include "installer/alert_error_sink.h"

#include <gtest/gtest.h>

#include "installer/testing/headless_terminal.h"
#include "installer/testing/screen_test_support.h"

namespace installer {
namespace {

// A missing configuration variable, raised while the search condition "(b)BLSETUP" and the
// built-in "__DBLOCATE" are active. built_ins lists the innermost first, because Raise pushes them
// in reverse so that "(b)BLSETUP" ends up on top.
ErrorInfo MissingNameField() {
  ErrorInfo e;
  e.genericCode = GenericCode::kVariableDoesNotExist;
  e.retryAllowed = true;
  e.serviceCode = 1003;
  e.serviceName = "BASE";
  e.operation = "BLPARM";
  e.built_ins = {"(b)BLSETUP", "__DBLOCATE"};
  return e;
}

TEST(AlertErrorSinkTest, RetryAndDefaultComeBackAndTheBuiltInLevelsLeaveTheTrace) {
  RecordingSpeaker speaker;
  HeadlessTerminal terminal(Typed("rd"));
  Ui ui(terminal, speaker);
  CallTrace trace;
  ErrorHandler errors(ui, trace);
  AlertErrorSink sink(errors, trace);
  TraceLevel blsetup(trace, "BLSETUP", 40);
  ErrorInfo e = MissingNameField();
  e.defaultAllowed = true;
  EXPECT_EQ(sink.Raise(e), Recovery::kRetry);
  EXPECT_EQ(sink.Raise(e), Recovery::kDefault);
  // Only the test's own BLSETUP level is left, so each Raise removed the levels it entered.
  ASSERT_EQ(trace.ActiveLevels().size(), 1u);
  EXPECT_EQ(trace.ActiveLevels()[0].name, "BLSETUP");
}

TEST(AlertErrorSinkDeathTest, QuitListsTheConditionTheSearchAndTheProcedure) {
  EXPECT_EXIT(
      {
        RecordingSpeaker speaker;
        HeadlessTerminal terminal(Typed("q"));
        Ui ui(terminal, speaker);
        CallTrace trace;
        ErrorHandler errors(ui, trace);
        AlertErrorSink sink(errors, trace);
        TraceLevel blsetup(trace, "BLSETUP", 40);
        sink.Raise(MissingNameField());
      },
      ::testing::ExitedWithCode(1),
      "Error BASE/1003  Variable does not exist: BLPARM\r\nCalled from \\(b\\)BLSETUP\\(40\\)  \r\n"
      "Called from __DBLOCATE\\(0\\)  \r\nCalled from BLSETUP\\(40\\)  ");
}

}  // namespace
}  // namespace installer
