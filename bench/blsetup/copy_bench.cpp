// The time BLSETUP's copy takes for a large file against cp on the same file,
// both in one run, alternating, the median of each: the ratio is what counts.
//
// usage: blsetup_copy_bench DIR [MIB [ROUNDS]]
// DIR holds the scratch files (a tmpfs keeps the disk out of the figure).
// cp's copy is followed by the fsync of the file and of its directory that
// BLSETUP's copy makes before it counts a copy as done.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "installer/files/file_copy.h"
#include "installer/host/drive_map.h"
#include "installer/host/host_file_service.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

class FailingSink final : public installer::ErrorSink {
 public:
  installer::Recovery Raise(const installer::ErrorInfo& e) override {
    std::fprintf(stderr, "blsetup_copy_bench: copy failed: code %d, DOS error %d, %s\n",
                 static_cast<int>(e.genericCode), e.dosError, e.fileName.c_str());
    std::exit(1);
  }
};

void Fail(const std::string& what) {
  std::perror(("blsetup_copy_bench: " + what).c_str());
  std::exit(1);
}

void SyncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) Fail("fsync " + path);
  ::close(fd);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// User and system time so far of this process (who) or of its waited-for children.
double CpuSeconds(int who) {
  struct rusage u {};
  ::getrusage(who, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: blsetup_copy_bench DIR [MIB [ROUNDS]]\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::size_t mib = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 512;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const std::filesystem::path dist = root / "dist";
  const std::filesystem::path drive_c = root / "c";
  std::filesystem::create_directories(dist);
  std::filesystem::create_directories(drive_c / "BLARON");
  const std::string source = dist / "BLARON.DAT";
  const std::string target = drive_c / "BLARON" / "BLARON.DAT";
  const std::string cp_target = drive_c / "CP.DAT";

  {
    std::vector<char> block(std::size_t{1} << 20);
    std::mt19937_64 random(42);
    FILE* out = std::fopen(source.c_str(), "wb");
    if (out == nullptr) Fail(source);
    for (std::size_t i = 0; i < mib; ++i) {
      for (auto& c : block) c = static_cast<char>(random());
      if (std::fwrite(block.data(), 1, block.size(), out) != block.size()) Fail(source);
    }
    if (std::fclose(out) != 0) Fail(source);
  }

  installer::HostFileService files(installer::DriveMap(dist, drive_c));
  FailingSink sink;
  // Wall time is the figure; CPU time says how much of it a loaded machine took away.
  std::vector<double> ours, theirs, ours_cpu, theirs_cpu;
  auto run_ours = [&](double* wall_s, double* cpu_s) {
    std::filesystem::remove(target);
    const double cpu = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    if (installer::CopyFile(files, sink, "BLARON.DAT", "C:\\BLARON\\BLARON.DAT") != installer::CopyOutcome::kCopied) {
      Fail("copy");
    }
    *wall_s = Seconds(Clock::now() - start);
    *cpu_s = CpuSeconds(RUSAGE_SELF) - cpu;
  };
  auto run_cp = [&](double* wall_s, double* cpu_s) {
    std::filesystem::remove(cp_target);
    const double cpu = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    const char* cp_argv[] = {"cp", source.c_str(), cp_target.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(cp_argv), environ) != 0) Fail("cp");
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("cp");
    SyncPath(cp_target, O_RDONLY);
    SyncPath(drive_c.string(), O_RDONLY | O_DIRECTORY);
    *wall_s = Seconds(Clock::now() - start);
    *cpu_s = CpuSeconds(RUSAGE_SELF) + CpuSeconds(RUSAGE_CHILDREN) - cpu;
  };
  for (int round = 0; round <= rounds; ++round) {
    double our_s = 0, our_cpu = 0, cp_s = 0, cp_cpu = 0;
    // Who goes first alternates, so that neither always follows the other's freeing of its old copy.
    if (round % 2 == 0) {
      run_ours(&our_s, &our_cpu);
      run_cp(&cp_s, &cp_cpu);
    } else {
      run_cp(&cp_s, &cp_cpu);
      run_ours(&our_s, &our_cpu);
    }
    // The first round only warms the page cache.
    if (round == 0) continue;
    ours.push_back(our_s);
    theirs.push_back(cp_s);
    ours_cpu.push_back(our_cpu);
    theirs_cpu.push_back(cp_cpu);
  }
  if (std::system(("cmp -s '" + source + "' '" + target + "'").c_str()) != 0) {
    std::fprintf(stderr, "blsetup_copy_bench: the copy differs from its source\n");
    return 1;
  }
  const double ratio = Median(ours) / Median(theirs);
  std::printf(
      "copy of a %zu MiB file, median of %d: blsetup %.0f ms, cp %.0f ms, ratio %.3f (goal <= 1.05: %s); "
      "CPU %.0f ms against %.0f ms\n",
      mib, rounds, Median(ours) * 1000, Median(theirs) * 1000, ratio, ratio <= 1.05 ? "ok" : "OVER GOAL",
      Median(ours_cpu) * 1000, Median(theirs_cpu) * 1000);
  std::filesystem::remove_all(root / "dist");
  std::filesystem::remove_all(root / "c");
  return 0;
}
