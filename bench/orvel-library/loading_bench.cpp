// Data loading over 10 MiB inputs: a book.json-shaped document read into
// values and encoded back, the same records as YAML, TOML, CBOR and XML,
// CSV rows read through the csv function, and an error placed in a large
// file whose line table is already cached.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "orvel-library/diag/load_error.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/loading/cbor_format.h"
#include "orvel-library/loading/json_reader.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/serialize.h"
#include "orvel-library/loading/toml_format.h"
#include "orvel-library/loading/xml_format.h"
#include "orvel-library/loading/yaml_format.h"
#include "orvel-syntax/file_id.h"

using namespace orvel;
using namespace orvel::library;

namespace {

// 10 * 1,048,576 = 10,485,760 bytes. The generators stop at the first whole unit or row that
// reaches this, so their texts are slightly longer.
constexpr size_t kTenMiB = 10 << 20;

// Units of blocks of runs, as the book layout writes book.json.
const std::string& book_json() {
  // Kept for the whole process: the library may run a benchmark function several times to settle
  // its iteration count, and several benchmarks use this text.
  static const std::string text = [] {
    std::string out =
        "{\n  \"meta\": {\"title\": \"The Salt Road\", \"author\": \"A. Keeper\", \"lang\": "
        "\"en\", \"trim\": {\"width\": 432.0, \"height\": 648.0}},\n  \"contents\": [],\n  "
        "\"units\": [\n";
    for (size_t unit = 0; out.size() < kTenMiB; ++unit) {
      // The separator goes before every unit but the first, since JSON allows no comma after the
      // last one.
      if (unit) out += ",\n";
      out += "    {\"id\": \"u" + std::to_string(unit) +
             "\", \"kind\": \"chapter\", \"title\": \"Chapter " + std::to_string(unit) +
             "\", \"blocks\": [";
      for (int b = 0; b < 12; ++b) {
        if (b) out += ", ";
        // The dash is written as a six-character escape, so the reader has to decode it instead of
        // copying the string through. The second run adds a boolean and a fraction to the strings.
        out += "{\"kind\": \"para\", \"runs\": [{\"text\": \"The ferry at Dunmore left at dawn, "
               "and the salt carts waited on the quay \\u2014 rope, barrels, a dog.\"}, "
               "{\"text\": \"Nobody spoke.\", \"italic\": true, \"size\": 10.5}]}";
      }
      out += "]}";
    }
    return out + "\n  ]\n}\n";
  }();
  return text;
}

// A view and not a copy: the string has to outlive the span.
std::span<const uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

void BM_JsonRead(benchmark::State& state) {
  const std::string& text = book_json();
  // The value read is a temporary, so taking the whole tree down again is timed as well.
  for (auto _ : state) benchmark::DoNotOptimize(read_json(as_bytes(text)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonRead)->Unit(benchmark::kMillisecond);

void BM_JsonEncodePretty(benchmark::State& state) {
  Value v = *read_json(as_bytes(book_json()));
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = encode_json(v, true);
    // The sizes are added up as the output appears, because its layout need not match that of the
    // input. The sum already covers all iterations and is not multiplied again at the end.
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_JsonEncodePretty)->Unit(benchmark::kMillisecond);

// The parsed book from which the YAML, TOML and CBOR inputs are made; being static, it is read
// from JSON just once.
const Value& book_value() {
  static const Value v = *read_json(as_bytes(book_json()));
  return v;
}

void BM_YamlRead(benchmark::State& state) {
  // Encoded once per process, outside the loop. The rate counts the bytes of this YAML text, not
  // those of the JSON it came from.
  static const std::string text = *encode_yaml(book_value());
  for (auto _ : state) benchmark::DoNotOptimize(read_yaml(as_bytes(text)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_YamlRead)->Unit(benchmark::kMillisecond);

void BM_TomlRead(benchmark::State& state) {
  // The same tree in another notation. Its length differs from the other formats', so compare
  // formats by time per pass and not by bytes per second.
  static const std::string text = *encode_toml(book_value(), true);
  for (auto _ : state) benchmark::DoNotOptimize(read_toml(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TomlRead)->Unit(benchmark::kMillisecond);

void BM_CborRead(benchmark::State& state) {
  static const std::vector<uint8_t> data = encode_cbor(book_value());
  for (auto _ : state) benchmark::DoNotOptimize(read_cbor(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_CborRead)->Unit(benchmark::kMillisecond);

void BM_CborEncode(benchmark::State& state) {
  // Fetched before the loop, so a first call that still has to parse the JSON does not enter the
  // timing.
  const Value& v = book_value();
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> out = encode_cbor(v);
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CborEncode)->Unit(benchmark::kMillisecond);

// The units of book.json as elements with attributes and text.
const std::string& book_xml() {
  static const std::string text = [] {
    std::string out = "<?xml version=\"1.0\"?>\n<book title=\"The Salt Road\" lang=\"en\">\n";
    // Built like the JSON text, but elements need no separator, so the units simply follow one
    // another and the root is closed at the end.
    for (size_t unit = 0; out.size() < kTenMiB; ++unit) {
      out += "  <unit id=\"u" + std::to_string(unit) + "\" kind=\"chapter\">\n    <title>Chapter " +
             std::to_string(unit) + "</title>\n";
      // Each paragraph has one run with a numeric character reference, which the reader must
      // decode, and one with an attribute.
      for (int b = 0; b < 12; ++b)
        out += "    <para><run>The ferry at Dunmore left at dawn, and the salt carts waited on the "
               "quay &#x2014; rope, barrels, a dog.</run><run italic=\"true\">Nobody "
               "spoke.</run></para>\n";
      out += "  </unit>\n";
    }
    return out + "</book>\n";
  }();
  return text;
}

void BM_XmlRead(benchmark::State& state) {
  const std::string& text = book_xml();
  for (auto _ : state) benchmark::DoNotOptimize(read_xml(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlRead)->Unit(benchmark::kMillisecond);

void BM_CsvRead(benchmark::State& state) {
  std::string text = "id,title,words,status\n";
  // The title contains a comma and is therefore quoted, which sends the reader through its
  // quoted-field path in every row. Row 8 reads: 8,"The Salt Road, part 1",1008,draft.
  for (size_t i = 0; text.size() < kTenMiB; ++i)
    text += std::to_string(i) + ",\"The Salt Road, part " + std::to_string(i % 7) + "\"," +
            std::to_string(1000 + i % 5000) + ",draft\n";
  // The text is turned into a bytes value once, and each round passes that same value to the csv
  // function.
  Value data = bytes_of_str(Str(text));
  for (auto _ : state) {
    // The call takes the arguments by move, so they are made anew in each round, along with the
    // engine and the call context.
    Args args(kDetachedSpan, {});
    args.push_positional(data);
    EngineContext engine;
    CallContext context;
    benchmark::DoNotOptimize(
        call_func(Value::func_native(&csv_function()), engine, context, std::move(args)));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CsvRead)->Unit(benchmark::kMillisecond);

// The first error builds the line table; every later one reuses it.
void BM_SecondLoadError(benchmark::State& state) {
  syntax::FileKey key;
  key.path = *syntax::RootRelativePath::parse("/data/book.json");
  // The interned id gives the errors a file to point into, while the content is handed over
  // directly as bytes.
  LoadedData data{kDetachedSpan, syntax::intern_file_id(std::move(key)),
                  bytes_of_str(Str(book_json())).as_bytes()};
  auto pos = LoadErrorPosition::line_column(2000, 40);
  benchmark::DoNotOptimize(report_load_error(data, pos, Str("failed to parse JSON (x)")));
  for (auto _ : state)
    benchmark::DoNotOptimize(report_load_error(data, pos, Str("failed to parse JSON (x)")));
}
BENCHMARK(BM_SecondLoadError)->Unit(benchmark::kMicrosecond);

}  // namespace
