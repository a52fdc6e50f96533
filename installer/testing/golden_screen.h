#pragma once
// Shared by the installer's scenario tests: a whole 80x25 screen, its text
// and its attribute dump, against a golden file under testdata/. A stray
// character on a row no test looks at fails here. With BLARON_UPDATE_GOLDEN=1
// the files are written from what the screens show instead (read each one
// before committing it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "installer/screen/screen.h"

#ifndef BLARON_INSTALLER_TESTDATA
#error "BLARON_INSTALLER_TESTDATA must name installer/testdata"
#endif

namespace installer {

// The golden form of a screen: its text, a line "--", its attributes.
inline std::string GoldenText(const Screen& screen) { return screen.ToString() + "--\n" + screen.AttributesToString(); }

inline std::vector<std::string> GoldenLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Line by line: "-" the golden's, "+" the screen's, each with its number.
inline std::string GoldenDiff(const std::string& expected, const std::string& actual) {
  std::vector<std::string> want = GoldenLines(expected);
  std::vector<std::string> got = GoldenLines(actual);
  std::string diff;
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string* w = i < want.size() ? &want[i] : nullptr;
    const std::string* g = i < got.size() ? &got[i] : nullptr;
    if (w && g && *w == *g) continue;
    if (w) diff.append("-").append(std::to_string(i + 1)).append(": ").append(*w).append("\n");
    if (g) diff.append("+").append(std::to_string(i + 1)).append(": ").append(*g).append("\n");
  }
  return diff;
}

// Compares `screen` with testdata/NAME.screen.
inline ::testing::AssertionResult ScreenMatchesGolden(const Screen& screen, const std::string& name) {
  const std::string path = std::string(BLARON_INSTALLER_TESTDATA) + "/" + name + ".screen";
  const std::string actual = GoldenText(screen);
  const char* update = std::getenv("BLARON_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << actual;
    out.close();
    if (!out) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return ::testing::AssertionFailure() << "no golden screen " << path << " (BLARON_UPDATE_GOLDEN=1 writes it)";
  std::ostringstream expected;
  expected << in.rdbuf();
  if (expected.str() == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the screen differs from " << path << ":\n"
                                       << GoldenDiff(expected.str(), actual);
}

}  // namespace installer
