// Request sequences made from fuzzed bytes over the fixture entries, run
// with every built-in style: no crash, one citation per request, each cited
// entry once in the reference list.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "../tests/fixtures/run_library.h"
#include "lw-csl/archive.h"
#include "lw-csl/run.h"

namespace {

bool same_byte(const void* a, const void* b) {
  return *static_cast<const unsigned char*>(a) == *static_cast<const unsigned char*>(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<lw::csl::fixtures::Entry> library = lw::csl::fixtures::run_library();
  if (size > 512) return 0;
  // Each byte is one item: entry (low bits), then flags for a new request,
  // a locator, hidden and the purpose.
  std::vector<std::vector<std::uint8_t>> requests;
  for (std::size_t i = 0; i < size; ++i) {
    if (requests.empty() || (data[i] & 0x80)) requests.emplace_back();
    requests.back().push_back(data[i]);
  }
  for (std::size_t s = 0; s < lw::csl::kArchiveSize; ++s) {
    const auto& decoded = lw::csl::decode_archive_entry(s);
    if (!decoded) continue;
    const lw::csl::Style* style = decoded->get();
    lw::csl::RunInput input;
    std::set<std::string_view> cited;
    for (const auto& bytes : requests) {
      lw::csl::CitationRequest r;
      r.style = style;
      for (std::size_t k = 0; k < bytes.size(); ++k) {
        std::uint8_t b = bytes[k];
        const auto& e = library[b % library.size()];
        lw::csl::CitationItem item;
        item.key = e.key;
        item.entry = &e.data;
        if (b & 0x40) item.locator = lw::csl::Locator{&bytes[k], &same_byte};
        item.hidden = (b & 0x30) == 0x30;
        item.purpose = static_cast<lw::csl::Purpose>((b >> 4) % 5);
        item.position = static_cast<std::uint32_t>(k);
        r.items.push_back(item);
        cited.insert(e.key);
      }
      input.requests.push_back(std::move(r));
    }
    input.citation_number_offset = size % 7;
    input.bibliography.style = style;
    lw::csl::RunOutput out = lw::csl::run(input);
    if (out.citations.size() != input.requests.size()) __builtin_trap();
    if (out.bibliography) {
      std::set<std::string> listed;
      for (const auto& item : out.bibliography->items)
        if (!listed.insert(item.key).second) __builtin_trap();
      if (listed.size() != cited.size()) __builtin_trap();
    }
    for (const auto& c : out.citations) (void)c.plain();
  }
  return 0;
}
