/*
 * Checks that a failing lookup is raised as the BASE/2012 open error naming the file, answered by
 * the step's own fallback on Default or by a new lookup on Retry.
 */
#include "installer/files/file_lookup.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "installer/testing/fake_dos_file_service.h"
#include "installer/testing/recording_error_sink.h"

namespace installer {
namespace {

TEST(FileExistsForStepTest, ALookupThatFailsIsTheStepsOpenErrorNeverAnAbsentFile) {
  FakeDosFileService files;
  files.AddDirectory("C:\\BLARON");
  files.AddFile("C:\\BLARON\\BLARON.CFG", "old");
  files.lookup_errors["C:\\BLARON\\BLARON.CFG"] = dos_error::kGeneralFailure;
  struct Case {
    const char* name;
    std::deque<Recovery> answers;
    bool when_given_up;
    bool expected;
  };
  const Case cases[] = {
      {"default gives the step's own answer", {Recovery::kDefault}, true, true},
      {"default gives the step's own answer", {Recovery::kDefault}, false, false},
      {"retry looks again", {Recovery::kRetry, Recovery::kRetry}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case saves the fake's lookup errors and restores them at the end, because the retry
    // case's hook clears them.
    auto lookup = files.lookup_errors;
    RecordingErrorSink sink;
    sink.answers = c.answers;
    // The second retry finds the directory readable again.
    sink.on_raise = [&](const ErrorInfo&) {
      // Clearing at the second raise lets the third lookup succeed and find the existing file, so
      // the retry case answers true even though when_given_up is false.
      if (sink.errors.size() == 2) files.lookup_errors.clear();
    };
    EXPECT_EQ(FileExistsForStep(files, sink, "C:\\BLARON\\BLARON.CFG", c.when_given_up), c.expected);
    ASSERT_FALSE(sink.errors.empty());
    const ErrorInfo& e = sink.errors[0];
    EXPECT_EQ(e.genericCode, GenericCode::kOpenError);
    EXPECT_EQ(e.dosError, dos_error::kGeneralFailure);
    EXPECT_TRUE(e.retryAllowed);
    EXPECT_TRUE(e.defaultAllowed);
    EXPECT_EQ(e.serviceName + "/" + std::to_string(e.serviceCode), "BASE/2012");
    EXPECT_EQ(e.fileName, "C:\\BLARON\\BLARON.CFG");
    files.lookup_errors = lookup;
  }
}

}  // namespace
}  // namespace installer
