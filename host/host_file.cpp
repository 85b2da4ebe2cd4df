#include "host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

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
  bool Write(const void* buf, std::size_t n) override {
    return ::fwrite_unlocked(buf, 1, n, f_) == n;
  }
  bool Flush() override { return std::fflush(f_) == 0; }
  bool Seek(std::int64_t offset, Whence whence) override {
    const int w = whence == Whence::Set ? SEEK_SET : whence == Whence::Cur ? SEEK_CUR : SEEK_END;
    return ::fseeko(f_, static_cast<off_t>(offset), w) == 0;
  }
  std::int64_t Tell() override { return ::ftello(f_); }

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
  ~HostReadFile() override { ::close(fd_); }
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
        const ssize_t r = ::pread(fd_, block_, sizeof block_, pos_);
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
      struct stat st {};
      if (::fstat(fd_, &st) != 0) return false;
      size_ = static_cast<std::int64_t>(st.st_size);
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
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  return dir_fd >= 0 ? ::openat(dir_fd, host.c_str() + name_at, flags)
                     : ::open(host.c_str(), flags);
}

std::unique_ptr<File> ReadFileOf(int fd, bool known_regular) {
  // Its size is asked for only if a read needs it.
  if (known_regular) return std::make_unique<HostReadFile>(fd, HostReadFile::kSizeUnknown);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<HostReadFile>(fd, static_cast<std::int64_t>(opened.st_size));
}

namespace {

// A file opened by its descriptor, with a write buffer of our own.
std::unique_ptr<File> WriteFileOf(int fd, const std::string& mode) {
  std::FILE* f = ::fdopen(fd, mode.c_str());
  if (!f) {
    ::close(fd);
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
    const ssize_t got = ::read(from, block, sizeof block);
    if (got == 0) return true;
    if (got < 0) return false;
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::write(to, block + put, static_cast<std::size_t>(got - put));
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
int NewFileInPlace(const std::string& host, int copy_from, mode_t perms,
                   const std::function<bool(int)>& before_in_place) {
  static unsigned made = 0;  // tells the new files of one process apart
  const std::size_t slash = host.rfind('/');
  const std::string beside = host.substr(0, slash + 1) + ".vorlanx-new-" +
                             std::to_string(::getpid()) + "-" + std::to_string(++made);
  const int fd = ::open(beside.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  const bool ready =
      (copy_from < 0 || CopyAll(copy_from, fd)) && (perms == 0 || ::fchmod(fd, perms) == 0) &&
      (!before_in_place || before_in_place(fd)) && ::rename(beside.c_str(), host.c_str()) == 0;
  if (!ready) {
    ::unlink(beside.c_str());
    ::close(fd);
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
  struct stat st {};
  const bool exists = ::lstat(host.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return nullptr;
  if (mode[0] == 'r' && !exists) return nullptr;  // "r+" opens only what is there
  const bool both = mode.find('+') != std::string::npos;
  const mode_t perms = exists ? (st.st_mode & 07777) : 0;
  if (mode[0] == 'w' || !exists) {
    // Written anew: a new file takes the name. In a folder that takes no
    // new file, one with no other name is as well emptied in place.
    int fd = NewFileInPlace(host, -1, perms, before_in_place);
    if (fd < 0 && exists && st.st_nlink == 1) {
      fd = ::open(host.c_str(), (both ? O_RDWR : O_WRONLY) | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) return nullptr;
    made = !exists;  // a new name in that folder
    return WriteFileOf(fd, mode);
  }
  // Appended to or updated: in place while the file has no other name; a
  // file with a second name (a hard link, in a copy of the drive or
  // outside it) is copied into a new file that takes the name instead.
  int flags = (both || mode[0] == 'r' ? O_RDWR : O_WRONLY) | O_CLOEXEC | O_NOFOLLOW;
  if (mode[0] == 'a') flags |= O_APPEND;
  const int fd = ::open(host.c_str(), flags);
  if (fd < 0) return nullptr;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  if (opened.st_nlink <= 1) return WriteFileOf(fd, mode);
  const int copy = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  ::close(fd);
  if (copy < 0) return nullptr;
  const int fresh = NewFileInPlace(host, copy, opened.st_mode & 07777, before_in_place);
  ::close(copy);
  if (fresh < 0) return nullptr;
  // "r+" reads and writes from the start, as the file it stands for would.
  if (mode[0] == 'r' && ::lseek(fresh, 0, SEEK_SET) != 0) {
    ::close(fresh);
    return nullptr;
  }
  return WriteFileOf(fresh, mode);
}

}  // namespace vorlanx
