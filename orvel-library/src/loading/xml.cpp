/*
 * Exposes the XML reader as a native function that takes a path or raw bytes and leaves argument
 * handling and loading to call_text_reader, with read_xml as the parser.
 */
#include "text_reader_call.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/loading/xml_format.h"
#include "orvel-library/text/load_path.h"

namespace orvel::library {

namespace {

struct Xml {
  static constexpr NativeInfo info{
      .name = "xml",
      .title = "XML",
      .docs =
          "Reads structured data from an XML file.\n\nThe XML file is parsed into an array "
          "of dictionaries and strings. XML nodes can be elements or strings. Elements are "
          "represented as dictionaries with the following keys: `namespace` (the element's "
          "namespace URI or `none`), `tag` (the name of the element as a string), `attrs` "
          "(a dictionary of the element's attributes as strings) and `children` (an array "
          "of the children of the element).",
      .qualified_name = "xml"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"source", "A path to an XML file or raw XML bytes.", source_arg_input, true}};
  }
  // An array even for a single root, because read_xml returns the list of top-level nodes: `<a/>`
  // gives one dictionary, and `<!--x--><a/>` gives two, the first with an empty tag for the
  // comment.
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call& call, Args& args) {
    return call_text_reader(call, args, &read_xml, "failed to parse XML");
  }
};

}  // namespace

const FunctionRecord& xml_function() { return native_record<Xml>(); }

}  // namespace orvel::library
