// The WAV backend: a 16-bit PCM recording of every tone and silence in the
// order they were asked for. The header is rewritten after each call, so the
// file is a valid WAV at every moment of the run, even if the run is killed.

#include <array>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "hostio/host/speaker_backends.h"

namespace hostio {
namespace {

constexpr size_t kHeaderSize = 44;

// The header's fields one after the other, little-endian as RIFF has them.
class HeaderWriter {
 public:
  void Tag(const char (&four)[5]) {
    for (size_t i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(four[i]));
  }
  void Word(uint16_t value) {
    Byte(static_cast<uint8_t>(value));
    Byte(static_cast<uint8_t>(value >> 8));
  }
  void DoubleWord(uint32_t value) {
    Word(static_cast<uint16_t>(value));
    Word(static_cast<uint16_t>(value >> 16));
  }
  const std::array<uint8_t, kHeaderSize>& bytes() const {
    assert(at_ == kHeaderSize);
    return bytes_;
  }

 private:
  void Byte(uint8_t value) { bytes_.at(at_++) = value; }

  std::array<uint8_t, kHeaderSize> bytes_{};
  size_t at_ = 0;
};

std::array<uint8_t, kHeaderSize> WavHeader(uint32_t data_bytes) {
  HeaderWriter h;
  h.Tag("RIFF");
  h.DoubleWord(36 + data_bytes);
  h.Tag("WAVE");
  h.Tag("fmt ");
  h.DoubleWord(16);                        // size of the format chunk
  h.Word(1);                               // PCM
  h.Word(1);                               // mono
  h.DoubleWord(kSpeakerSampleRateHz);      // frames per second
  h.DoubleWord(kSpeakerSampleRateHz * 2);  // bytes per second
  h.Word(2);                               // bytes per frame
  h.Word(16);                              // bits per sample
  h.Tag("data");
  h.DoubleWord(data_bytes);
  return h.bytes();
}

class WavSpeaker final : public Speaker {
 public:
  WavSpeaker(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  ~WavSpeaker() override { std::fclose(file_); }

  Status Tone(int freq_hz, std::chrono::microseconds duration) override { return Record(freq_hz, duration); }
  Status Silence(std::chrono::microseconds duration) override { return Record(0, duration); }

  Status WriteHeader() {
    const auto header = WavHeader(data_bytes_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
        std::fseek(file_, 0, SEEK_END) != 0 || std::fflush(file_) != 0) {
      return Status::FromErrno("cannot write " + path_, errno);
    }
    return Status::Ok();
  }

 private:
  Status Record(int freq_hz, std::chrono::microseconds duration) {
    samples_.clear();
    wave_.Render(freq_hz, duration, &samples_);
    std::vector<uint8_t> bytes;
    bytes.reserve(samples_.size() * 2);
    for (int16_t s : samples_) {
      const auto u = static_cast<uint16_t>(s);
      bytes.push_back(static_cast<uint8_t>(u));
      bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      return Status::FromErrno("cannot write " + path_, errno);
    }
    data_bytes_ += static_cast<uint32_t>(bytes.size());
    Status status = WriteHeader();
    pacer_.Advance(duration);
    return status;
  }

  std::FILE* file_;
  std::string path_;
  uint32_t data_bytes_ = 0;
  SquareWave wave_;
  std::vector<int16_t> samples_;
  Pacer pacer_;
};

}  // namespace

Result<std::unique_ptr<Speaker>> OpenWavSpeaker(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Status::FromErrno("DOS_SPEAKER: cannot create " + path, errno);
  }
  auto speaker = std::make_unique<WavSpeaker>(file, path);
  if (Status header = speaker->WriteHeader(); !header.ok()) return header;
  return std::unique_ptr<Speaker>(std::move(speaker));
}

}  // namespace hostio
