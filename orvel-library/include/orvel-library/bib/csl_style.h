// Citation styles as values: where a style comes from (one of the 80
// built-in styles, by name, or a CSL file or bytes), loading it, and the
// stored pair of source and loaded style that the `style` fields of the
// bibliography and the citation hold.
//
// Contract: a name is matched byte for byte against the built-in names; a
// text whose last path component has an extension names a file instead.
// Loading is memoized (built-in styles by index, data by the bytes' content
// hash, failures included) and happens when the element or set rule is
// made, so a bad style fails where it is written; a deprecated name warns
// through the tracked sink, so memoized callers replay it. A loaded style
// never changes; its 128-bit identity hash (a fixed tag and the index, or
// another tag and the content hash) stands for it in hashing and equality,
// so neither walks the style.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "orvel-library/diag/load_error.h"
#include "orvel-library/foundations/path.h"

namespace lw::csl {
class Style;
}

namespace orvel::library {

// A value as the user wrote it, with what was computed from it.
template <class Source, class Computed>
struct Derived {
  Source source;
  Computed derived;
};

struct BuiltinStyleSource {
  uint8_t index = 0;              // 0 to 79
  std::optional<Str> deprecation;  // only when named by a deprecated name
};
using CslStyleSource = std::variant<BuiltinStyleSource, LoadSource>;

// A loaded style; `hash` is its identity hash.
class CslStyle final : public DerivedObject {
 public:
  CslStyle(std::shared_ptr<const lw::csl::Style> style, Hash128 identity);
  const lw::csl::Style& style() const { return *style_; }

 private:
  std::shared_ptr<const lw::csl::Style> style_;
};

using CslStyleValue = Derived<CslStyleSource, Rc<CslStyle>>;

inline constexpr uint64_t kBuiltinStyleTag = 0x6373'6c2d'6275'696cULL;
inline constexpr uint64_t kDataStyleTag = 0x6373'6c2d'6461'7461ULL;

// The names that still select their style but warn.
struct DeprecatedStyleName {
  std::string_view name, replacement;
  uint8_t index;
};
std::span<const DeprecatedStyleName> deprecated_style_names();

// The index of the built-in style called `name`, if any.
std::optional<uint8_t> builtin_style_index(std::string_view name);

// A string or symbol: a style name or, when it has a file extension, a
// path; a path value or bytes: a loaded source. "unknown style: NAME" for a
// name outside the archive.
HintedResult<CslStyleSource> cast_value_to_style_source(const Value& v);
// Removes every named "style" and casts each in order; the last one wins,
// the first failure ends the call.
SourceResult<std::optional<Spanned<CslStyleSource>>> args_take_named_style(Args& args);

// Loads the style at its span: a deprecated name's warning, a path read
// through the world, a load error placed in the loaded file.
SourceResult<CslStyleValue> load_csl_style(EngineContext& engine,
                                           const Spanned<CslStyleSource>& source);

Rc<CslStyle> csl_style_from_archive(uint8_t index);

struct CslLoadError {
  Str message;
  LoadErrorPosition position;
};
support::Result<Rc<CslStyle>, CslLoadError> csl_style_from_data(const ByteSource& data);

// Built-in entry 46 (IEEE) without a message, made once.
CslStyleValue default_csl_style();

// A built-in style as its entry's last name; a loaded one as its source.
Value csl_style_to_value(const CslStyleValue& style);

// A path, a string or bytes, then each built-in name in archive order.
CastInfo csl_style_input_info();
struct StyleNameInfo {
  std::string_view name;
  std::string docs;  // the entry's title, or "A short alias of `NAME`"
};
const std::vector<StyleNameInfo>& builtin_style_name_infos();

bool csl_style_value_equal(const CslStyleValue& a, const CslStyleValue& b);
void hash_csl_style_value(DynHasher& h, const CslStyleValue& style);

}  // namespace orvel::library
