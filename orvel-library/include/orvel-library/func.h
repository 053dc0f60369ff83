// Native function records.
#pragma once

#include <string_view>

namespace orvel::library {

struct FunctionRecord {
  std::string_view name;   // the language name ("to-dict")
  std::string_view title;  // "Construct" for every constructor
};

}  // namespace orvel::library
