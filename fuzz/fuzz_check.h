#pragma once
// What every fuzz target shares: the entry point libFuzzer (or the replay
// main) calls, and the check of a property the target holds for any input.
// A broken property aborts: libFuzzer keeps the input as a crash, and the
// replay test fails on it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

}  // namespace fuzz
