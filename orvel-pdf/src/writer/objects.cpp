/*
 * Serialises PDF values into text and assembles numbered objects into a finished file. A caller
 * takes a number from alloc(), writes that object once through what object() or a stream method
 * returns, and ends with finish(). The writers append to their slot's body and close their
 * brackets in destructors, so a nested writer must be gone before its parent writes again.
 * Extremes such as the longest name or largest real gather in one shared WriteStats. finish()
 * compresses streams in parallel, then lays out the objects in number order, followed by the
 * cross-reference table and trailer.
 */
#include "orvel-pdf/objects.h"

#include <unicode/utf8.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "append_in_place.h"
#include "number_format.h"
#include "orvel-pdf/number.h"
#include "orvel-utils/hash.h"
#include "orvel-utils/parallel.h"
#include "support/expect.h"

namespace orvel::pdf {

namespace {

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// Bytes a name holds as they are: printable ASCII but for '#' and the
// delimiters. A table, as names are checked byte by byte.
constexpr auto kRegularNameByte = [] {
  struct Table {
    bool regular[256];
  } t{};
  for (int c = 0x21; c <= 0x7E; ++c) t.regular[c] = true;
  for (unsigned char c : std::string_view("#()<>[]{}/%")) t.regular[c] = false;
  return t;
}();

bool is_regular_name_byte(unsigned char c) { return kRegularNameByte.regular[c]; }

// Bytes a literal string holds as they are: printable ASCII but for the
// parentheses and the backslash.
bool is_plain_string_byte(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '(' && c != ')' && c != '\\'; }

constexpr char kHex[] = "0123456789ABCDEF";

void append_hex_byte(std::string& out, unsigned char c) {
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

void append_integer(std::string& out, std::int64_t v) {
  // The longest value, the lowest 64-bit integer, takes 20 characters, so the conversion cannot
  // run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string deflate(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                     reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
  support::expect(rc == Z_OK, "zlib compresses into a buffer of compressBound bytes");
  out.resize(size);
  return out;
}

// Chunk boundaries depend on the data's length alone, so the same input gives the same bytes
// however many workers run.
constexpr std::size_t kFlateChunk = 256 * 1024;
constexpr std::size_t kFlateWindow = 32 * 1024;

// One chunk as raw deflate data ending on a byte boundary (the last one
// ending the stream), its back references free to reach into `primer`.
std::string deflate_chunk(std::string_view primer, std::string_view chunk, bool last) {
  z_stream z{};
  // Negative window bits ask for raw deflate without header or checksum; flate_compress() writes
  // one of each around the joined chunks.
  int rc = deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  support::expect(rc == Z_OK, "zlib starts a raw stream");
  if (!primer.empty()) {
    rc = deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(primer.data()), static_cast<uInt>(primer.size()));
    support::expect(rc == Z_OK, "zlib takes a primer");
  }
  // deflateBound allows for a single finishing call; the extra bytes leave room for the empty
  // block a sync flush adds.
  std::string out(deflateBound(&z, static_cast<uLong>(chunk.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
  z.avail_in = static_cast<uInt>(chunk.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  rc = ::deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  support::expect(rc == (last ? Z_STREAM_END : Z_OK) && z.avail_in == 0, "zlib compresses a chunk in one call");
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string flate_compress(std::string_view data) {
  // Below 512 KiB there would be fewer than two full chunks, so one plain zlib call does.
  if (data.size() < 2 * kFlateChunk) return deflate(data);
  std::size_t n = (data.size() + kFlateChunk - 1) / kFlateChunk;
  auto parts = utils::parallel_map(n, [&](std::size_t i) {
    // Chunk 1 starts at 262144 and is primed with the 32768 bytes before it, from 229376; chunk 0
    // has nothing before it and gets an empty primer.
    std::size_t at = i * kFlateChunk, primed = std::min(kFlateWindow, at);
    return deflate_chunk(data.substr(at - primed, primed), data.substr(at, kFlateChunk), i + 1 == n);
  });
  std::size_t total = 6;
  for (const std::string& p : parts) total += p.size();
  std::string out;
  out.reserve(total);
  out += "\x78\x9C";  // zlib header: deflate, 32 KiB window, default level
  uLong adler = adler32(0L, Z_NULL, 0);
  for (std::size_t i = 0; i < n; ++i) {
    out += parts[i];
    std::string_view chunk = data.substr(i * kFlateChunk, kFlateChunk);
    // Summed per chunk and then combined by length, which gives the checksum of the whole input,
    // as the zlib trailer needs.
    uLong part = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    adler = adler32_combine(adler, part, static_cast<z_off_t>(chunk.size()));
  }
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
  return out;
}

namespace {

// The formatter inlined: reals are most of what dictionaries hold.
[[gnu::always_inline]] inline char* note_and_write_number(char* buf, float v, WriteStats& stats) {
  char* end = number_format::format_number(buf, v);
  // PDF has no notation for infinity or NaN: a zero keeps the syntax valid, and the flag records
  // that a value was lost.
  if (!end) [[unlikely]] {
    stats.non_finite = true;
    *buf = '0';
    return buf + 1;
  }
  stats.largest_real = std::max(stats.largest_real, std::fabs(v));
  return end;
}

}  // namespace

char* write_noted_number(char* buf, float v, WriteStats& stats) { return note_and_write_number(buf, v, stats); }

// ---- values ----

void Obj::null() { *out_ += "null"; }
void Obj::boolean(bool v) { *out_ += v ? "true" : "false"; }
void Obj::integer(std::int64_t v) { append_integer(*out_, v); }

void Obj::real(float v) {
  append_in_place<kMaxPdfNumber>(*out_, [&](char* at) { return note_and_write_number(at, v, *stats_); });
}

void Obj::name(std::string_view v) {
  // Measured before escaping, so #20 counts as the one byte it stands for.
  stats_->longest_name = std::max(stats_->longest_name, v.size());
  *out_ += '/';
  if (std::all_of(v.begin(), v.end(), [](unsigned char c) { return is_regular_name_byte(c); })) {
    *out_ += v;
    return;
  }
  for (unsigned char c : v) {
    // A name cannot hold NUL, not even as #00.
    if (c == 0) continue;
    // The name "A B" comes out as /A#20B.
    if (is_regular_name_byte(c)) {
      *out_ += static_cast<char>(c);
    } else {
      *out_ += '#';
      append_hex_byte(*out_, c);
    }
  }
}

void Obj::string(std::string_view bytes) {
  stats_->longest_string = std::max(stats_->longest_string, bytes.size());
  *out_ += '(';
  for (std::size_t i = 0; i < bytes.size();) {
    // Runs of plain bytes in one append: most strings are nothing else.
    std::size_t run = i;
    while (run < bytes.size() && is_plain_string_byte(static_cast<unsigned char>(bytes[run]))) ++run;
    out_->append(bytes.data() + i, run - i);
    if (run == bytes.size()) break;
    i = run + 1;
    unsigned char c = static_cast<unsigned char>(bytes[run]);
    switch (c) {
      case '(': case ')': case '\\':
        *out_ += '\\';
        *out_ += static_cast<char>(c);
        break;
      case '\n': *out_ += "\\n"; break;
      case '\r': *out_ += "\\r"; break;
      default: {  // the other control bytes and the 8-bit ones
        char buf[5];
        // Three digits in full, since a shorter escape would swallow a digit that follows: byte 7
        // before the character 1 becomes \0071.
        std::snprintf(buf, sizeof buf, "\\%03o", c);
        *out_ += buf;
      }
    }
  }
  *out_ += ')';
}

void Obj::hex_string(std::string_view bytes) {
  stats_->longest_string = std::max(stats_->longest_string, bytes.size());
  *out_ += '<';
  for (unsigned char c : bytes) append_hex_byte(*out_, c);
  *out_ += '>';
}

void Obj::text(std::string_view utf8) {
  bool ascii = std::all_of(utf8.begin(), utf8.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
  if (ascii) return string(utf8);
  // UTF-16BE behind its byte-order mark; invalid UTF-8 becomes U+FFFD.
  std::string be = "\xFE\xFF";
  auto put = [&](std::uint32_t u) {
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  };
  std::int32_t i = 0, n = static_cast<std::int32_t>(utf8.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(utf8.data(), i, n, c);
    if (c < 0) c = 0xFFFD;
    if (c >= 0x10000) {
      // Beyond the 16-bit range a surrogate pair is needed: U+1F600 leaves 0xF600, which gives
      // D83D and DE00.
      std::uint32_t v = static_cast<std::uint32_t>(c) - 0x10000;
      put(0xD800 + (v >> 10));
      put(0xDC00 + (v & 0x3FF));
    } else {
      put(static_cast<std::uint32_t>(c));
    }
  }
  hex_string(be);
}

void Obj::ref(Ref r) {
  append_integer(*out_, r.id);
  *out_ += " 0 R";
}

Dict Obj::dict() { return Dict(*out_, *stats_, depth_, pretty_, false); }
Array Obj::array() { return Array(*out_, *stats_, depth_, pretty_); }

// ---- dictionaries ----

Dict::Dict(std::string& out, WriteStats& stats, int depth, bool pretty, bool bare)
    : out_(&out), stats_(&stats), depth_(depth), pretty_(pretty), bare_(bare) {
  // A bare dictionary is a stream's: append_object() adds the outer brackets along with Length,
  // which is known only once the data is final.
  if (!bare_) *out_ += "<<";
}

Dict::~Dict() {
  stats_->largest_dict = std::max(stats_->largest_dict, count_);
  if (bare_) return;
  if (pretty_ && count_ > 0) {
    *out_ += '\n';
    indent(*out_, depth_);
  }
  *out_ += ">>";
}

// The key is written at once, and the caller must follow it with one value through the returned
// writer; count_ already includes the entry.
Obj Dict::key(std::string_view name) {
  if (pretty_) {
    *out_ += '\n';
    indent(*out_, depth_ + 1);
  } else if (count_ > 0 || bare_) {
    *out_ += ' ';
  }
  ++count_;
  Obj k(*out_, *stats_, depth_ + 1, pretty_);
  k.name(name);
  *out_ += ' ';
  return k;
}

Dict& Dict::name(std::string_view key_name, std::string_view value) {
  key(key_name).name(value);
  return *this;
}
Dict& Dict::ref(std::string_view key_name, Ref value) {
  key(key_name).ref(value);
  return *this;
}
Dict& Dict::integer(std::string_view key_name, std::int64_t value) {
  key(key_name).integer(value);
  return *this;
}

// ---- arrays ----

Array::Array(std::string& out, WriteStats& stats, int depth, bool pretty)
    : out_(&out), stats_(&stats), depth_(depth), pretty_(pretty) {
  *out_ += '[';
}

Array::~Array() {
  stats_->longest_array = std::max(stats_->longest_array, count_);
  // real() keeps a spare byte beyond its separator and number, so the bracket fits without a flush
  // first.
  pending_[pending_size_++] = ']';
  flush();
}

void Array::flush() {
  out_->append(pending_, pending_size_);
  pending_size_ = 0;
}

Obj Array::push() {
  // Pending reals must reach the output first, because the returned writer appends there directly.
  if (pending_size_ > 0) flush();
  if (count_++ > 0) *out_ += ' ';
  return Obj(*out_, *stats_, depth_, pretty_);
}
Array& Array::real(float v) {
  // Arrays of reals (widths, boxes, dashes) are most of what a file's
  // dictionaries hold: each goes with its separator into the pending bytes.
  if (pending_size_ + kMaxPdfNumber + 2 > sizeof pending_) flush();
  char* at = pending_ + pending_size_;
  *at = ' ';
  // The first number overwrites the space just stored; later ones start after it.
  char* end = note_and_write_number(at + (count_++ > 0), v, *stats_);
  pending_size_ = static_cast<std::uint32_t>(end - pending_);
  return *this;
}
Array& Array::integer(std::int64_t v) {
  push().integer(v);
  return *this;
}
Array& Array::ref(Ref r) {
  push().ref(r);
  return *this;
}

// ---- objects ----

Ref Objects::alloc() {
  // Numbers start at 1, so object 1 lives in slots_[0]; number 0 is the head of the
  // cross-reference table's free list.
  slots_.emplace_back();
  return Ref{static_cast<std::uint32_t>(slots_.size())};
}

Objects::Slot& Objects::slot(Ref r) {
  support::expect(r.id >= 1 && r.id <= slots_.size(), "a PDF object is allocated before it is written");
  Slot& s = slots_[r.id - 1];
  support::expect(!s.written, "a PDF object is written once");
  // Marked when the writer is handed out, not when its text is complete, so a second request for
  // the number fails at once.
  s.written = true;
  return s;
}

Obj Objects::object(Ref r) { return Obj(slot(r).body, stats_, 0, pretty_); }

Dict Objects::stream(Ref r, std::string data, bool compress) {
  Slot& s = slot(r);
  s.is_stream = true;
  // Pretty output leaves streams readable, so it overrides the caller's wish to compress.
  s.compress = compress && !pretty_;
  s.data = std::move(data);
  return Dict(s.body, stats_, 0, pretty_, true);
}

Dict Objects::deferred_stream(Ref r, std::shared_ptr<const DeferredStreamData> source) {
  Slot& s = slot(r);
  s.is_stream = true;
  // Must match the choice between raw() and flate() in compress_streams(), since append_object()
  // writes Filter from this flag.
  s.compress = !pretty_;
  s.deferred = std::move(source);
  return Dict(s.body, stats_, 0, pretty_, true);
}

void Objects::raw(Ref r, std::string body) { slot(r).body = std::move(body); }

void Objects::raw_stream(Ref r, std::string entries, std::string data) {
  Slot& s = slot(r);
  s.is_stream = true;
  s.body = std::move(entries);
  s.data = std::move(data);
}

void Objects::append_object(std::string& out, const Slot& s, std::uint32_t id) const {
  append_integer(out, id);
  out += " 0 obj\n";
  if (!s.is_stream) {
    out += s.body;
  } else {
    const std::string_view sep = pretty_ ? "\n  " : " ";
    out += "<<";
    out += s.body;
    if (s.compress) {
      out += sep;
      out += "/Filter /FlateDecode";
    }
    out += sep;
    out += "/Length ";
    std::string_view data = s.deferred ? s.view : std::string_view(s.data);
    // The length is that of the stored bytes, so compress_streams() must have run before; the line
    // break ahead of endstream is not counted.
    append_integer(out, static_cast<std::int64_t>(data.size()));
    out += pretty_ ? "\n>>\nstream\n" : ">>\nstream\n";
    out += data;
    out += "\nendstream";
  }
  out += "\nendobj\n";
}

void Objects::compress_streams(unsigned jobs) {
  std::vector<Slot*> packed, deferred;
  std::size_t raw = 0;
  for (Slot& s : slots_) {
    // Deferred slots are tested first, because outside pretty mode their compress flag is set too,
    // while their bytes do not come from data.
    if (s.deferred) {
      deferred.push_back(&s);
    } else if (s.compress) {
      packed.push_back(&s);
      raw += s.data.size();
    }
  }
  if (packed.empty() && deferred.empty()) return;
  std::size_t parts = jobs == 0 ? utils::worker_count() + 1 : jobs;
  parts = std::max<std::size_t>(1, std::min(parts, packed.size()));
  // Runs of about equal raw bytes; each stream is compressed on its own, so
  // where the runs split never shows in the output.
  std::vector<std::size_t> bounds{0};
  std::size_t seen = 0;
  // A run ends once the bytes seen reach its share: sizes 50, 10 and 40 in two parts split after
  // the first. A large last stream may leave an empty final run, which does no work.
  for (std::size_t i = 0; i < packed.size() && bounds.size() < parts; ++i) {
    seen += packed[i]->data.size();
    if (seen * parts >= raw * bounds.size()) bounds.push_back(i + 1);
  }
  bounds.push_back(packed.size());
  std::size_t runs = packed.empty() ? 0 : bounds.size() - 1;
  // Deferred data is made (and compressed, once for its owner) each on a
  // job of its own: its size is unknown until then.
  auto job = [&](std::size_t j) {
    // Indices below runs are groups of packed streams; those after pick one deferred source each.
    if (j >= runs) {
      Slot& s = *deferred[j - runs];
      s.view = pretty_ ? s.deferred->raw() : s.deferred->flate();
      return 0;
    }
    // A slot belongs to one run only, so jobs replace data in place without locking.
    for (std::size_t i = bounds[j]; i < bounds[j + 1]; ++i) packed[i]->data = flate_compress(packed[i]->data);
    return 0;
  };
  if (runs + deferred.size() == 1) {
    job(0);
  } else {
    utils::parallel_map(runs + deferred.size(), job);
  }
}

std::string Objects::finish(std::string_view version, const Trailer& trailer, unsigned jobs) {
  for (const Slot& s : slots_) support::expect(s.written, "every allocated PDF object is written");
  std::size_t n = slots_.size();
  // Must come before the objects are laid out, since Length and offsets depend on final sizes.
  compress_streams(jobs);

  // Objects go straight into the file's buffer. It is left to grow rather
  // than reserved: a buffer the size of the file, taken fresh, costs more in
  // page faults than the regrowth copies.
  std::string out;
  out += "%PDF-";
  out += version;
  out += "\n%\x80\x80\x80\x80\n";  // binary marker: the file holds 8-bit data
  std::vector<std::size_t> offsets;
  offsets.reserve(n);
  // The body's hash is taken as it is written, while its bytes are still
  // in the cache; the same hash as of the whole at once.
  utils::Hasher body_hasher;
  body_hasher.write_bytes(out.data(), out.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The offset is where the object's number begins, which is what the cross-reference entry must
    // point at.
    std::size_t at = out.size();
    offsets.push_back(at);
    append_object(out, slots_[i], static_cast<std::uint32_t>(i + 1));
    body_hasher.write_bytes(out.data() + at, out.size() - at);
  }

  // Taken before the table and trailer, so the identifier depends on the header and objects alone
  // and never on itself.
  utils::Hash128 body = body_hasher.finish();
  std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(n + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    // Entries have a fixed 20 bytes so readers can index them; offset 15 fills the last two digits
    // to give 0000000015, and sizeof less one drops the terminator.
    char line[] = "0000000000 00000 n \n";
    for (int i = 9; i >= 0 && off != 0; --i, off /= 10) line[i] = static_cast<char>('0' + off % 10);
    out.append(line, sizeof line - 1);
  }

  out += "trailer\n";
  {
    Dict t(out, stats_, 0, pretty_, false);
    t.integer("Size", static_cast<std::int64_t>(n + 1));
    t.ref("Root", trailer.root);
    if (trailer.info) t.ref("Info", *trailer.info);
    auto id_bytes = [](utils::Hash128 h) {
      std::string b(16, '\0');
      // Bytes are picked by shifting, so the identifier does not depend on the host's byte order.
      for (int i = 0; i < 8; ++i) {
        b[i] = static_cast<char>(h.lo >> (8 * i));
        b[8 + i] = static_cast<char>(h.hi >> (8 * i));
      }
      return b;
    };
    // With a given identifier the first half stays the same while the second follows the content;
    // without one both halves are equal.
    utils::Hash128 first = trailer.identifier
                               ? utils::hash_bytes(trailer.identifier->data(), trailer.identifier->size())
                               : body;
    // Declared after the dictionary, so it is destroyed first and its bracket closes inside.
    Array id = t.key("ID").array();
    id.push().hex_string(id_bytes(first));
    id.push().hex_string(id_bytes(body));
  }
  out += "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace orvel::pdf
