/*
 * Turns texts into 64-bit ids and back. An id holds a short text packed into its own bits, a
 * position in a static table, or a position in a process-wide interner, and interning tries them
 * in that order. Resolving picks the same form from the id alone, so only interned ids take the
 * lock. The interner only grows, which keeps handed-out ids valid.
 */
#include "orvel-utils/pico.h"

#include <cstring>
#include <mutex>
#include <ostream>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/expect.h"

namespace orvel::utils {

namespace {

// Texts are copied once into storage that is never freed, so resolved views
// stay valid for the life of the process.
struct Interner {
  // Guards both containers: ids maps a text to its id, and texts maps an id's offset from
  // kFirstInterned back to the text.
  std::shared_mutex lock;
  std::unordered_map<std::string_view, std::uint64_t> ids;
  std::vector<std::string_view> texts;
};

Interner& interner() {
  static Interner* instance = new Interner;  // lives until the process ends
  return *instance;
}

}  // namespace

ResolvedPicoString ResolvedPicoString::inline_text(const char* buf, std::uint8_t len) noexcept {
  ResolvedPicoString r;
  std::memcpy(r.buf_, buf, len);
  r.len_ = len;
  r.is_inline_ = true;
  return r;
}

std::ostream& operator<<(std::ostream& os, const ResolvedPicoString& r) { return os << r.as_str(); }

PicoString intern_pico_string(std::string_view text) {
  if (std::uint64_t id = pico_detail::try_pack(text)) return PicoString::from_id(id);
  if (std::uint64_t id = pico_detail::find_static(text)) return PicoString::from_id(id);
  Interner& in = interner();
  // The lookup and the insertion share one exclusive lock; otherwise two threads could give the
  // same text two ids.
  std::unique_lock guard(in.lock);
  if (auto it = in.ids.find(text); it != in.ids.end()) return PicoString::from_id(it->second);
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  // The map key must view the lasting copy, since the caller's text may be gone after the call.
  std::string_view stored(copy, text.size());
  std::uint64_t id = pico_detail::kFirstInterned + in.texts.size();
  in.texts.push_back(stored);
  in.ids.emplace(stored, id);
  return PicoString::from_id(id);
}

ResolvedPicoString resolve_pico_string(PicoString s) {
  std::uint64_t id = s.id();
  // Each character takes five bits, the first in the lowest, and a zero remainder ends the text.
  // Codes 3 then 1 are stored as 3 + 1 * 32 = 35, read back as 35 & 31 = 3, then 35 >> 5 = 1. Id 0
  // gives the empty text.
  if (id == 0 || s.is_packed()) {
    char buf[pico_detail::kMaxPacked];
    std::uint8_t len = 0;
    std::uint64_t rest = id & ~pico_detail::kPackedBit;
    while (rest != 0 && len < pico_detail::kMaxPacked) {
      buf[len++] = pico_detail::char_of(rest & 31);
      rest >>= 5;
    }
    return ResolvedPicoString::inline_text(buf, len);
  }
  // Static ids start at 1, so id 1 is table entry 0.
  if (id < pico_detail::kFirstInterned)
    return ResolvedPicoString::borrowed(pico_detail::kStaticTable[id - 1]);
  Interner& in = interner();
  // Needed even for reading, because a concurrent push_back may reallocate texts.
  std::shared_lock guard(in.lock);
  std::uint64_t index = id - pico_detail::kFirstInterned;
  if (index >= in.texts.size())
    throw support::InvariantFailure("pico string id " + std::to_string(id) +
                                    " was never handed out");
  return ResolvedPicoString::borrowed(in.texts[index]);
}

void pico_constant_intern_failed(std::string_view text) {
  std::string msg = "failed to compile-time intern string \"";
  msg += text;
  msg += "\". ";
  msg += text.size() <= pico_detail::kMaxPacked
             ? "can only auto-intern the chars 'a'-'z', '1'-'4', and '-'"
             : "the maximum auto-internible string length is 12";
  msg +=
      ". you can add an exception to orvel-utils/include/orvel-utils/pico.h to intern longer "
      "strings.";
  // A long text can push the explanation past this cut.
  if (msg.size() > 512) msg.resize(512);
  throw support::InvariantFailure(msg);
}

}  // namespace orvel::utils
