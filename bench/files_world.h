// A world of data files held in memory, for benchmarks whose elements load
// files (bibliographies, images) as a document's calls would.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/world.h"
#include "orvel-syntax/file_id.h"

namespace bench_files {

namespace lib = orvel::library;

inline orvel::syntax::FileId file_id(std::string_view path) {
  orvel::syntax::FileKey key;
  key.path = *orvel::syntax::RootRelativePath::parse(path);
  return orvel::syntax::intern_file_id(std::move(key));
}

inline lib::Rc<lib::ByteSource> bytes_of(std::string_view s) {
  return lib::byte_vector(std::vector<uint8_t>(s.begin(), s.end()));
}

// Data files from memory; sources are not served.
class FilesWorld final : public lib::World {
 public:
  lib::SourceAnswer source(orvel::syntax::FileId id) const override {
    return support::err(lib::FileError{lib::FileError::Kind::NotFound,
                                       orvel::syntax::lookup_file_id(id).path.text(), {}, {}});
  }
  lib::FileAnswer file(orvel::syntax::FileId id) const override {
    auto it = files_.find(id.value);
    if (it == files_.end()) return World::file(id);
    return it->second;
  }
  void add(std::string_view path, std::string_view data) { files_[file_id(path).value] = bytes_of(data); }

 private:
  std::map<uint16_t, lib::Rc<lib::ByteSource>> files_;
};

}  // namespace bench_files
