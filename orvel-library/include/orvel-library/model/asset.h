// The asset element: one file of a bundle, written with the given bytes
// unchanged and without compilation.
//
//   #asset("data/book.json", json.encode(meta))
//
// Contract: the path is normalized by `parse_bundle_path` (it reads back
// with its leading "/"); the data is bytes, a string's UTF-8 encoding, or a
// symbol's. Two assets are equal when their paths are and their bytes are the
// same object or have equal content hashes; the hash feeds the path and the
// bytes' cached content hash. Only the bundle target places assets: the
// paged and HTML targets refuse them.
#pragma once

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/element.h"

namespace orvel::library {

// The bytes of an asset, shared with the value they came from.
struct AssetData {
  Rc<ByteSource> bytes;
};
template <>
struct Cast<AssetData> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Bytes) || v.is(ValueKind::Str) || v.is(ValueKind::Symbol);
  }
  static HintedResult<AssetData> cast(Value v);
  static CastInfo describe();
};
template <>
struct FieldType<AssetData> {
  static Value to_value(const AssetData& d) { return Value::bytes(d.bytes); }
  static void hash(DynHasher& h, const AssetData& d);
  static bool eq(const AssetData& a, const AssetData& b);
  // "AssetData(Bytes(3))".
  static std::string debug(const AssetData& d);
};

class AssetElem : public ContentHeader {
 public:
  Str path;
  AssetData data;

  static constexpr ElementInfo info{
      "asset", "Asset",
      "Adds a custom file to a bundle.\n\nThe file is made from raw bytes and emitted as is, "
      "without compilation. Combine it with reading a project file or with an encoder such as "
      "`json.encode` to produce the data. Only usable in the bundle target.",
      "AssetElem", "model/asset"};
  static auto fields() {
    using E = AssetElem;
    return FieldList{
        Required<&E::path>{"path", "The path of the file within the bundle."},
        Required<&E::data>{"data", "The raw file data."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
};
extern template const ElementRecord& element_record<AssetElem>();

}  // namespace orvel::library
