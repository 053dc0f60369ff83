/*
 * Keeps one process-wide list from element type names to the functions that write their alternate
 * debug text; lookups give null for an unregistered type.
 */
#include "orvel-library/foundations/alternate_debug.h"

#include <utility>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "support/expect.h"

namespace orvel::library {

namespace {

// A dozen entries at most: a scan beats a map, and debug texts are rare.
std::vector<std::pair<std::string_view, AlternateDebugWriter>>& writers() {
  // Built on first use, so a registration during static initialisation elsewhere finds a usable
  // list.
  static std::vector<std::pair<std::string_view, AlternateDebugWriter>> list;
  return list;
}

AlternateDebugWriter writer_of(std::string_view type_name) {
  for (const auto& [name, writer] : writers())
    if (name == type_name) return writer;
  return nullptr;
}

}  // namespace

bool register_alternate_debug(std::string_view type_name, AlternateDebugWriter writer) {
  support::expect(writer_of(type_name) == nullptr, "one alternate debug writer per element");
  // The list stores a view of the name, so its characters must outlive the list.
  writers().emplace_back(type_name, writer);
  return true;
}

AlternateDebugWriter alternate_debug_writer(const ElementRecord& elem) {
  return writer_of(elem.type_name);
}

}  // namespace orvel::library
