// The tree toml++ parsed, as values. Included by each file that builds the
// parser (toml_reader.cpp, toml_reader_stream_floats.cpp) after its
// configuration: everything here is in an unnamed namespace, so each file
// gets its own copy, made for the parser that file builds.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container_runs.h"
#include "key_table.h"
#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/data_read_error.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/loading/toml_format.h"
#include "orvel-utils/stack.h"
#include "support/expect.h"
#include "support/result.h"
#include "text_runs.h"

namespace orvel::library {

namespace {

void two_digits(std::string& out, unsigned n) {
  out += static_cast<char>('0' + n / 10 % 10);
  out += static_cast<char>('0' + n % 10);
}

void date_text(std::string& out, const toml::date& d) {
  std::string year = std::to_string(d.year);
  out.append(year.size() < 4 ? 4 - year.size() : 0, '0').append(year);
  out += '-';
  two_digits(out, d.month);
  out += '-';
  two_digits(out, d.day);
}

void time_text(std::string& out, const toml::time& t) {
  two_digits(out, t.hour);
  out += ':';
  two_digits(out, t.minute);
  out += ':';
  two_digits(out, t.second);
  if (t.nanosecond == 0) return;
  std::string frac = std::to_string(t.nanosecond);
  frac.insert(0, 9 - std::min<size_t>(9, frac.size()), '0');
  while (frac.back() == '0') frac.pop_back();
  out += '.';
  out += frac;
}

void offset_text(std::string& out, const toml::time_offset& o) {
  if (o.minutes == 0) {
    out += 'Z';
    return;
  }
  int m = o.minutes;
  out += m < 0 ? '-' : '+';
  m = std::abs(m);
  two_digits(out, static_cast<unsigned>(m / 60));
  out += ':';
  two_digits(out, static_cast<unsigned>(m % 60));
}

// The datetime as its one-entry private dictionary, then the visitor's check.
Value datetime_to_toml_dict(std::string text) {
  Rc<DictRecord> record = DictRecord::with_room(1);
  record->map.insert(Str(kTomlDatetimeKey), Value::str(Str(text)));
  return ValueVisitor::record(std::move(record));
}

using TableEntry = std::pair<const toml::key*, toml::node*>;

bool written_before(const TableEntry& a, const TableEntry& b) {
  const toml::source_position& x = a.first->source().begin;
  const toml::source_position& y = b.first->source().begin;
  return x.line != y.line ? x.line < y.line : x.column < y.column;
}

// Up to this many entries a table is ordered on the stack: most tables are
// small, and a vector and the sort's buffer were two allocations each.
constexpr size_t kSmallTable = 16;

// The parsed tree into values. One conversion carves its small tables and
// arrays and its longer texts from runs it keeps, and takes keys met before
// from its key table: data repeats its record shapes and its texts, and
// each was an allocation, or a hash, of its own. Each table and array of
// the tree is emptied once its values are made, while its nodes are still
// in the cache: freeing the whole tree afterwards read it all from memory
// again, and took a fifth of the read.
class TomlConverter {
 public:
  // Entries in the order of their keys in the text, in one record with them.
  Rc<DictRecord> table_entries(toml::table& table) {
    std::array<TableEntry, kSmallTable> small;
    std::vector<TableEntry> large;
    std::span<TableEntry> entries;
    if (table.size() <= kSmallTable) {
      size_t n = 0;
      // An insertion sort, stable like the one for large tables.
      for (const auto& [k, v] : table) {
        size_t i = n++;
        TableEntry entry{&k, &v};
        for (; i > 0 && written_before(entry, small[i - 1]); --i) small[i] = small[i - 1];
        small[i] = entry;
      }
      entries = std::span(small).first(n);
    } else {
      large.reserve(table.size());
      for (const auto& [k, v] : table) large.emplace_back(&k, &v);
      std::stable_sort(large.begin(), large.end(), written_before);
      entries = large;
    }
    Rc<DictRecord> record = runs_.record(entries.size());
    // Keys in a table are distinct; the map copies the key before the value,
    // whose own keys may take its place in the table, is made.
    for (const auto& entry : entries)
      record->map.append_made(keys_.get(entry.first->str()),
                              [&] { return node_value(*entry.second); });
    table.clear();  // the entries' values are made; the tree's texts go with them
    return record;
  }

