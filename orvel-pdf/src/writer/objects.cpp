#include "orvel-pdf/objects.h"

#include <unicode/utf8.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "orvel-pdf/number.h"
#include "orvel-utils/hash.h"
#include "orvel-utils/parallel.h"
#include "support/expect.h"

namespace orvel::pdf {

namespace {

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

bool is_regular_name_byte(unsigned char c) {
  if (c < 0x21 || c > 0x7E || c == '#') return false;
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']':
    case '{': case '}': case '/': case '%':
      return false;
    default:
      return true;
  }
}

constexpr char kHex[] = "0123456789ABCDEF";

void append_hex_byte(std::string& out, unsigned char c) {
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

void append_integer(std::string& out, std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                     reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
  support::expect(rc == Z_OK, "zlib compresses into a buffer of compressBound bytes");
  out.resize(size);
  return out;
}

}  // namespace

void WriteStats::note_real(float v) {
  if (!std::isfinite(v)) {
    non_finite = true;
    return;
  }
  largest_real = std::max(largest_real, std::fabs(v));
}

// ---- values ----

void Obj::null() { *out_ += "null"; }
void Obj::boolean(bool v) { *out_ += v ? "true" : "false"; }
void Obj::integer(std::int64_t v) { append_integer(*out_, v); }

void Obj::real(float v) {
  stats_->note_real(v);
  if (!append_pdf_number(*out_, v)) *out_ += '0';
}

void Obj::name(std::string_view v) {
  stats_->longest_name = std::max(stats_->longest_name, v.size());
  *out_ += '/';
  if (std::all_of(v.begin(), v.end(), [](unsigned char c) { return is_regular_name_byte(c); })) {
    *out_ += v;
    return;
  }
  for (unsigned char c : v) {
    // A name cannot hold NUL, not even as #00.
    if (c == 0) continue;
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
  for (unsigned char c : bytes) {
    switch (c) {
      case '(': case ')': case '\\':
        *out_ += '\\';
        *out_ += static_cast<char>(c);
        break;
      case '\n': *out_ += "\\n"; break;
      case '\r': *out_ += "\\r"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char buf[5];
          std::snprintf(buf, sizeof buf, "\\%03o", c);
          *out_ += buf;
        } else {
          *out_ += static_cast<char>(c);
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
  *out_ += ']';
}

Obj Array::push() {
  if (count_++ > 0) *out_ += ' ';
  return Obj(*out_, *stats_, depth_, pretty_);
}
Array& Array::real(float v) {
  push().real(v);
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
  slots_.emplace_back();
  return Ref{static_cast<std::uint32_t>(slots_.size())};
}

Objects::Slot& Objects::slot(Ref r) {
  support::expect(r.id >= 1 && r.id <= slots_.size(), "a PDF object is allocated before it is written");
  Slot& s = slots_[r.id - 1];
  support::expect(!s.written, "a PDF object is written once");
  s.written = true;
  return s;
}

Obj Objects::object(Ref r) { return Obj(slot(r).body, stats_, 0, pretty_); }

Dict Objects::stream(Ref r, std::string data, bool compress) {
  Slot& s = slot(r);
  s.is_stream = true;
  s.compress = compress && !pretty_;
  s.data = std::move(data);
  return Dict(s.body, stats_, 0, pretty_, true);
}

std::string Objects::serialize(const Slot& s, std::uint32_t id) const {
  std::string out;
  out.reserve(s.body.size() + s.data.size() + 64);
  append_integer(out, id);
  out += " 0 obj\n";
  if (!s.is_stream) {
    out += s.body;
  } else {
    std::string packed;
    const std::string* data = &s.data;
    if (s.compress) {
      packed = deflate(s.data);
      data = &packed;
    }
    const char* sep = pretty_ ? "\n  " : " ";
    out += "<<";
    out += s.body;
    if (s.compress) {
      out += sep;
      out += "/Filter /FlateDecode";
    }
    out += sep;
    out += "/Length ";
    out += std::to_string(data->size());
    out += pretty_ ? "\n>>" : ">>";
    out += "\nstream\n";
    out += *data;
    out += "\nendstream";
  }
  out += "\nendobj\n";
  return out;
}

std::string Objects::finish(std::string_view version, const Trailer& trailer, unsigned jobs) {
  for (const Slot& s : slots_) support::expect(s.written, "every allocated PDF object is written");
  std::size_t n = slots_.size();
  std::size_t parts = jobs == 0 ? utils::worker_count() + 1 : jobs;
  parts = std::max<std::size_t>(1, std::min(parts, n));

  // Contiguous runs of objects per job, so the join is a plain concatenation.
  auto serialize_run = [&](std::size_t job) {
    std::size_t begin = n * job / parts, end = n * (job + 1) / parts;
    std::vector<std::string> run;
    run.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) run.push_back(serialize(slots_[i], static_cast<std::uint32_t>(i + 1)));
    return run;
  };
  std::vector<std::vector<std::string>> runs;
  if (parts == 1) {
    runs.push_back(serialize_run(0));
  } else {
    runs = utils::parallel_map(parts, serialize_run);
  }

  std::string out = "%PDF-";
  out += version;
  out += "\n%\x80\x80\x80\x80\n";  // binary marker: the file holds 8-bit data
  std::vector<std::size_t> offsets;
  offsets.reserve(n);
  for (auto& run : runs) {
    for (auto& obj : run) {
      offsets.push_back(out.size());
      out += obj;
      std::string().swap(obj);
    }
  }

  utils::Hash128 body = utils::hash_bytes(out.data(), out.size());
  std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(n + 1) + "\n0000000000 65535 f \n";
  for (std::size_t off : offsets) {
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }

  out += "trailer\n";
  {
    Dict t(out, stats_, 0, pretty_, false);
    t.integer("Size", static_cast<std::int64_t>(n + 1));
    t.ref("Root", trailer.root);
    if (trailer.info) t.ref("Info", *trailer.info);
    auto id_bytes = [](utils::Hash128 h) {
      std::string b(16, '\0');
      for (int i = 0; i < 8; ++i) {
        b[i] = static_cast<char>(h.lo >> (8 * i));
        b[8 + i] = static_cast<char>(h.hi >> (8 * i));
      }
      return b;
    };
    utils::Hash128 first = trailer.identifier
                               ? utils::hash_bytes(trailer.identifier->data(), trailer.identifier->size())
                               : body;
    Array id = t.key("ID").array();
    id.push().hex_string(id_bytes(first));
    id.push().hex_string(id_bytes(body));
  }
  out += "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace orvel::pdf
