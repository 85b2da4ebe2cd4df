#include "host/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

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

std::unique_ptr<File> OpenForWriting(const std::string& host, const std::string& mode, bool& made) {
  made = false;
  struct stat st {};
  const bool exists = ::stat(host.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return nullptr;
  if (mode[0] == 'r') {
    std::FILE* f = std::fopen(host.c_str(), mode.c_str());
    return f ? std::make_unique<HostFile>(f) : nullptr;
  }
  // A file that is written (the batch, the log) is never written through a
  // link: its target may lie anywhere, outside drive C: too.
  const bool both = mode.find('+') != std::string::npos;
  int flags = (both ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
  flags |= mode[0] == 'w' ? O_TRUNC : O_APPEND;
  const int fd = ::open(host.c_str(), flags, 0644);
  if (fd < 0) return nullptr;
  made = !exists;  // a new name in that folder
  std::FILE* f = ::fdopen(fd, mode.c_str());
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  auto buffer = std::make_unique<char[]>(kWriteBuffer);
  std::setvbuf(f, buffer.get(), _IOFBF, kWriteBuffer);
  return std::make_unique<HostFile>(f, std::move(buffer));
}

}  // namespace vorlanx
