#include "pending_records.h"

#include <map>
#include <memory>
#include <mutex>

namespace orvel {

const library::ElementRecord& pending_element_record(std::string_view name,
                                                     std::string_view type_name) {
  // The texts are the registry's literals, so the views outlive the map.
  static std::mutex mutex;
  static std::map<std::string_view, std::unique_ptr<library::ElementRecord>> records;
  std::lock_guard lock(mutex);
  auto& slot = records[type_name];
  if (!slot) {
    slot = std::make_unique<library::ElementRecord>();
    slot->name = name;
    slot->title = name;
    slot->type_name = type_name;
  }
  return *slot;
}

}  // namespace orvel
