#include "host/host_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "host/os.h"

namespace vorlanx {

namespace {

// A file opened through the C library; bytes pass unchanged.
class HostFile : public File {
 public:
  explicit HostFile(std::FILE* f, std::unique_ptr<char[]> buffer = nullptr)
      : f_(f), buffer_(std::move(buffer)) {}
  ~HostFile() override { std::fclose(f_); }
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  std::size_t Read(void* buf, std::size_t n) override { return std::fread(buf, 1, n, f_); }
  // One thread writes a file: the C library need not lock it for each call.
  bool Write(const void* buf, std::size_t n) override { return os::StreamWrite(buf, n, f_) == n; }
  bool Flush() override { return std::fflush(f_) == 0; }
  bool Seek(std::int64_t offset, Whence whence) override {
    const int w = whence == Whence::Set ? SEEK_SET : whence == Whence::Cur ? SEEK_CUR : SEEK_END;
    return os::StreamSeek(f_, offset, w);
  }
  std::int64_t Tell() override { return os::StreamTell(f_); }

 private:
  std::FILE* f_;
  std::unique_ptr<char[]> buffer_;  // f_'s buffer when it has one of ours; outlives it
};

// A file opened for reading, read through a buffer of its own: the
// identification reads a few small pieces near the start of a file, often
// the same bytes twice, and a whole drop of files is read this way. One
// read from the disk serves them all.
class HostReadFile : public File {
 public:
  HostReadFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  ~HostReadFile() override { os::Close(fd_); }
  HostReadFile(const HostReadFile&) = delete;
  HostReadFile& operator=(const HostReadFile&) = delete;

  // The size when it is not known yet.
  static constexpr std::int64_t kSizeUnknown = -1;

  std::size_t Read(void* buf, std::size_t n) override {
    if (n == 0) return 0;
    auto* out = static_cast<std::uint8_t*>(buf);
    // Most reads lie within the block held.
    if (pos_ >= start_ &&
        pos_ + static_cast<std::int64_t>(n) <= start_ + static_cast<std::int64_t>(held_)) {
      std::memcpy(out, block_ + (pos_ - start_), n);
      pos_ += static_cast<std::int64_t>(n);
      return n;
    }
    std::size_t got = 0;
    while (got < n && (size_ == kSizeUnknown || pos_ < size_)) {
      if (pos_ < start_ || pos_ >= start_ + static_cast<std::int64_t>(held_)) {
        const long r = os::ReadAt(fd_, block_, sizeof block_, pos_);
        if (r <= 0) break;  // past the end, which is not known from here
        // A short read from inside the file has reached its end: the size
        // is known, and reads past it need not ask again.
        if (static_cast<std::size_t>(r) < sizeof block_) size_ = pos_ + r;
        start_ = pos_;
        held_ = static_cast<std::size_t>(r);
      }
      const std::size_t at = static_cast<std::size_t>(pos_ - start_);
      const std::size_t take = std::min(n - got, held_ - at);
      std::memcpy(out + got, block_ + at, take);
      got += take;
      pos_ += static_cast<std::int64_t>(take);
    }
    return got;
  }
  bool Write(const void*, std::size_t) override { return false; }
  bool Flush() override { return true; }
  bool Seek(std::int64_t offset, Whence whence) override {
    if (whence == Whence::End && size_ == kSizeUnknown) {
      os::FileInfo info;
      if (!os::InfoOf(fd_, info)) return false;
      size_ = static_cast<std::int64_t>(info.size);
    }
    const std::int64_t base = whence == Whence::Set ? 0 : whence == Whence::Cur ? pos_ : size_;
    if (base + offset < 0) return false;
    pos_ = base + offset;
    return true;
  }
  std::int64_t Tell() override { return pos_; }

