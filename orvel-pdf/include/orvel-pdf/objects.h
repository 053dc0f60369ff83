// The PDF object layer: indirect objects numbered in creation order, each
// written into its own buffer, joined at `finish` behind a classic xref.
//
// Values are written in place through `Obj`, `Dict` and `Array`; a `Dict` or
// `Array` closes itself when it goes out of scope and reports how many
// entries it held, so the validator can check the implementation limits
// without a second pass. Objects may be allocated before they are written
// (a page needs its parent's number), and each is written exactly once.
//
// Streams are kept raw until `finish`, which compresses them with Flate
// (zlib level 6) on the engine's worker pool and joins the objects in their
// number order, so the bytes never depend on how many jobs ran.
//
// Not thread-safe: one writer belongs to one export.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::pdf {

// Stream data that its owner makes when a file is written, possibly on a
// worker thread, and keeps for later files: the raw bytes and their Flate
// form. Each call gives the same bytes every time, from any thread.
class DeferredStreamData {
 public:
  virtual ~DeferredStreamData() = default;
  virtual std::string_view raw() const = 0;
  virtual std::string_view flate() const = 0;
};

// Flate (zlib, level 6). Data of 512 KiB and more is compressed in fixed
// chunks of 256 KiB on the worker pool, each primed with the 32 KiB before
// it, and joined into one zlib stream: the bytes never depend on the
// number of jobs.
std::string flate_compress(std::string_view data);

struct Ref {
  std::uint32_t id = 0;
  friend bool operator==(Ref, Ref) = default;
};

// The extremes of what was written, for the implementation limits.
struct WriteStats {
  std::size_t longest_string = 0;  // bytes
  std::size_t longest_name = 0;    // bytes, before # escapes
  std::size_t longest_array = 0;
  std::size_t largest_dict = 0;
  float largest_real = 0;  // magnitude
  bool non_finite = false;
};

// Writes a real as `write_pdf_number` does, noting it in the stats; a
// non-finite value writes 0 and marks the stats, so that finish refuses.
char* write_noted_number(char* buf, float v, WriteStats& stats);

class Dict;
class Array;

class Obj {
 public:
  void null();
  void boolean(bool v);
  void integer(std::int64_t v);
  // Non-finite values write 0 and mark the stats; finish then refuses.
  void real(float v);
  void name(std::string_view v);
  // A byte string, written literally with escapes.
  void string(std::string_view bytes);
  void hex_string(std::string_view bytes);
  // A text string: printable ASCII as is, anything else as UTF-16BE.
  void text(std::string_view utf8);
  void ref(Ref r);
  // PDF date text "D:..." is a string too; so is everything else unusual.
  Dict dict();
  Array array();

 private:
  friend class Dict;
  friend class Array;
  friend class Objects;
  Obj(std::string& out, WriteStats& stats, int depth, bool pretty)
      : out_(&out), stats_(&stats), depth_(depth), pretty_(pretty) {}
  std::string* out_;
  WriteStats* stats_;
  int depth_;
  bool pretty_;
};

class Dict {
 public:
  Dict(const Dict&) = delete;
  Dict& operator=(const Dict&) = delete;
  ~Dict();
  Obj key(std::string_view name);
  // Shorthands for the common entries.
  Dict& name(std::string_view key, std::string_view value);
  Dict& ref(std::string_view key, Ref value);
  Dict& integer(std::string_view key, std::int64_t value);
  std::size_t count() const { return count_; }

 private:
  friend class Obj;
  friend class Objects;
  // A bare dictionary writes its entries without the delimiters (a stream's,
  // whose /Length is only known at finish).
  Dict(std::string& out, WriteStats& stats, int depth, bool pretty, bool bare);
  std::string* out_;
  WriteStats* stats_;
  int depth_;
  bool pretty_;
  bool bare_;
  std::size_t count_ = 0;
};

class Array {
 public:
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  ~Array();
  Obj push();
  Array& real(float v);
  Array& integer(std::int64_t v);
  Array& ref(Ref r);
  std::size_t count() const { return count_; }

 private:
  friend class Obj;
  Array(std::string& out, WriteStats& stats, int depth, bool pretty);
  // Reals gather here and reach the buffer a few dozen at a time (widths
  // and boxes are long runs of them); anything else written first flushes.
  void flush();
  std::string* out_;
  WriteStats* stats_;
  int depth_;
  bool pretty_;
  std::size_t count_ = 0;
  std::uint32_t pending_size_ = 0;
  char pending_[480];
};

struct Trailer {
  Ref root;
  std::optional<Ref> info;
  // The first /ID entry comes from this text when given, else from the body.
  std::optional<std::string> identifier;
};

class Objects {
 public:
  explicit Objects(bool pretty) : pretty_(pretty) {}
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;

  Ref alloc();
  // Writes the value of an allocated object; once per object.
  Obj object(Ref r);
  // Makes `r` a stream over `data`; the caller adds the dictionary's other
  // entries. Pretty output never compresses.
  Dict stream(Ref r, std::string data, bool compress);
  // Objects written elsewhere as PDF syntax (the pages of embedded PDFs):
  // a value, or a stream's dictionary entries without /Length and its
  // data, kept as they are.
  // A stream whose data `source` gives at finish: its Flate form, or the
  // raw bytes in pretty output. The caller adds the dictionary's entries.
  Dict deferred_stream(Ref r, std::shared_ptr<const DeferredStreamData> source);
  void raw(Ref r, std::string body);
  void raw_stream(Ref r, std::string entries, std::string data);

  std::size_t count() const { return slots_.size(); }
  WriteStats& stats() { return stats_; }
  const WriteStats& stats() const { return stats_; }
  bool pretty() const { return pretty_; }

  // The whole file. `jobs` is the number of parallel compression jobs
  // (0: one per pool thread and the caller); it never changes the bytes.
  std::string finish(std::string_view version, const Trailer& trailer, unsigned jobs);

 private:
  struct Slot {
    std::string body;  // the value, or a stream's dictionary entries
    std::string data;
    bool written = false;
    bool is_stream = false;
    bool compress = false;
    std::shared_ptr<const DeferredStreamData> deferred;
    std::string_view view;  // the deferred data, once fetched at finish
  };
  Slot& slot(Ref r);
  // Replaces the data of every stream to compress by its Flate form.
  void compress_streams(unsigned jobs);
  void append_object(std::string& out, const Slot& s, std::uint32_t id) const;

  bool pretty_;
  std::deque<Slot> slots_;  // deque: buffers in use stay put while more are allocated
  WriteStats stats_;
};

}  // namespace orvel::pdf
