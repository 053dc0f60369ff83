/*
 * Checks scope names and swaps each one for an integer id. Scope::parse validates a name and then
 * interns it in one table shared by the process; parse_scope_list does this for each word of a
 * list. Ids lead back to names through the same table, which never drops an entry.
 */
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "internal.h"

namespace orvel::library::highlight {
namespace {

// Every scope name ever seen, for the process: definitions and themes name
// a few hundred, so the table stays small.
class ScopeTable {
 public:
  std::uint32_t intern(std::string_view name) {
    {
      std::shared_lock lock(mutex_);
      if (auto it = ids_.find(name); it != ids_.end()) return it->second;
    }
    std::unique_lock lock(mutex_);
    // Another thread may have added the name between the two locks; without this second look one
    // name could get two ids.
    if (auto it = ids_.find(name); it != ids_.end()) return it->second;
    names_.emplace_back(name);
    auto id = static_cast<std::uint32_t>(names_.size() - 1);
    // The key has to view the stored string, since the caller's text may be gone after the call.
    ids_.emplace(names_.back(), id);
    return id;
  }
  std::string_view name(std::uint32_t id) {
    std::shared_lock lock(mutex_);
    // The view stays valid after the lock is released because stored names are neither changed nor
    // removed.
    return names_.at(id);
  }

 private:
  std::shared_mutex mutex_;
  std::deque<std::string> names_;  // stable addresses for the keys below
  std::unordered_map<std::string_view, std::uint32_t> ids_;
};

ScopeTable& scope_table() {
  static ScopeTable table;
  return table;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

support::Result<Scope, std::string> Scope::parse(std::string_view name) {
  bool valid = !name.empty() && name.front() != '.' && name.back() != '.' &&
               name.find("..") == std::string_view::npos;
  for (char c : name) valid = valid && !is_space(c);
  if (!valid) return support::err(std::string("Invalid scope: ") + std::string(name));
  return Scope(scope_table().intern(name));
}

std::string_view Scope::name() const { return scope_name_of(id_); }

std::string_view scope_name_of(std::uint32_t id) { return scope_table().name(id); }

support::Result<ScopeIds, std::string> parse_scope_list(std::string_view text) {
  ScopeIds ids;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Reached when only whitespace was left, so blank text gives an empty list and not an error.
    if (i == start) break;
    LW_TRY(Scope scope, Scope::parse(text.substr(start, i - start)));
    ids.push_back(scope.id());
  }
  return ids;
}

}  // namespace orvel::library::highlight
