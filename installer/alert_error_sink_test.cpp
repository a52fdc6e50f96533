#include "installer/alert_error_sink.h"

#include <gtest/gtest.h>

#include "installer/headless_terminal.h"
#include "installer/screen_test_support.h"

namespace installer {
namespace {

StepError MissingNameField() {
  StepError e;
  e.generic_code = generic_code::kVariableDoesNotExist;
  e.retry_allowed = true;
  e.service_code = 1003;
  e.service_name = "BASE";
  e.operation = "BLPARM";
  e.built_ins = {"(b)BLSETUP", "__DBLOCATE"};
  return e;
}

TEST(AlertErrorSinkTest, AStepErrorBecomesTheAlertsErrorInfo) {
  StepError e;
  e.generic_code = generic_code::kOpenError;
  e.dos_error = 2;
  e.retry_allowed = e.default_allowed = true;
  e.service_code = 2012;
  e.service_name = "BASE";
  e.file_name = "BLARONS.EXE";
  ErrorInfo info = ToErrorInfo(e);
  EXPECT_EQ(ErrorMessage(info), "Error BASE/2012  Open error: BLARONS.EXE");
  EXPECT_EQ(info.dosError, 2);
  EXPECT_TRUE(info.retryAllowed);
  EXPECT_TRUE(info.defaultAllowed);
  e.generic_code = generic_code::kReadError;
  EXPECT_EQ(ErrorMessage(ToErrorInfo(e)), "Error BASE/2012  Read error: BLARONS.EXE");
}

TEST(AlertErrorSinkTest, RetryAndDefaultComeBackAndTheBuiltInLevelsLeaveTheTrace) {
  RecordingSpeaker speaker;
  HeadlessTerminal terminal(Typed("rd"));
  Ui ui(terminal, speaker);
  CallTrace trace;
  ErrorHandler errors(ui, trace);
  AlertErrorSink sink(errors, trace);
  TraceLevel blsetup(trace, "BLSETUP", 40);
  StepError e = MissingNameField();
  e.default_allowed = true;
  EXPECT_EQ(sink.Raise(e), Recovery::kRetry);
  EXPECT_EQ(sink.Raise(e), Recovery::kDefault);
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
