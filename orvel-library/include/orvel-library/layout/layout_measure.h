// `layout`, which defers a function until the size of its container is
// known (its element's paged rule calls it with that size), and `measure`,
// which lays content out on the spot and gives the size it took. Measuring
// goes through the `layout_frame` routine of the running compilation.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"

namespace orvel::library {

template <>
struct FieldType<FuncValue> {
  static Value to_value(const FuncValue& v) { return v.v; }
  static void hash(DynHasher& h, const FuncValue& v) { hash_value_dyn(h, v.v); }
  static bool eq(const FuncValue& a, const FuncValue& b);
  static std::string debug(const FuncValue& v);
};

class LayoutElem : public ContentHeader {
 public:
  FuncValue func;

  static constexpr ElementInfo info{"layout", "Layout", "Executes a `layout` call.",
                                    "LayoutElem", "layout/layout"};
  static auto fields() {
    return FieldList{Required<&LayoutElem::func>{
        "func", "A function to call with the outer container's size."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
};

extern template const ElementRecord& element_record<LayoutElem>();

const FunctionRecord& layout_function();
const FunctionRecord& measure_function();

}  // namespace orvel::library
