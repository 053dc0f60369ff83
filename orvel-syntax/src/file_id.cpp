/*
 * Gives each distinct file key a small number and finds the key again from it. A deque owns the
 * keys and a map of pointers into it finds known ones, both under one reader-writer lock. The free
 * functions share a single table for the whole process.
 */
#include "orvel-syntax/file_id.h"

#include <deque>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>

#include "fatal.h"

namespace orvel::syntax {

namespace {

// Hashes the key's contents, not its address, so a temporary key finds the stored equal one.
struct KeyHash {
  std::size_t operator()(const FileKey* k) const {
    std::size_t h = std::hash<std::string_view>()(k->path.text());
    if (k->package) {
      const auto& p = *k->package;
      auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
      mix(std::hash<std::string_view>()(p.namespace_));
      mix(std::hash<std::string_view>()(p.name));
      mix(p.version.major);
      mix(p.version.minor);
      mix(p.version.patch);
    }
    return h;
  }
};

struct KeyEq {
  bool operator()(const FileKey* a, const FileKey* b) const { return *a == *b; }
};

}  // namespace

struct FileIdTable::Impl {
  mutable std::shared_mutex lock;
  std::deque<FileKey> keys;  // stable addresses; id k at position k - 1
  std::unordered_map<const FileKey*, std::uint16_t, KeyHash, KeyEq> map;
};

FileIdTable::FileIdTable() : impl_(std::make_unique<Impl>()) {}
FileIdTable::~FileIdTable() = default;

// The exclusive lock covers both search and insertion, so two threads cannot add the same key
// twice. The first key gets id 1.
FileId FileIdTable::intern(FileKey key) {
  std::unique_lock guard(impl_->lock);
  if (auto it = impl_->map.find(&key); it != impl_->map.end()) return FileId{it->second};
  if (impl_->keys.size() >= kMaxIds) fatal("out of file ids");
  impl_->keys.push_back(std::move(key));
  auto id = static_cast<std::uint16_t>(impl_->keys.size());
  // The map must point at the stored key, since the parameter dies on return.
  impl_->map.emplace(&impl_->keys.back(), id);
  return FileId{id};
}

// Id 0 throws. The reference outlives the lock because push_back on a deque moves no elements.
const FileKey& FileIdTable::lookup(FileId id) const {
  std::shared_lock guard(impl_->lock);
  check(id.value != 0 && id.value <= impl_->keys.size(), "file id out of range");
  return impl_->keys[id.value - 1];
}

std::size_t FileIdTable::size() const {
  std::shared_lock guard(impl_->lock);
  return impl_->keys.size();
}

namespace {
FileIdTable& global_table() {
  static FileIdTable* table = new FileIdTable();  // lives for the process
  return *table;
}
}  // namespace

FileId intern_file_id(FileKey key) { return global_table().intern(std::move(key)); }
const FileKey& lookup_file_id(FileId id) { return global_table().lookup(id); }

}  // namespace orvel::syntax