  // Dotted keys nest tables without a limit, so the walk runs through the
  // stack guard.
  Value node_value(toml::node& node) {
    bool nests = node.is_array() || node.is_table();
    if (!nests) return node_value_here(node);
    Value out;
    auto done = utils::maybe_grow_stack([&] { out = node_value_here(node); });
    support::expect(done.ok(), "stack room for a deeply nested TOML table");
    return out;
  }

 private:
  Value node_value_here(toml::node& node) {
    switch (node.type()) {
      case toml::node_type::string:
        return Value::str(texts_.passing_text(node.as_string()->get()));
      case toml::node_type::integer:
        return ValueVisitor::i64(node.as_integer()->get());
      case toml::node_type::floating_point:
        return ValueVisitor::f64(node.as_floating_point()->get());
      case toml::node_type::boolean:
        return ValueVisitor::boolean(node.as_boolean()->get());
      case toml::node_type::date: {
        std::string s;
        date_text(s, node.as_date()->get());
        return datetime_to_toml_dict(std::move(s));
      }
      case toml::node_type::time: {
        std::string s;
        time_text(s, node.as_time()->get());
        return datetime_to_toml_dict(std::move(s));
      }
      case toml::node_type::date_time: {
        const toml::date_time& dt = node.as_date_time()->get();
        std::string s;
        date_text(s, dt.date);
        s += 'T';
        time_text(s, dt.time);
        if (dt.offset) offset_text(s, *dt.offset);
        return datetime_to_toml_dict(std::move(s));
      }
      case toml::node_type::array: {
        toml::array& array = *node.as_array();
        EcoVec<Value> items = runs_.items(array.size());
        // Each item made in its slot, not moved in right after it was built.
        items.append_made(array.size(), [&](size_t i) { return node_value(array[i]); });
        array.clear();
        return ValueVisitor::seq(std::move(items));
      }
      case toml::node_type::table:
        return ValueVisitor::record(table_entries(*node.as_table()));
      case toml::node_type::none:
        break;
    }
    return ValueVisitor::none();
  }

  ContainerRuns runs_;
  TextRuns texts_;
  KeyTable keys_;
};

// toml++ counts lines from 1 at each LF and columns from 1 in characters.
uint64_t byte_offset(std::string_view text, const toml::source_position& pos) {
  size_t i = 0;
  for (toml::source_index line = 1; line < pos.line; ++line) {
    size_t nl = text.find('\n', i);
    if (nl == std::string_view::npos) return text.size();
    i = nl + 1;
  }
  for (toml::source_index col = 1; col < pos.column && i < text.size(); ++col) {
    ++i;
    while (i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// The parse's outcome: its tree as values, or its message with its span
// turned into byte offsets over the text.
support::Result<Value, DataReadError> parsed_toml_value(toml::parse_result& parsed,
                                                        std::string_view text) {
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    const toml::source_region& region = e.source();
    LoadErrorPosition pos = LoadErrorPosition::none();
    if (region.begin) {
      uint64_t start = byte_offset(text, region.begin);
      uint64_t end = region.end ? std::max(start, byte_offset(text, region.end)) : start;
      pos = LoadErrorPosition::range(saturate_u32(start), saturate_u32(end));
    }
    return support::err(DataReadError{std::string(e.description()), pos});
  }
  // The root is a dictionary even when it looks like a datetime.
  TomlConverter converter;
  return Value::dict(converter.table_entries(parsed.table()));
}

}  // namespace

}  // namespace orvel::library
