#include "orvel-library/foundations/target.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

std::string_view target_name(Target t) {
  switch (t) {
    case Target::Paged: return "paged";
    case Target::Html: return "html";
    case Target::Bundle: return "bundle";
  }
  return "paged";
}

HintedResult<Target> Cast<Target>::cast(Value v) {
  if (v.is(ValueKind::Str)) {
    for (Target t : {Target::Paged, Target::Html, Target::Bundle})
      if (v.as_str().view() == target_name(t)) return t;
  }
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<Target>::describe() {
  return CastInfo::value(Value::str(Str("paged")),
                         "The target that is used for paged, fully laid-out content.") +
         CastInfo::value(Value::str(Str("html")), "The target that is used for HTML export.") +
         CastInfo::value(Value::str(Str("bundle")),
                         "The target for _bundle_ export. This export target can produce "
                         "multiple\n[documents]($document) and [assets]($asset) from a single "
                         "Orvel project.");
}

std::string FieldType<Target>::debug(Target t) {
  switch (t) {
    case Target::Paged: return "Paged";
    case Target::Html: return "Html";
    case Target::Bundle: return "Bundle";
  }
  return "Paged";
}

template const ElementRecord& element_record<TargetElem>();

}  // namespace orvel::library
