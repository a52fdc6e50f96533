/*
 * Checks two decisions that need no file. The first is the copy variant chosen from an earlier
 * installation and the save answer. The second is the list of configuration records built from the
 * dialogue's answers, each written as KEY=value/error number and compared in order.
 */
#include "installer/files/install_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace installer {
namespace {

TEST(CopyVariantTest, FollowsTheEarlierInstallationAndTheSaveAnswer) {
  EXPECT_EQ(ChooseCopyVariant(0, "Y"), CopyVariant::kFresh);
  EXPECT_EQ(ChooseCopyVariant(0, "N"), CopyVariant::kFresh);
  EXPECT_EQ(ChooseCopyVariant(1, "Y"), CopyVariant::kKeepData);
  EXPECT_EQ(ChooseCopyVariant(1, "N"), CopyVariant::kReplacing);
}

TEST(ConfigWritesTest, FollowTheAnswersOfTheDefaultsDialogue) {
  struct Case {
    const char* name;
    const char *pagfunin, *portin, *prein, *podetectin, *ecnamein, *ecpagein;
    std::vector<std::string> expected;  // "KEY=value/number"
  };
  // Fields of 26 and 14 blanks stand for a name and pager left empty.
  const std::string no_name(26, ' ');
  const std::string no_pager(14, ' ');
  // ConfigWrites looks only at the first three characters of the name and the first six of the
  // pager. "   Jo" is blank in 0..2 and late_pager in 0..5, so neither is written, while " Pat
  // Smith" and "  5551234" have a non-blank in time and are written trimmed.
  const std::string name_after_three_blanks = "   Jo" + std::string(21, ' ');
  const std::string name = " Pat Smith" + std::string(16, ' ');
  const std::string pager = "  5551234     ";
  const std::string late_pager = "      5551234 ";
  const Case cases[] = {
      {"paging off", "N", "1", "9 ", "Y", name.c_str(), pager.c_str(), {"PDISABLE=Y/7"}},
      {"only the port", "Y", "1", "  ", "N", no_name.c_str(), no_pager.c_str(), {"PDISABLE=N/1", "COMMPORT=1/2"}},
      {"everything",
       "Y",
       "2",
       "9 ",
       "Y",
       name.c_str(),
       pager.c_str(),
       {"PDISABLE=N/1", "COMMPORT=2/2", "DPREFIX=9/3", "POCHECK=Y/3", "ECNAME=Pat Smith/4", "ECPAGER=5551234/5"}},
      {"prefix after a blank",
       "Y",
       "2",
       " 9",
       "N",
       no_name.c_str(),
       no_pager.c_str(),
       {"PDISABLE=N/1", "COMMPORT=2/2", "DPREFIX=9/3"}},
      {"name and pager start too late",
       "Y",
       "2",
       "  ",
       "N",
       name_after_three_blanks.c_str(),
       late_pager.c_str(),
       {"PDISABLE=N/1", "COMMPORT=2/2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerVariables answers;
    answers.PAGFUNIN = c.pagfunin;
    answers.PORTIN = c.portin;
    answers.PREIN = c.prein;
    answers.PODETECTIN = c.podetectin;
    answers.ECNAMEIN = c.ecnamein;
    answers.ECPAGEIN = c.ecpagein;
    std::vector<std::string> got;
    for (const ConfigWrite& w : ConfigWrites(answers)) {
      got.push_back(w.key + "=" + w.value + "/" + std::to_string(w.error_number));
    }
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace installer
