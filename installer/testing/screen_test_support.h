#pragma once
// Shared by the installer's unit tests: rows of a screen as text and as the
// attribute dump, and a speaker that records what it is asked to sound.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "hostio/speaker.h"
#include "hostio/status.h"
#include "installer/screen/screen.h"

namespace installer {

// Line `row` of `dump` (lines separated by '\n'), without its line end.
inline std::string DumpLine(const std::string& dump, int row) {
  std::size_t start = 0;
  for (int r = 0; r < row; ++r) start = dump.find('\n', start) + 1;
  return dump.substr(start, dump.find('\n', start) - start);
}

// The text of one row.
inline std::string Row(const Screen& screen, int row) { return DumpLine(screen.ToString(), row); }

// The attribute dump's line for one row.
inline std::string AttributeRow(const Screen& screen, int row) { return DumpLine(screen.AttributesToString(), row); }

// The attribute dump's lines for rows first..last, each ending in '\n'.
inline std::string AttributeRows(const Screen& screen, int first, int last) {
  std::string rows;
  for (int row = first; row <= last; ++row) rows += AttributeRow(screen, row) + "\n";
  return rows;
}

// Keeps what was asked of the speaker, in order; sounds nothing and takes no time.
class RecordingSpeaker final : public hostio::Speaker {
 public:
  struct Note {
    int freq_hz;  // 0 for a silence
    std::chrono::microseconds duration;
  };
  hostio::Status Tone(int freq_hz, std::chrono::microseconds duration) override {
    notes.push_back({freq_hz, duration});
    return hostio::Status::Ok();
  }
  hostio::Status Silence(std::chrono::microseconds duration) override {
    notes.push_back({0, duration});
    return hostio::Status::Ok();
  }
  // The frequencies of the tones, silences left out.
  std::vector<int> Tones() const {
    std::vector<int> tones;
    for (const Note& note : notes) {
      if (note.freq_hz != 0) tones.push_back(note.freq_hz);
    }
    return tones;
  }

  std::vector<Note> notes;
};

}  // namespace installer
