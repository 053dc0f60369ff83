#include "orvel-library/foundations/content_key_words.h"

#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

std::size_t content_key_words(const Value& v, uint64_t* out) {
  std::size_t n = 0;
  if (v.is(ValueKind::Content)) {
    const ContentRef c = v.as_content();
    const ContentHeader& header = *c.header;
    if (header.lifecycle.overflow_words().empty()) {
      out[n++] = 1;
      out[n++] = reinterpret_cast<uintptr_t>(c.elem);
      out[n++] = header.label.has_value();
      if (header.label) out[n++] = *header.label;
      out[n++] = header.location.has_value();
      if (header.location) {
        out[n++] = header.location->hash.lo;
        out[n++] = header.location->hash.hi;
      }
      out[n++] = header.lifecycle.inline_word();
      const Hash128 data = content_data_hash(c);
      out[n++] = data.lo;
      out[n++] = data.hi;
      out[n++] = c.span;
      return n;
    }
  }
  const Hash128 full = hash128_of(v);
  out[n++] = 0;
  out[n++] = full.lo;
  out[n++] = full.hi;
  return n;
}

}  // namespace orvel::library
