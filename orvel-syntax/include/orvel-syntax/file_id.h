// The process-wide file-id interner: a file's key (optional package and path
// inside its root) maps to a 16-bit id handed out in order from 1. Keys are
// never removed, so ids stay valid for the life of the process.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "orvel-syntax/package.h"
#include "orvel-syntax/path.h"
#include "orvel-syntax/span.h"

namespace orvel::syntax {

struct FileKey {
  std::optional<PackageSpecification> package;
  RootRelativePath path;
  friend bool operator==(const FileKey&, const FileKey&) = default;
};

// One interner; the process uses the one behind intern_file_id. Separate
// tables exist for tests of the id limit.
class FileIdTable {
 public:
  static constexpr std::size_t kMaxIds = 65535;
  FileIdTable();
  ~FileIdTable();
  FileIdTable(const FileIdTable&) = delete;
  FileIdTable& operator=(const FileIdTable&) = delete;

  // The id of `key`; stops the operation with "out of file ids" when all
  // 65,535 ids are taken by other keys.
  FileId intern(FileKey key);
  // The key of an id handed out by this table (fatal for any other id).
  const FileKey& lookup(FileId id) const;
  std::size_t size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

FileId intern_file_id(FileKey key);
const FileKey& lookup_file_id(FileId id);

}  // namespace orvel::syntax
