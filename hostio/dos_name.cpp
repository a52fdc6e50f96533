/*
 * Compares names folding only ASCII letters, and picks the one host entry that stands for a DOS
 * name, so that the choice does not depend on the order in which the directory lists its entries.
 */
#include "hostio/dos_name.h"

namespace hostio {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<std::string> PickDosName(const std::vector<std::string>& entries, std::string_view dos_name) {
  const std::string* best = nullptr;
  for (const std::string& entry : entries) {
    // An exact spelling wins at once. Otherwise the least match in byte order is kept; for
    // example, "SAPOUT.TXT" comes before "Sapout.txt" because 'A' (0x41) is below 'a' (0x61).
    if (entry == dos_name) return entry;
    if (SameIgnoringCase(entry, dos_name) && (best == nullptr || entry < *best)) best = &entry;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

}  // namespace hostio