 private:
  // Enough for the identification's reads of one file, a self-extractor's
  // signatures at 500 and 770 bytes among them, but for its last bytes.
  static constexpr std::size_t kBlock = 1024;
  int fd_;                  // the open file
  std::int64_t size_;       // its size when it was opened
  std::int64_t pos_ = 0;    // where the next read starts
  std::int64_t start_ = 0;  // the file offset of block_[0]
  std::size_t held_ = 0;    // bytes block_ holds
  std::uint8_t block_[kBlock] = {};
};

// The buffer of a file opened for writing: the batch and the log of a drop
// of thousands of archives are megabytes, written in large pieces, not in
// the C library's 4 KiB (which it keeps to unless given a buffer).
constexpr std::size_t kWriteBuffer = 64 * 1024;

}  // namespace

// The C library mode for a DOS one: text and binary are the same here.
std::string HostMode(const std::string& mode) {
  std::string m;
  for (char c : mode) {
    if (c == 'r' || c == 'w' || c == 'a' || c == '+') m += c;
  }
  return m + "b";
}

int OpenToRead(int dir_fd, const std::string& host, std::size_t name_at) {
  const unsigned flags = os::kRead | os::kNoBlock;
  return dir_fd >= 0 ? os::OpenIn(dir_fd, host.substr(name_at), flags) : os::Open(host, flags);
}

std::unique_ptr<File> ReadFileOf(int fd, bool known_regular) {
  // Its size is asked for only if a read needs it.
  if (known_regular) return std::make_unique<HostReadFile>(fd, HostReadFile::kSizeUnknown);
  os::FileInfo opened;
  if (!os::InfoOf(fd, opened) || opened.kind != os::Kind::kRegular) {
    os::Close(fd);
    return nullptr;
  }
  return std::make_unique<HostReadFile>(fd, static_cast<std::int64_t>(opened.size));
}

namespace {

// A file opened by its descriptor, with a write buffer of our own.
std::unique_ptr<File> WriteFileOf(int fd, const std::string& mode) {
  std::FILE* f = os::StreamOf(fd, mode.c_str());
  if (!f) {
    os::Close(fd);
    return nullptr;
  }
  auto buffer = std::make_unique<char[]>(kWriteBuffer);
  std::setvbuf(f, buffer.get(), _IOFBF, kWriteBuffer);
  return std::make_unique<HostFile>(f, std::move(buffer));
}

// Copies what `from` holds to `to`; false on any failure.
bool CopyAll(int from, int to) {
  char block[kWriteBuffer];
  for (;;) {
    const long got = os::Read(from, block, sizeof block);
    if (got == 0) return true;
    if (got < 0) return false;
    for (long put = 0; put < got;) {
      const long n = os::Write(to, block + put, static_cast<std::size_t>(got - put));
      if (n <= 0) return false;
      put += n;
    }
  }
}

// A new file made beside `host` (holding what `copy_from` holds, unless it
// is -1, with the permissions `perms`) and renamed into its place: whatever
// held the name before, another name of that file or a link, is left as it
// was. `before_in_place` is handed its descriptor before the rename. The
// descriptor, -1 when it cannot be made.
int NewFileInPlace(const std::string& host, int copy_from, unsigned perms,
                   const std::function<bool(int)>& before_in_place) {
  static unsigned made = 0;  // tells the new files of one process apart
  const std::size_t slash = host.rfind('/');
  const std::string beside = host.substr(0, slash + 1) + ".vorlanx-new-" +
                             std::to_string(os::ProcessId()) + "-" + std::to_string(++made);
  const int fd = os::Open(beside, os::kReadWrite | os::kCreate | os::kExclusive | os::kNoFollow);
  if (fd < 0) return -1;
  const bool ready = (copy_from < 0 || CopyAll(copy_from, fd)) &&
                     (perms == 0 || os::SetPerms(fd, perms)) &&
                     (!before_in_place || before_in_place(fd)) && os::Rename(beside, host);
  if (!ready) {
    os::RemoveFile(beside);
    os::Close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<File> OpenForWriting(const std::string& host, const std::string& mode, bool& made,
                                     const std::function<bool(int)>& before_in_place) {
  made = false;
  // A link is never written through (its target may lie anywhere, outside
  // drive C: too), nor replaced: the name is no file of the drive's own.
  os::FileInfo st;
  const bool exists = os::LinkInfo(host, st);
  if (exists && st.kind != os::Kind::kRegular) return nullptr;
  if (mode[0] == 'r' && !exists) return nullptr;  // "r+" opens only what is there
  const bool both = mode.find('+') != std::string::npos;
  const unsigned perms = exists ? st.perms : 0;
  if (mode[0] == 'w' || !exists) {
    // Written anew: a new file takes the name. In a folder that takes no
    // new file, one with no other name is as well emptied in place.
    int fd = NewFileInPlace(host, -1, perms, before_in_place);
    if (fd < 0 && exists && st.links == 1) {
      fd = os::Open(host, (both ? os::kReadWrite : os::kWrite) | os::kTruncate | os::kNoFollow);
    }
    if (fd < 0) return nullptr;
    made = !exists;  // a new name in that folder
    return WriteFileOf(fd, mode);
  }
  // Appended to or updated: in place while the file has no other name; a
  // file with a second name (a hard link, in a copy of the drive or
  // outside it) is copied into a new file that takes the name instead.
  unsigned flags = (both || mode[0] == 'r' ? os::kReadWrite : os::kWrite) | os::kNoFollow;
  if (mode[0] == 'a') flags |= os::kAppend;
  const int fd = os::Open(host, flags);
  if (fd < 0) return nullptr;
  os::FileInfo opened;
  if (!os::InfoOf(fd, opened) || opened.kind != os::Kind::kRegular) {
    os::Close(fd);
    return nullptr;
  }
  if (opened.links <= 1) return WriteFileOf(fd, mode);
  const int copy = os::Open(host, os::kRead | os::kNoFollow);
  os::Close(fd);
  if (copy < 0) return nullptr;
  const int fresh = NewFileInPlace(host, copy, opened.perms, before_in_place);
  os::Close(copy);
  if (fresh < 0) return nullptr;
  // "r+" reads and writes from the start, as the file it stands for would.
  if (mode[0] == 'r' && os::SeekTo(fresh, 0) != 0) {
    os::Close(fresh);
    return nullptr;
  }
  return WriteFileOf(fresh, mode);
}

}  // namespace vorlanx
