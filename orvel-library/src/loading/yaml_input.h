// The whole input handed to libyaml as its decoded buffer, for a text its
// reader would pass through unchanged: libyaml then never copies the bytes
// in blocks nor decodes them a character at a time.
#pragma once

#include <yaml.h>

#include <cstdint>
#include <memory>
#include <span>

namespace orvel::library::yaml_events {

class DecodedInput {
 public:
  // Installs the text as `parser`'s buffer, or leaves the parser as it was
  // when the reader would refuse or transcode it (so its errors stay its own).
  void install(yaml_parser_t& parser, std::span<const uint8_t> data);
  // Gives the parser its own buffer back, for yaml_parser_delete to free.
  void uninstall(yaml_parser_t& parser);

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  yaml_char_t* own_start_ = nullptr;
  yaml_char_t* own_end_ = nullptr;
};

}  // namespace orvel::library::yaml_events
