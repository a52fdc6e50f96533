/*
 * An in-memory DOS file system for tests. Entries are keyed by upper-cased backslash paths, and
 * open files share the entry through shared_ptr. Every service call is logged in calls, and
 * per-path error maps (keyed by the path exactly as passed) are consulted first. An optional
 * disk_free counter is charged as files grow and refunded when bytes are discarded. Pending copies
 * live in their own entry and become visible only on Commit.
 */
#include "installer/testing/fake_dos_file_service.h"

#include <algorithm>

namespace installer {
namespace {

// Makes lookups case-blind and slash-blind: "c:/blaron/x.exe" and "C:\BLARON\X.EXE" reach the same
// entry.
std::string Key(const std::string& dos_path) {
  std::string key = dos_path;
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return c == '/' ? '\\' : static_cast<char>(std::toupper(c)); });
  return key;
}

class FakeFile final : public DosFile {
 public:
  FakeFile(std::shared_ptr<FakeDosFileService::Entry> entry, FakeDosFileService* service)
      : entry_(std::move(entry)), service_(service) {}

  // A read at or past the end returns a default DosIo; otherwise it copies as many bytes as are
  // both wanted and present.
  DosIo ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    const auto& bytes = entry_->bytes;
    if (offset >= bytes.size()) return {};
    std::size_t n = std::min<std::size_t>(buffer.size(), bytes.size() - offset);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer.begin());
    return {n, 0};
  }

  DosIo WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    auto& bytes = entry_->bytes;
    std::size_t n = data.size();
    // When disk_free is set, only the growth past the current end is charged, and the write is cut
    // short if that growth does not fit. For example, with 10 bytes, offset 8, 6 bytes and 1 byte
    // free, the growth is 4, so n becomes 3, the end moves to 11 and disk_free drops to 0. The
    // call still reports no error, only the short count.
    if (service_->disk_free) {
      std::size_t growth = offset + n > bytes.size() ? offset + n - bytes.size() : 0;
      if (growth > *service_->disk_free) n -= growth - *service_->disk_free;
      std::size_t new_end = std::max<std::size_t>(bytes.size(), offset + n);
      *service_->disk_free -= new_end - bytes.size();
    }
    if (offset + n > bytes.size()) bytes.resize(offset + n);
    std::copy_n(data.begin(), n, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return {n, 0};
  }

  std::uint64_t Size() override { return entry_->bytes.size(); }
  int Flush() override { return 0; }

 private:
  std::shared_ptr<FakeDosFileService::Entry> entry_;
  FakeDosFileService* service_;
};

}  // namespace

// Writes go to a fresh entry that is not in entries_, so the target stays unchanged until Commit;
// pending_copies counts the uncommitted ones that are alive.
class FakePendingFile final : public PendingFile {
 public:
  FakePendingFile(FakeDosFileService* service, std::string key)
      : entry_(std::make_shared<FakeDosFileService::Entry>()),
        file_(entry_, service),
        service_(service),
        key_(std::move(key)) {
    ++service_->pending_copies;
  }
  // An abandoned copy gives back the disk space its writes were charged.
  ~FakePendingFile() override {
    if (!committed_) {
      --service_->pending_copies;
      if (service_->disk_free) *service_->disk_free += entry_->bytes.size();
    }
  }
  DosIo ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override { return file_.ReadAt(offset, buffer); }
  DosIo WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) override {
    return file_.WriteAt(offset, data);
  }
  std::uint64_t Size() override { return file_.Size(); }
  int Flush() override { return 0; }
  // Repeated calls do nothing. The new bytes were already charged while being written, so only the
  // replaced entry's size is refunded before the new entry takes its key.
  int Commit() override {
    if (committed_) return 0;
    auto& slot = service_->entries_[key_];
    if (slot && service_->disk_free) *service_->disk_free += slot->bytes.size();
    slot = entry_;
    committed_ = true;
    --service_->pending_copies;
    return 0;
  }

 private:
  std::shared_ptr<FakeDosFileService::Entry> entry_;
  FakeFile file_;
  FakeDosFileService* service_;
  std::string key_;
  bool committed_ = false;
};

// Adding replaces the entry with a new one, so files already open keep the old bytes; disk_free is
// not charged.
void FakeDosFileService::AddFile(const std::string& dos_path, std::string_view content) {
  auto entry = std::make_shared<Entry>();
  entry->bytes.assign(content.begin(), content.end());
  entries_[Key(dos_path)] = entry;
}

void FakeDosFileService::AddDirectory(const std::string& dos_path) {
  auto entry = std::make_shared<Entry>();
  entry->directory = true;
  entries_[Key(dos_path)] = entry;
}

void FakeDosFileService::Remove(const std::string& dos_path) { entries_.erase(Key(dos_path)); }

FakeDosFileService::Entry* FakeDosFileService::Find(const std::string& dos_path) {
  auto it = entries_.find(Key(dos_path));
  return it == entries_.end() ? nullptr : it->second.get();
}

// nullopt for a missing path or a directory.
std::optional<std::string> FakeDosFileService::Content(const std::string& dos_path) {
  Entry* e = Find(dos_path);
  if (e == nullptr || e->directory) return std::nullopt;
  return std::string(e->bytes.begin(), e->bytes.end());
}

