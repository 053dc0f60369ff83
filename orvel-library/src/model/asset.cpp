/*
 * Builds an asset element from a bundle path and its data, where the data may be raw bytes or text
 * stored as bytes. Its hash and equality both work on the digest of those bytes.
 */
#include "orvel-library/model/asset.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/model/bundle_path.h"

namespace orvel::library {

template const ElementRecord& element_record<AssetElem>();

HintedResult<AssetData> Cast<AssetData>::cast(Value v) {
  if (v.is(ValueKind::Bytes)) return AssetData{v.as_bytes()};
  // Kinds outside describe() are rejected before the string conversion, so the error lists both
  // strings and bytes.
  if (!accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  return AssetData{bytes_of_str(std::move(text)).as_bytes()};
}

CastInfo Cast<AssetData>::describe() {
  return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Bytes);
}

void FieldType<AssetData>::hash(DynHasher& h, const AssetData& d) {
  h.write_hash(bytes_hash(*d.bytes));
}

bool FieldType<AssetData>::eq(const AssetData& a, const AssetData& b) {
  // A shared buffer is equal without hashing; otherwise equal digests decide, not a byte
  // comparison.
  return a.bytes.get() == b.bytes.get() || bytes_hash(*a.bytes) == bytes_hash(*b.bytes);
}

std::string FieldType<AssetData>::debug(const AssetData& d) {
  return "AssetData(Bytes(" + std::to_string(d.bytes->bytes().size()) + "))";
}

SourceResult<Value> AssetElem::construct(EngineContext&, Args& args) {
  AssetElem asset;
  // The path is the first positional argument and has to be taken before the data.
  LW_TRY(BundlePath path, parse_bundle_path(args));
  asset.path = std::move(path.text);
  std::optional<ValueWithSpan> data = args.take_positional_value();
  if (!data) return support::err(args.missing_argument_error("data"));
  auto bytes = Cast<AssetData>::cast(std::move(data->value));
  if (!bytes) return support::err(hinted_error_at(data->span, std::move(bytes).error()));
  asset.data = std::move(*bytes);
  return make_content(std::move(asset));
}

}  // namespace orvel::library
