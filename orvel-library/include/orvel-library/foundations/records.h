// The shared records behind the dictionary, function, module, content,
// style and dynamic variants of Value.
#pragma once

#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/location.h"
#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/foundations/value.h"
#include "orvel-utils/bitset.h"
#include "orvel-utils/block_run.h"

namespace orvel::library {

// Builds an array value; the empty array needs no buffer.
Value make_array(std::vector<Value> items);

class DictRecord : public RcObject {
 public:
  // A record whose map keeps its first `n` entries in the same allocation.
  static Rc<DictRecord> with_room(size_t n);

  // Every record, with room or without, is freed whole through these; one
  // made in a run gives its place back to its block instead.
  static void* operator new(size_t size) { return ::operator new(size); }
  static void operator delete(void* p) noexcept { ::operator delete(p); }
  static void operator delete(DictRecord* record, std::destroying_delete_t) noexcept {
    utils::RunBlock* block = record->block_.block;
    record->~DictRecord();
    // A walk freeing a run's records gives their holds back a block at a
    // time, not one locked step per record.
    if (block)
      utils::RunBlock::let_go_counted(block);
    else
      ::operator delete(record);
  }

  OrderedMap<Value> map;

 private:
  friend class DictRecordRun;
  // A copy of a record is a record of its own, wherever the original lives.
  struct BlockLink {
    BlockLink() noexcept = default;
    BlockLink(const BlockLink&) noexcept {}
    BlockLink& operator=(const BlockLink&) noexcept { return *this; }
    utils::RunBlock* block = nullptr;
  };
  BlockLink block_;
};

// Makes `count` records with room for `room` entries each, a few dozen to an
// allocation: a call that answers many dictionaries of one shape (a
// pattern's matches) makes one allocation per block instead of one per
// record, and frees as few. A record kept after its neighbours are gone
// keeps its block's memory until it goes too. `block_places` records to a
// block, when not the usual few dozen.
class DictRecordRun {
 public:
  DictRecordRun(size_t room, size_t count,
                size_t block_places = utils::BlockRun::kBlockPlaces) noexcept;
  DictRecordRun(const DictRecordRun&) = delete;
  DictRecordRun& operator=(const DictRecordRun&) = delete;

  // The next record; past `count`, a record of its own.
  Rc<DictRecord> next();
  // The next record as an empty dictionary, its count passed straight to
  // the value: no emptied pointer is left behind to be reset.
  Value next_dict();

 private:
  DictRecord* next_record();
  size_t room_;
  utils::BlockRun places_;
};
Value make_dict(OrderedMap<Value> map = {});

// ---- Scopes and modules ----

struct Deprecation {
  const char* message;
  const char* until;  // optional second text, nullptr when absent
};

struct Binding {
  Value value;
  std::optional<uint8_t> capturer;  // 0 function, 1 context expression
  SpanBits span = kDetachedSpan;
  std::optional<uint8_t> category;
  const Deprecation* deprecation = nullptr;
};

class Scope {
 public:
  OrderedMap<Binding> bindings;
  uint8_t flag = 0;
  std::optional<uint8_t> category;
};

class ModuleRecord : public RcObject {
 public:
  Scope scope;
  Value content;
  std::optional<uint16_t> file;
};

// ---- Functions ----

// A closure written in the language; the evaluator makes and calls it.
class ClosureRecord : public RcObject {
 public:
  virtual ~ClosureRecord() = default;
  // The name of a closure defined as `let f(x) = ..`, or nothing.
  virtual std::optional<std::string_view> name() const = 0;
  // Feeds the closure's syntax, defaults, captured scope and parameters.
  virtual Hash128 compute_hash() const = 0;
  Hash128 hash() const {
    return cell_.get_or_compute([&] { return compute_hash(); });
  }

 private:
  HashCell cell_;
};

class PluginFuncRecord : public RcObject {
 public:
  Rc<ByteSource> module_bytes;
  Hash128 plugin_hash;
  Str name;
};

// A function with pre-applied arguments.
class WithRecord : public RcObject {
 public:
  Value func;  // a Func
  Value args;  // an Args
};

// ---- Content ----

// The header of a content allocation; the element's data follows in the
// derived class, so header and data are one allocation.
class ContentHeader : public RcObject {
 public:
  ContentHeader() = default;
  ContentHeader(const ContentHeader&) = default;
  virtual ~ContentHeader() = default;

  std::optional<uint64_t> label;
  std::optional<Location> location;
  utils::InlineBitSet lifecycle;
  mutable HashCell hash;  // of the element data; cleared when the element changes
};

struct ElementRecord;  // element.h

// ---- Dynamic values ----

class DynamicValue : public RcObject {
 public:
  virtual ~DynamicValue() = default;
  virtual std::string debug() const = 0;
  virtual std::string repr() const = 0;
  virtual Hash128 type_id() const = 0;
  // The type's own comparison; only called with a Dyn of the same identity.
  virtual bool eq_same_type(const DynamicValue& other) const = 0;
  virtual const TypeRecord& type() const = 0;
  virtual void hash(DynHasher& h) const = 0;
  bool equal(const Value& other) const {
    return other.is(ValueKind::Dyn) && other.as_dyn()->type_id() == type_id() &&
           eq_same_type(*other.as_dyn());
  }
};

// Downcasts a dynamic value by its type identity.
template <class T>
const T* dyn_cast(const Value& v) {
  if (!v.is(ValueKind::Dyn) || v.as_dyn()->type_id() != T::kTypeId) return nullptr;
  return static_cast<const T*>(v.as_dyn().get());
}

}  // namespace orvel::library