// Any key whose second character is a colon fails while drive_c_present is false. A last slash at
// index 2 or before, as in "C:\X", means there is no parent to check; otherwise the parent must be
// a directory entry.
int FakeDosFileService::ParentError(const std::string& key) {
  bool on_c = key.size() >= 2 && key[1] == ':';
  if (on_c && !drive_c_present) return dos_error::kPathNotFound;
  auto slash = key.rfind('\\');
  if (slash == std::string::npos || slash <= 2) return 0;
  auto it = entries_.find(key.substr(0, slash));
  return (it != entries_.end() && it->second->directory) ? 0 : dos_error::kPathNotFound;
}

// A missing parent makes the file look absent with kNone, not an error; only lookup_errors produce
// one.
DosFind FakeDosFileService::FileExists(const std::string& dos_path) {
  calls.push_back("exists " + dos_path);
  if (auto it = lookup_errors.find(dos_path); it != lookup_errors.end()) return {false, it->second};
  Entry* e = ParentError(Key(dos_path)) == 0 ? Find(dos_path) : nullptr;
  return {e != nullptr && !e->directory, dos_error::kNone};
}

bool FakeDosFileService::DirectoryExists(const std::string& dos_path) {
  calls.push_back("direxists " + dos_path);
  Entry* e = ParentError(Key(dos_path)) == 0 ? Find(dos_path) : nullptr;
  return e != nullptr && e->directory;
}

int FakeDosFileService::MakeDirectory(const std::string& dos_path) {
  calls.push_back("mkdir " + dos_path);
  if (int e = ParentError(Key(dos_path)); e != 0) return e;
  if (Find(dos_path) != nullptr) return dos_error::kAccessDenied;
  AddDirectory(dos_path);
  return 0;
}

// Checks in this order: injected error, parent, missing, directory, read-only (only for
// kReadWrite), held elsewhere. The Sharing argument is not used.
DosOpen FakeDosFileService::Open(const std::string& dos_path, OpenMode mode, Sharing) {
  calls.push_back("open " + dos_path);
  if (auto it = open_errors.find(dos_path); it != open_errors.end()) return DosFailure(it->second);
  if (int e = ParentError(Key(dos_path)); e != 0) return DosFailure(e);
  auto it = entries_.find(Key(dos_path));
  if (it == entries_.end()) return DosFailure(dos_error::kFileNotFound);
  if (it->second->directory) return DosFailure(dos_error::kAccessDenied);
  if (mode == OpenMode::kReadWrite && it->second->read_only) return DosFailure(dos_error::kAccessDenied);
  if (it->second->held_by_other) return DosFailure(dos_error::kSharingViolation);
  return DosOpen(std::make_unique<FakeFile>(it->second, this));
}

// Truncates an existing file in place, so handles already open on it see it empty; its old size is
// refunded first. A missing path gets a new entry.
DosOpen FakeDosFileService::Create(const std::string& dos_path) {
  calls.push_back("create " + dos_path);
  if (auto it = open_errors.find(dos_path); it != open_errors.end()) return DosFailure(it->second);
  if (int e = ParentError(Key(dos_path)); e != 0) return DosFailure(e);
  auto& slot = entries_[Key(dos_path)];
  if (!slot) slot = std::make_shared<Entry>();
  if (slot->directory || slot->read_only) return DosFailure(dos_error::kAccessDenied);
  if (slot->held_by_other) return DosFailure(dos_error::kSharingViolation);
  if (disk_free) *disk_free += slot->bytes.size();
  slot->bytes.clear();
  return DosOpen(std::make_unique<FakeFile>(slot, this));
}

// True only when both paths fold to the same key and that entry exists.
bool FakeDosFileService::SameFile(const std::string& dos_path_a, const std::string& dos_path_b) {
  return Key(dos_path_a) == Key(dos_path_b) && Find(dos_path_a) != nullptr;
}

// The source file and permissions are ignored; only the target path is checked, as Open would
// check it.
DosPending FakeDosFileService::CreateBeside(const std::string& dos_path, DosFile&, CopyPermissions) {
  calls.push_back("create " + dos_path);
  if (auto it = open_errors.find(dos_path); it != open_errors.end()) return DosFailure(it->second);
  if (int e = ParentError(Key(dos_path)); e != 0) return DosFailure(e);
  if (Entry* old = Find(dos_path)) {
    if (old->directory || old->read_only) return DosFailure(dos_error::kAccessDenied);
    if (old->held_by_other) return DosFailure(dos_error::kSharingViolation);
  }
  return DosPending(std::make_unique<FakePendingFile>(this, Key(dos_path)));
}

int FakeDosFileService::ReplaceFile(const std::string& dos_path, std::span<const std::uint8_t> content) {
  calls.push_back("replace " + dos_path);
  if (auto it = open_errors.find(dos_path); it != open_errors.end()) return it->second;
  if (int e = ParentError(Key(dos_path)); e != 0) return e;
  Entry* old = Find(dos_path);
  if (old != nullptr && (old->directory || old->read_only)) return dos_error::kAccessDenied;
  if (old != nullptr && old->held_by_other) return dos_error::kSharingViolation;
  // The new file is written beside the old one, so the disk needs room for both.
  if (disk_free && content.size() > *disk_free) return dos_error::kDiskFull;
  // Net change is the new size minus the old: with 100 free, an old file of 40 and new content of
  // 60, the check passes and 80 remain.
  if (disk_free) *disk_free = *disk_free - content.size() + (old ? old->bytes.size() : 0);
  AddFile(dos_path, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
  return 0;
}

}  // namespace installer
