// Style lists of text properties and set-rule outcomes for the text tests.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../foundations/native_call.h"
#include "../foundations/value_makers.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library::testing {

// One style list of text properties, innermost last.
class TextStyles {
 public:
  template <class T>
  TextStyles& with(uint8_t field, T value) {
    list_.push_back(Style(text_property(field, std::move(value))));
    return *this;
  }
  const Styles& list() const { return list_; }

 private:
  Styles list_;
};

// A world whose font book has the given families.
class BookWorld : public World {
 public:
  explicit BookWorld(std::vector<std::string> families) {
    std::vector<FontInfo> infos;
    for (auto& f : families) infos.push_back(FontInfo{std::move(f), {}, 0, {}, {}});
    book_ = FontBook::build(std::move(infos));
  }
  SourceAnswer source(syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
  const FontBook& font_book() const override { return *book_; }

 private:
  Rc<const FontBook> book_;
};

// An engine over a world and a sink that outlive it.
struct TextEngine {
  explicit TextEngine(const World& world) : tracked_world(world), tracked_sink(sink) {
    engine.world = &tracked_world;
    engine.sink = &tracked_sink;
  }
  DiagnosticSink sink;
  utils::Tracked<World> tracked_world;
  utils::TrackedMut<DiagnosticSink> tracked_sink;
  EngineContext engine;
};

inline std::string diag_text(const DiagList& list) {
  const Diagnostic& d = list[0];
  std::string out = "error: " + d.message.str() + " @" + std::to_string(d.span);
  for (const auto& h : d.hints) out += " | " + h.text.str();
  return out;
}

// "field=debug; ..." of the set rule's properties, and "+N" when N
// arguments are left; or the error.
inline std::string set_outcome(Args args, EngineContext* engine = nullptr) {
  EngineContext local;
  auto r = element_record<TextElem>().set(engine ? *engine : local, args);
  if (!r) return diag_text(r.error());
  std::string out;
  for (const Style& s : *r) {
    const Property* p = s.property();
    if (!out.empty()) out += "; ";
    out += std::string(element_record<TextElem>().fields[p->field].name) + "=" + p->value->debug();
  }
  if (!args.items.empty()) out += " +" + std::to_string(args.items.size());
  return out;
}

}  // namespace orvel::library::testing
