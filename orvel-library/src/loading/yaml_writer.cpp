/*
 * Writes a value as one YAML document in memory through libyaml's emitter. encode_yaml has
 * serialize_value call the writer, whose methods turn each call into libyaml events that all go
 * through emit. The emitter hands its bytes to append_output, which gathers them in the writer's
 * string. The constructor opens the stream and document and finish closes both, so values must
 * come between the two. A failure is only remembered as it happens, and finish reports it.
 */
#include <yaml.h>

#include <charconv>
#include <cmath>
#include <vector>

#include "orvel-library/loading/serialize.h"
#include "orvel-library/loading/yaml_format.h"
#include "support/expect.h"

namespace orvel::library {

namespace {

// The 1 returned tells libyaml the write succeeded; 0 would make the emitter fail.
int append_output(void* data, unsigned char* buffer, size_t size) {
  static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
  return 1;
}

class YamlWriter final : public DataWriter {
 public:
  YamlWriter() {
    yaml_emitter_initialize(&emitter_);
    yaml_emitter_set_output(&emitter_, append_output, &out_);
    yaml_emitter_set_unicode(&emitter_, 1);
    // No folding of long plain scalars.
    yaml_emitter_set_width(&emitter_, -1);
    yaml_event_t e;
    yaml_stream_start_event_initialize(&e, YAML_UTF8_ENCODING);
    emit(e);
    yaml_document_start_event_initialize(&e, nullptr, nullptr, nullptr, 1);
    emit(e);
  }
  ~YamlWriter() override { yaml_emitter_delete(&emitter_); }
  // The emitter holds the address of out_, so a copied writer would still append to the first
  // one's string.
  YamlWriter(const YamlWriter&) = delete;
  YamlWriter& operator=(const YamlWriter&) = delete;

  void null() override { scalar("null", YAML_PLAIN_SCALAR_STYLE); }
  void boolean(bool b) override { scalar(b ? "true" : "false", YAML_PLAIN_SCALAR_STYLE); }
  void integer(int64_t n) override {
    // The longest int64_t, the minimum, takes 20 characters with its sign, so the conversion fits.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    scalar({buf, static_cast<size_t>(r.ptr - buf)}, YAML_PLAIN_SCALAR_STYLE);
  }
  void floating(double x) override {
    if (std::isnan(x)) return scalar(".nan", YAML_PLAIN_SCALAR_STYLE);
    if (std::isinf(x)) return scalar(x > 0 ? ".inf" : "-.inf", YAML_PLAIN_SCALAR_STYLE);
    char buf[40];
    // Without a precision, to_chars gives the shortest digits that parse back to the same double:
    // 3.0 comes out as "3" and gets ".0" below, while "1e+30" already reads as a float.
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    std::string digits(buf, r.ptr);
    // A float stays a float when it is read back.
    if (digits.find_first_of(".e") == std::string::npos) digits += ".0";
    scalar(digits, YAML_PLAIN_SCALAR_STYLE);
  }
  void text(std::string_view s) override {
    // Asks the reader's own rule what the bare text would become. "12", "true" and the empty text
    // would come back as an integer, a boolean and none, so they are quoted; "012" stays text
    // there, and its style is left to the emitter.
    bool reads_as_other = !yaml_plain_scalar_value(s).is(ValueKind::Str);
    scalar(s, reads_as_other ? YAML_DOUBLE_QUOTED_SCALAR_STYLE : YAML_ANY_SCALAR_STYLE);
  }
  void bytes(std::span<const uint8_t> b) override { text("bytes(" + std::to_string(b.size()) + ")"); }
  void begin_seq(size_t) override {
    yaml_event_t e;
    yaml_sequence_start_event_initialize(&e, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
    emit(e);
  }
  void end_seq() override {
    yaml_event_t e;
    yaml_sequence_end_event_initialize(&e);
    emit(e);
  }
  void begin_map(size_t) override {
    yaml_event_t e;
    yaml_mapping_start_event_initialize(&e, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
    emit(e);
  }
  // Keys read back as their text whatever they look like.
  void key(std::string_view k) override { scalar(k, YAML_ANY_SCALAR_STYLE); }
  void end_map() override {
    yaml_event_t e;
    yaml_mapping_end_event_initialize(&e);
    emit(e);
  }

  // Ending the stream makes the emitter flush what it still buffers, so the string is complete
  // only after both events. It is moved out, so call this once.
  support::Result<std::string, std::string> finish() {
    yaml_event_t e;
    yaml_document_end_event_initialize(&e, 1);
    emit(e);
    yaml_stream_end_event_initialize(&e);
    emit(e);
    if (failed_) return support::err(std::string(emitter_.problem ? emitter_.problem : "emitter error"));
    return std::move(out_);
  }

 private:
  void scalar(std::string_view s, yaml_scalar_style_t style) {
    yaml_event_t e;
    // The two 1s let the tag be left out for plain and quoted styles alike, which libyaml requires
    // when no tag is given.
    yaml_scalar_event_initialize(&e, nullptr, nullptr,
                                 reinterpret_cast<const yaml_char_t*>(s.data()),
                                 static_cast<int>(s.size()), 1, 1, style);
    emit(e);
  }
  // The emitter takes the event and frees it, also on failure.
  void emit(yaml_event_t& e) {
    // Dropping later events keeps the emitter's problem text that of the first failure.
    if (failed_) {
      yaml_event_delete(&e);
      return;
    }
    if (!yaml_emitter_emit(&emitter_, &e)) failed_ = true;
  }

  yaml_emitter_t emitter_;
  std::string out_;
  bool failed_ = false;
};

}  // namespace

support::Result<std::string, std::string> encode_yaml(const Value& v) {
  YamlWriter w;
  serialize_value(v, w);
  return w.finish();
}

}  // namespace orvel::library
