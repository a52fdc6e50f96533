/*
 * Defines Pacer::Advance, which sleeps to each duration's end on one steady-clock timeline.
 */
#include "hostio/speaker.h"

#include <thread>

namespace hostio {

void Pacer::Advance(std::chrono::microseconds duration) {
  const auto now = std::chrono::steady_clock::now();
  if (!started_ || now - next_ > kCatchUp) next_ = now;
  started_ = true;
  next_ += duration;
  std::this_thread::sleep_until(next_);
}

}  // namespace hostio
