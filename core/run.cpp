/*
 * Sets a run's starting state, gathers batch text in a growing buffer and splits a dropped path
 * for the file in hand.
 */
#include "core/run.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace vorlanx {

Run::Run(Platform& on)
    : platform(on),
      settings(InitialSettings()),
      file{NOT_AN_ARCHIVE, {}, {}, {}},
      batch(),
      log(),
      told_of_held(false),
      log_date{0, 0, 0},
      log_refused(false),
      built_in_settings(false) {}

void TextBuffer::AppendLine(std::initializer_list<std::string_view> pieces) {
  std::size_t size = size_ + 2;
  for (const std::string_view piece : pieces) size += piece.size();
  if (size > capacity_) {
    // Doubling keeps repeated copying rare, but one line can need more: with 100 bytes full, a
    // 250-byte piece needs 352, not 200.
    const std::size_t capacity = std::max(size, 2 * capacity_);
    auto data = std::make_unique<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    // This frees the old text before the pieces are copied, so no piece may point into this
    // buffer.
    data_ = std::move(data);
    capacity_ = capacity;
  }
  char* at = data_.get() + size_;
  *at++ = kCrLf[0];
  *at++ = kCrLf[1];
  for (const std::string_view piece : pieces) {
    if (piece.empty()) continue;  // its data may be no pointer at all
    std::memcpy(at, piece.data(), piece.size());
    at += piece.size();
  }
  size_ = size;
}

void TakeFile(FileInHand& file, const std::string& dos_path) {
  file.opened.reset();
  file.path = dos_path;
  // Drive, directory and base name joined again: the path up to the dot of
  // its file name.
  const std::size_t name_start = FileNameStart(dos_path, "\\:");
  // The last dot may belong to a directory: C:\A.B\README keeps its whole path, while C:\A.B\X.ZIP
  // becomes C:\A.B\X.
  const std::size_t dot = dos_path.find_last_of('.');
  file.base = (dot != std::string::npos && dot >= name_start) ? dos_path.substr(0, dot) : dos_path;
}

}  // namespace vorlanx
