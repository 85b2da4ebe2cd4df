// A table from names to values, the names compared as DOS compares them (a
// to z the same in either case). A drop looks thousands of names up, one
// or two for each file, each lookup just after the system calls that
// opened and read a file, when little of the table is left in the
// processor's caches: the table is laid out so that a lookup touches two
// places in memory, a slot and its entry, and a lookup of the entry after
// the last one found touches one.
//
//   slots_   [hash | entry + 1] ...   open addressing, a power of two long,
//                                     at most half full; 0 marks a free slot
//   entries_ [key, value] ...         in the order they were added
//
// Entries are never removed: a value that stands for "none" (an empty list,
// say) takes the place of a removal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace vorlanx {

template <typename Value>
class NameTable {
 public:
  // The value of `name` in any case, or nullptr. The entry after the one
  // found last is tried first: names looked up in the order of a sorted
  // table then take no hashing, and touch the memory next to the last.
  const Value* Find(std::string_view name) const {
    if (next_ < entries_.size() && SameIgnoringCase(entries_[next_].first, name)) {
      return &entries_[next_++].second;
    }
    const std::size_t at = SlotOf(name, Hash(name));
    if (slots_.empty() || slots_[at].entry == 0) return nullptr;
    next_ = slots_[at].entry;
    return &entries_[slots_[at].entry - 1].second;
  }
  Value* Find(std::string_view name) {
    return const_cast<Value*>(static_cast<const NameTable*>(this)->Find(name));
  }
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }

  // The value of `name` in any case, added with its default when new.
  Value& operator[](std::string_view name) {
    const std::uint32_t hash = Hash(name);
    if (2 * (entries_.size() + 1) > slots_.size()) Grow();
    const std::size_t at = SlotOf(name, hash);
    if (slots_[at].entry == 0) {
      entries_.emplace_back(UpperCase(std::string(name)), Value{});
      slots_[at] = {hash, static_cast<std::uint32_t>(entries_.size())};
    }
    return entries_[slots_[at].entry - 1].second;
  }

  // Takes `entries` as the whole table, in their order. Their keys are
  // upper-cased and differ from one another; a table read in one go (a
  // folder's listing) is made so, in the byte order of its keys, as a
  // shell's wildcard names the files of a folder.
  void Assign(std::vector<std::pair<std::string, Value>> entries) {
    entries_ = std::move(entries);
    std::size_t size = 16;
    while (size < 2 * (entries_.size() + 1)) size *= 2;
    slots_.assign(size, Slot{0, 0});
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::uint32_t hash = Hash(entries_[i].first);
      std::size_t at = hash & mask;
      while (slots_[at].entry != 0) at = (at + 1) & mask;
      slots_[at] = {hash, static_cast<std::uint32_t>(i + 1)};
    }
    next_ = 0;
  }

  std::size_t Size() const { return entries_.size(); }
  // The keys, upper-cased, in the order they were added.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_) keys.push_back(entry.first);
    return keys;
  }
  void Clear() {
    entries_.clear();
    slots_.clear();
    next_ = 0;
  }

 private:
  struct Slot {
    std::uint32_t hash;   // the hash of the entry's key
    std::uint32_t entry;  // the entry's place in entries_ plus one; 0 when free
  };

  // FNV-1a over the upper-cased name, taken byte by byte without a copy.
  static std::uint32_t Hash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name) {
      h ^= static_cast<unsigned char>(UpperChar(c));
      h *= 16777619u;
    }
    return h;
  }

  // The slot that holds `name`, or the free slot where it would go.
  std::size_t SlotOf(std::string_view name, std::uint32_t hash) const {
    if (slots_.empty()) return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.entry == 0) return at;
      if (slot.hash == hash && SameIgnoringCase(entries_[slot.entry - 1].first, name)) return at;
    }
  }

  // Twice the slots, the entries placed again.
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : 2 * old.size(), Slot{0, 0});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.entry == 0) continue;
      std::size_t at = slot.hash & mask;
      while (slots_[at].entry != 0) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;                             // see above
  std::vector<std::pair<std::string, Value>> entries_;  // upper-cased key, value
  mutable std::size_t next_ = 0;  // the entry after the one found last: a hint only
};

}  // namespace vorlanx
