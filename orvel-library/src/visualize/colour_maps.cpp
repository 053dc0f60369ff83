/*
 * Turns byte tables of RGB rows into arrays of colours and publishes them as the module `map`,
 * built on first request and shared afterwards.
 */
#include "orvel-library/visualize/colour_maps.h"

#include <cstdint>

#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native.h"

namespace orvel::library {

namespace {

// Points at static rows of red, green and blue; count must match the number of rows, since
// map_array trusts it.
struct ColourMapTable {
  const char* name;
  const uint8_t (*rows)[3];
  size_t count;
};

#include "colour_map_tables.inc"

Value map_array(const ColourMapTable& table) {
  EcoVec<Value> colours;
  colours.reserve(table.count);
  for (size_t i = 0; i < table.count; ++i) {
    Color c;
    // Byte 51 becomes 0.2 and 255 becomes 1. Alpha is fixed at full opacity.
    c.process = {ColorSpace::Rgb,
                 {static_cast<float>(table.rows[i][0]) / 255.0f, static_cast<float>(table.rows[i][1]) / 255.0f,
                  static_cast<float>(table.rows[i][2]) / 255.0f, 1.0f}};
    colours.push_back(Value::color(c));
  }
  return Value::array(std::move(colours));
}

}  // namespace

Value build_colour_maps() {
  Scope scope;
  for (const ColourMapTable& table : kColourMapTables) define_constant(scope, table.name, map_array(table));
  return new_module("map", std::move(scope));
}

const Value& colour_maps_module() {
  static const Value module = build_colour_maps();
  return module;
}

}  // namespace orvel::library
