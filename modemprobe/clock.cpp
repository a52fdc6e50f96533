#include "modemprobe/clock.h"

namespace modemprobe {

double SecondsSinceMidnight(const TimeOfDay& time) {
  return (((time.hours * 60.0 + time.minutes) * 60.0 + time.seconds) * 100.0 + time.hundredths) / 100.0;
}

}  // namespace modemprobe
