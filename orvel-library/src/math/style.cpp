#include "orvel-library/math/style.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/equation.h"

namespace orvel::library {

namespace {

struct Bold {
  static constexpr std::string_view kKeywords[] = {"mathbf"};
  static constexpr NativeInfo info{.name = "bold",
                                   .title = "Bold",
                                   .docs = "Bold font style in math.",
                                   .qualified_name = "bold",
                                   .source_file = "math/style",
                                   .keywords = kKeywords};
  static auto params() { return std::tuple{Positional<ContentValue>{"body", "The content to style."}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call&, ContentValue body) {
    Style bold = make_property<bool>(element_record<EquationElem>(), kEquationBoldField, true,
                                     kDetachedSpan);
    return content_styled(std::move(body.v), *bold.property());
  }
};

}  // namespace

const FunctionRecord& math_bold() { return native_record<Bold>(); }

}  // namespace orvel::library
