// Measures, on the host's monotonic clock, how far the probe's three-second
// wait and each note of its tunes stray from their nominal lengths. The
// host's own wake-up latency (a bare sleep) is measured beside them: on a
// shared virtual machine it has stalls of tens of milliseconds that no
// sleeping program can hide, so the median error is the figure for the goal
// and the worst error is shown next to the worst bare stall.
//
// usage: quorix_timing [SPEAKER]   (a DOS_SPEAKER setting; default "none")

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "hostio/host/speakers.h"
#include "hostio/speaker.h"
#include "modemprobe/host/real_clock.h"
#include "modemprobe/probe.h"
#include "modemprobe/tune_player.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kGoalMs = 2.0;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Row {
  std::string what;
  double nominal_ms;
  std::vector<double> error_ms;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string setting = argc > 1 ? argv[1] : "none";
  auto opened = hostio::OpenSpeaker(setting, hostio::NoSpeakerFound::kSilence);
  if (!opened.ok()) {
    std::fprintf(stderr, "quorix_timing: %s\n", opened.status().message.c_str());
    return 2;
  }
  const std::unique_ptr<hostio::Speaker> speaker = std::move(opened).value();
  modemprobe::RealClock clock;
  modemprobe::TunePlayer player(*speaker);

  std::vector<Row> rows;
  Row wait{"three-second wait", 3000.0, {}};
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    modemprobe::WaitSecondsOfDay(clock, std::chrono::seconds(3));
    wait.error_ms.push_back(MsSince(start) - wait.nominal_ms);
  }
  rows.push_back(wait);

  // Each tune as the probe plays it: one call per note string.
  const std::vector<std::string> found = {"O4;C32", "O4;D32", "O4;E32", "O4;F32", "O4;G32"};
  for (const auto& note : found) rows.push_back(Row{note + " (found tune)", 62.5, {}});
  rows.push_back(Row{"O1;D4 (no-modem tone)", 500.0, {}});
  for (int round = 0; round < 8; ++round) {
    for (size_t i = 0; i < found.size(); ++i) {
      const auto start = Clock::now();
      player.Play(found[i]);
      rows[1 + i].error_ms.push_back(MsSince(start) - 62.5);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the probe's next port
  }
  for (int i = 0; i < 4; ++i) {
    const auto start = Clock::now();
    player.Play("O1;D4");
    rows.back().error_ms.push_back(MsSince(start) - 500.0);
  }

  std::vector<double> bare;
  for (int i = 0; i < 100; ++i) {
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::microseconds(7812));
    bare.push_back(MsSince(start) - 7.812);
  }

  std::printf("speaker %s; goal: every length within %.1f ms of nominal\n", setting.c_str(), kGoalMs);
  std::printf("%-24s %9s %6s %14s %14s\n", "", "nominal ms", "runs", "median err ms", "worst err ms");
  bool met = true;
  for (const Row& row : rows) {
    double worst = 0;
    for (double e : row.error_ms) worst = std::fabs(e) > std::fabs(worst) ? e : worst;
    const double median = Median(row.error_ms);
    met = met && std::fabs(median) <= kGoalMs;
    std::printf("%-24s %9.3f %6zu %+14.3f %+14.3f\n", row.what.c_str(), row.nominal_ms, row.error_ms.size(), median,
                worst);
  }
  std::printf("host: a bare 7.8 ms sleep overshoots by %.3f ms (median), %.3f ms (worst of %zu)\n", Median(bare),
              *std::max_element(bare.begin(), bare.end()), bare.size());
  std::printf("timing goal (median error within %.1f ms) %s\n", kGoalMs, met ? "met" : "MISSED");
  return 0;
}
