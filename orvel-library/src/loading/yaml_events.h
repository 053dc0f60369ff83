// libyaml's events of a stream's first document, collected with their
// positions and alias targets; the YAML reader and the bibliography's YAML
// reader walk them. Collection stops at the first node nested deeper than
// kYamlNestingBudget, which a walker refuses when it gets there.
#pragma once

#include <yaml.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <map>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/loading/data_read_error.h"
#include "orvel-library/loading/yaml_format.h"
#include "yaml_input.h"

namespace orvel::library::yaml_events {

constexpr size_t kNoAnchor = SIZE_MAX;

struct Mark {
  size_t index = 0;  // in characters, as libyaml counts
  size_t line = 0, column = 0;
};

// 64 bytes: a document holds several events for every line, so their size
// is most of the memory a read writes and reads back.
struct Event {
  yaml_event_type_t type : 8;  // narrow, so the child count fits beside it
  bool plain = false;
  // A container's nodes, counted as they are collected (saturated): the
  // room its value is made with.
  uint32_t children = 0;
  Mark mark;
  union {
    std::string_view value{};  // a scalar's text, kept by the list
    size_t target;             // an alias's anchored event, or kNoAnchor
  };
  const char* tag = nullptr;  // a node's tag, NUL-ended and kept by the list; null if untagged
  size_t end = 0;             // one past the node's last event
};
static_assert(sizeof(void*) != 8 || sizeof(Event) == 64);

// The collected events in chunks, each twice as long as the one before: the
// list grows without moving what it holds, where a vector would move every
// event at each doubling and touch twice the memory it ends with.
class EventList {
 public:
  EventList() = default;
  EventList(const EventList&) = delete;
  EventList& operator=(const EventList&) = delete;
  ~EventList() {
    for (size_t i = 0; i < size_; ++i) (*this)[i].~Event();
    for (Event* chunk : chunks_) ::operator delete(chunk);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Event& operator[](size_t i) { return chunks_[chunk_of(i)][i + kFirst - first_of(chunk_of(i))]; }
  const Event& operator[](size_t i) const {
    return chunks_[chunk_of(i)][i + kFirst - first_of(chunk_of(i))];
  }
  const Event& back() const { return (*this)[size_ - 1]; }

  void push_back(Event&& e) {
    size_t chunk = chunk_of(size_);
    if (!chunks_[chunk])
      chunks_[chunk] = static_cast<Event*>(::operator new(first_of(chunk) * sizeof(Event)));
    new (&(*this)[size_]) Event(std::move(e));
    ++size_;
  }

  // A copy of `text` that lives as long as the list. The texts of a
  // document are packed into a few large blocks, so a scalar costs a copy
  // but no allocation of its own, and the list frees them all at once.
  std::string_view keep(const char* text, size_t n) {
    if (n == 0) return "";  // never a null pointer: string copies pass it on
    char* at = static_cast<char*>(texts_.allocate(n, 1));
    std::memcpy(at, text, n);
    return {at, n};
  }

 private:
  static constexpr size_t kFirst = 64;  // the first chunk's length, a power of two
  // Chunk c holds kFirst << c events; with the index biased by kFirst, the
  // chunk is the biased index's bit width past the first chunk's.
  static size_t chunk_of(size_t i) {
    return static_cast<size_t>(std::bit_width(i + kFirst) - std::bit_width(kFirst));
  }
  // Also chunk c's length: the biased index where it begins.
  static size_t first_of(size_t chunk) { return kFirst << chunk; }

  // Enough chunks for more events than memory holds.
  std::array<Event*, 48> chunks_{};
  size_t size_ = 0;
  std::pmr::monotonic_buffer_resource texts_{size_t{4096}};
};

// libyaml's marks count characters; a diagnostic wants bytes.
inline uint64_t byte_index(std::span<const uint8_t> data, size_t chars) {
  size_t i = 0;
  if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) i = 3;
  for (; i < data.size() && chars > 0; --chars) {
    ++i;
    while (i < data.size() && (data[i] & 0xC0) == 0x80) ++i;
  }
  return chars == 0 ? i : UINT64_MAX;
}

inline std::string at_line(const Mark& m) {
  return " at line " + std::to_string(m.line + 1) + " column " + std::to_string(m.column + 1);
}

// An event's texts freed: libyaml allocates them with malloc, and its own
// release also clears the whole event, which the next parse does anyway.
inline void release_event(yaml_event_t& e) {
  switch (e.type) {
    case YAML_SCALAR_EVENT:
      std::free(e.data.scalar.anchor);
      std::free(e.data.scalar.tag);
      std::free(e.data.scalar.value);
      break;
    case YAML_SEQUENCE_START_EVENT:
      std::free(e.data.sequence_start.anchor);
      std::free(e.data.sequence_start.tag);
      break;
    case YAML_MAPPING_START_EVENT:
      std::free(e.data.mapping_start.anchor);
      std::free(e.data.mapping_start.tag);
      break;
    case YAML_SEQUENCE_END_EVENT:
    case YAML_MAPPING_END_EVENT:
      break;
    default:
      yaml_event_delete(&e);
      break;
  }
}

class Events {
 public:
  explicit Events(std::span<const uint8_t> data) : data_(data) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, data.data(), data.size());
    input_.install(parser_, data);
  }
  ~Events() {
    input_.uninstall(parser_);
    yaml_parser_delete(&parser_);
  }
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  // The first document's events; false on a parser error. Collection stops
  // at the first node nested deeper than the budget, which conversion
  // refuses when it gets there, so a deep document is not held in memory.
  bool collect(EventList& out, bool& more_documents) {
    more_documents = false;
    yaml_event_t e;
    bool in_document = false;
    std::vector<size_t> open;
    std::map<std::string, size_t, std::less<>> anchors;
    while (true) {
      if (!yaml_parser_parse(&parser_, &e)) return false;
      yaml_event_type_t type = e.type;
      if (type == YAML_STREAM_END_EVENT) {
        yaml_event_delete(&e);
        return true;
      }
      if (type == YAML_DOCUMENT_START_EVENT) {
        yaml_event_delete(&e);
        if (in_document || done_) {
          more_documents = true;
          return true;
        }
        in_document = true;
        continue;
      }
      if (type == YAML_DOCUMENT_END_EVENT) {
        yaml_event_delete(&e);
        in_document = false;
        done_ = true;
        continue;
      }
      if (type == YAML_STREAM_START_EVENT) {
        yaml_event_delete(&e);
        continue;
      }
      Event ev;
      ev.type = type;
      ev.mark = {e.start_mark.index, e.start_mark.line, e.start_mark.column};
      const yaml_char_t* anchor = nullptr;
      const yaml_char_t* tag = nullptr;
      switch (type) {
        case YAML_ALIAS_EVENT: {
          auto it = anchors.find(reinterpret_cast<const char*>(e.data.alias.anchor));
          ev.target = it != anchors.end() ? it->second : kNoAnchor;
          break;
        }
        case YAML_SCALAR_EVENT:
          anchor = e.data.scalar.anchor;
          tag = e.data.scalar.tag;
          ev.value = out.keep(reinterpret_cast<const char*>(e.data.scalar.value),
                              e.data.scalar.length);
          ev.plain = e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
          break;
        case YAML_SEQUENCE_START_EVENT:
          anchor = e.data.sequence_start.anchor;
          tag = e.data.sequence_start.tag;
          break;
        case YAML_MAPPING_START_EVENT:
          anchor = e.data.mapping_start.anchor;
          tag = e.data.mapping_start.tag;
          break;
        default:
          break;
      }
      if (tag) {
        const auto* text = reinterpret_cast<const char*>(tag);
        ev.tag = out.keep(text, std::strlen(text) + 1).data();
      }
      size_t index = out.size();
      if (anchor) anchors[reinterpret_cast<const char*>(anchor)] = index;
      release_event(e);
      bool starts = type == YAML_SEQUENCE_START_EVENT || type == YAML_MAPPING_START_EVENT;
      bool ends = type == YAML_SEQUENCE_END_EVENT || type == YAML_MAPPING_END_EVENT;
      out.push_back(std::move(ev));
      if (!ends && !open.empty()) {
        uint32_t& n = out[open.back()].children;
        if (n != UINT32_MAX) ++n;
      }
      if (starts) {
        open.push_back(index);
        if (open.size() > static_cast<size_t>(kYamlNestingBudget)) return true;
      } else if (ends) {
        out[open.back()].end = index + 1;
        open.pop_back();
      }
      if (!starts && !ends) out[index].end = index + 1;
    }
  }

  // The next event, for a walk that takes them as they come; false on a
  // parser error. The caller deletes the event.
  bool next(yaml_event_t& e) { return yaml_parser_parse(&parser_, &e) != 0; }

  DataReadError parser_error() const {
    std::string detail = parser_.problem ? parser_.problem : "unknown error";
    if (parser_.error == YAML_READER_ERROR) {
      detail += " at byte " + std::to_string(parser_.problem_offset);
      auto at = saturate_u32(parser_.problem_offset);
      return {detail, LoadErrorPosition::range(at, at)};
    }
    if (parser_.error == YAML_MEMORY_ERROR) return {detail, LoadErrorPosition::none()};
    const yaml_mark_t& m = parser_.problem_mark;
    detail += at_line({m.index, m.line, m.column});
    if (parser_.context) {
      const yaml_mark_t& c = parser_.context_mark;
      detail += std::string(", ") + parser_.context + at_line({c.index, c.line, c.column});
    }
    return {detail, position(Mark{m.index, m.line, m.column})};
  }

  LoadErrorPosition position(const Mark& m) const {
    uint32_t at = saturate_u32(byte_index(data_, m.index));
    return LoadErrorPosition::range_line_column(at, at, saturate_u32(m.line),
                                                saturate_u32(m.column));
  }

 private:
  std::span<const uint8_t> data_;
  yaml_parser_t parser_;
  DecodedInput input_;
  bool done_ = false;
};

}  // namespace orvel::library::yaml_events
