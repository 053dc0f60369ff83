#include "orvel-library/text/raw_highlighting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "../foundations/str_segment.h"
#include "lw-text/case_folding.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/text/underline.h"
#include "orvel-syntax/chars.h"
#include "orvel-syntax/highlight.h"
#include "orvel-syntax/highlight_walk.h"
#include "orvel-syntax/lexer.h"
#include "orvel-syntax/parser.h"
#include "orvel-utils/block_run.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/quick_hash.h"
#include "raw_highlight.h"

namespace orvel::library {

// ---- Line preparation ----

namespace {

bool is_line_break_cluster(std::string_view c) {
  if (c.size() == 1) return c[0] >= '\n' && c[0] <= '\r';
  return c == "\r\n" || c == "\xC2\x85" || c == "\xE2\x80\xA8" || c == "\xE2\x80\xA9";
}

}  // namespace

std::string expand_raw_tabs(std::string_view text, uint64_t tab_size) {
  std::string out;
  out.reserve(text.size());
  uint64_t column = 0;
  uint64_t m = tab_size == 0 ? 1 : tab_size;
  str_detail::ClusterCursor cursor(text);
  for (size_t pos = 0; pos < text.size();) {
    size_t end = cursor.next(pos);
    std::string_view cluster = text.substr(pos, end - pos);
    pos = end;
    if (cluster == "\t") {
      uint64_t n = tab_size - column % m;
      out.append(n, ' ');
      column += n;
    } else if (is_line_break_cluster(cluster)) {
      out += cluster;
      column = 0;
    } else {
      out += cluster;
      ++column;
    }
  }
  return out;
}

std::vector<RawTextLine> prepare_raw_lines(const RawElem& elem, SpanBits elem_span,
                                           const StyleChain& styles) {
  const RawTextData& data = elem.text;
  if (data.is_lines) {
    bool tab = false;
    for (const RawTextLine& l : data.lines) tab = tab || l.text.view().find('\t') != std::string_view::npos;
    if (!tab) return data.lines;
  }
  Str joined = data.joined();
  std::string expanded;
  std::string_view text = joined.view();
  if (text.find('\t') != std::string_view::npos) {
    // The element's own tab size counts first, then the chain's.
    int64_t size = field_get_or_style<&RawElem::tab_size>(elem, styles)->v;
    expanded = expand_raw_tabs(text, static_cast<uint64_t>(std::max<int64_t>(size, 0)));
    text = expanded;
  }
  std::vector<RawTextLine> out;
  for (std::string_view line : syntax::split_lines(text)) out.push_back({Str(line), elem_span});
  return out;
}

// ---- Styling one piece ----

namespace {

// The content as the body of a new E, at the content's span or else `span`.
template <class E>
void wrap_piece(Value& content, SpanBits span) {
  SpanBits at = content.span() == kDetachedSpan ? span : content.span();
  E wrapper;
  wrapper.body = ContentValue{std::move(content)};
  content = make_content(std::move(wrapper));
  content.set_span(at);
}

Color piece_color(RawRgba rgba) {
  Color c;
  c.process.space = ColorSpace::Rgb;
  c.process.c[0] = rgba.r / 255.0f;
  c.process.c[1] = rgba.g / 255.0f;
  c.process.c[2] = rgba.b / 255.0f;
  c.process.c[3] = rgba.a / 255.0f;
  return c;
}

// Underline outermost, strong innermost.
void wrap_piece_font_style(Value& content, const RawPieceStyle& style, SpanBits span) {
  if (style.bold) wrap_piece<StrongElem>(content, span);
  if (style.italic) wrap_piece<EmphElem>(content, span);
  if (style.underline) wrap_piece<UnderlineElem>(content, span);
}

}  // namespace

Value style_raw_piece(std::string_view text, RawRgba foreground, const RawPieceStyle& style,
                      SpanBits span, uint64_t span_offset, Target target,
                      RawHtmlSpanColor html_span_color) {
  Value content = text_element_content(Str(text));
  content.set_span(span);
  if (span_offset > 0)
    content = content_styled(std::move(content),
                             text_property(text_field::kSpanOffset, SpanOffset{span_offset}));
  if (style.foreground != foreground) {
    Color c = piece_color(style.foreground);
    if (target == Target::Html && html_span_color)
      content = html_span_color(std::move(content), c);
    else
      content = content_styled(std::move(content), text_property(text_field::kFill, TextFill{Paint(c)}));
  }
  wrap_piece_font_style(content, style, span);
  return content;
}

namespace {

// Made in its slot, not moved there: a move would copy the whole element
// and destroy the one it came from, once per line.
Value fill_line(utils::RcPtr<RawLine> line, size_t index, size_t count, Str text, Value body,
                SpanBits span) {
  line->number = static_cast<int64_t>(index + 1);
  line->count = static_cast<int64_t>(count);
  line->text = std::move(text);
  line->body = ContentValue{std::move(body)};
  return Value::content(Rc<ContentHeader>(std::move(line)), &element_record<RawLine>(), span);
}

Value make_line(size_t index, size_t count, Str text, Value body, SpanBits span) {
  return fill_line(utils::RcPtr<RawLine>::adopt_fresh(new RawLine), index, count, std::move(text),
                   std::move(body), span);
}

// Elements of one type that a highlighting run makes once per line (the
// lines and their sequences), placed a few dozen to an allocation: a block
// of lines costs an allocation and a free per few dozen lines instead of
// two per line. Each placed element keeps its block just before it and
// gives its place back when it goes, on any thread; its copies (a clone, a
// copy made unique) are plain elements of their own.
template <class E>
class LineElementRun {
 public:
  // At most `count` elements are asked for.
  explicit LineElementRun(size_t count)
      : places_(kPrefix + sizeof(Placed), alignof(Placed), count) {}

  // A new element, its only holder the answer; past `count` one of its own.
  utils::RcPtr<E> make() {
    if (places_.done()) return utils::RcPtr<E>::adopt_fresh(new E);
    const utils::BlockRun::Place place = places_.next();
    std::memcpy(place.at, &place.block, sizeof place.block);
    return utils::RcPtr<E>::adopt_fresh(new (place.at + kPrefix) Placed);
  }

 private:
  // The element as placed: deleting it, through any base, gives its place
  // back to the block whose address lies just before it.
  struct Placed final : E {
    // Default-initialized, as `new E` makes one.
    Placed() {}
    static void* operator new(size_t, unsigned char* at) noexcept { return at; }
    static void operator delete(void* e, unsigned char*) noexcept { operator delete(e); }
    static void operator delete(void* e) noexcept {
      utils::RunBlock* block;
      std::memcpy(&block, static_cast<unsigned char*>(e) - kPrefix, sizeof block);
      // The lines of a block go together: their holds go back a block at a
      // time, not one locked step each.
      utils::RunBlock::let_go_counted(block);
    }
  };
  static constexpr size_t kPrefix =
      (sizeof(utils::RunBlock*) + alignof(Placed) - 1) / alignof(Placed) * alignof(Placed);

  utils::BlockRun places_;
};

// The plain body of a line: its text at its span.
Value plain_body(const RawTextLine& line) {
  Value text = text_element_content(line.text);
  text.set_span(line.span);
  return text;
}

EcoVec<Value> plain_lines(const std::vector<RawTextLine>& lines) {
  EcoVec<Value> out;
  for (size_t i = 0; i < lines.size(); ++i)
    out.push_back(make_line(i, lines.size(), lines[i].text, plain_body(lines[i]), lines[i].span));
  return out;
}

struct HighlightInput {
  // Each line's text moves into the line made of it, once nothing reads it.
  std::vector<RawTextLine>& lines;
  const RawThemeData& theme;
  RawRgba foreground;
  Target target;
  RawHtmlSpanColor html_span_color;
};

// A table that one highlighting run fills and asks once or twice per piece:
// open addressing with linear probing over a power-of-two array at most 7/8
// full, so a lookup reads one or two cache lines where a node-based map
// chases a bucket and its nodes. A slot is found by the hash's high bits,
// which a product mixes best. Nothing is erased; growing moves entries.
template <class Entry>
class RunTable {
 public:
  // Made with room: every run asks for a first entry, and the lookup then
  // needs no test for an empty table.
  RunTable() { grow(); }

  // The entry for `hash` that `same` accepts, else a new one from `make`.
  template <class Same, class Make>
  Entry& find_or_make(uint64_t hash, Same same, Make make) {
    if (Entry* found = find(hash, same)) return *found;
    return add(hash, make());
  }

  // The entry for `hash` that `same` accepts, or null.
  template <class Same>
  Entry* find(uint64_t hash, Same same) {
    for (size_t i = hash >> shift_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.hash == hash && same(s.entry)) return &s.entry;
    }
  }

  // Adds an entry for `hash` that find() did not find.
  Entry& add(uint64_t hash, Entry entry) {
    if (size_ >= grow_at_) grow();
    size_t i = hash >> shift_;
    while (slots_[i].used) i = (i + 1) & mask_;
    Slot& s = slots_[i];
    s.entry = std::move(entry);
    s.hash = hash;
    s.used = true;
    ++size_;
    return s.entry;
  }

  size_t slots() const { return slots_.size(); }

  template <class F>
  void for_each(F f) {
    for (Slot& s : slots_)
      if (s.used) f(s.entry);
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    bool used = false;
    Entry entry{};
  };

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::vector<Slot>(old.empty() ? 64 : old.size() * 2);
    mask_ = slots_.size() - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
    grow_at_ = slots_.size() / 8 * 7;
    for (Slot& s : old) {
      if (!s.used) continue;
      size_t i = s.hash >> shift_;
      while (slots_[i].used) i = (i + 1) & mask_;
      slots_[i] = std::move(s);
    }
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
  // Kept beside the slots: the slot count is a division by the slot's size.
  size_t mask_ = 0, grow_at_ = 0;
  unsigned shift_ = 64;
};

// The room of one value, which holds one as long as it is not moved out:
// a value's bits move by copying them (its count moves with them), so a
// line's pieces pass into their sequence by copy, and neither the list they
// came from nor the pieces left behind in it are destroyed one by one.
struct alignas(Value) RawPieceRoom {
  // Left unset: a room is always written whole before it is read.
  RawPieceRoom() noexcept {}
  unsigned char bytes[sizeof(Value)];
};
static_assert(std::is_trivially_copyable_v<RawPieceRoom>);

// The rooms of one line's pieces, kept from line to line: once the longest
// line so far has been seen, a new room is one index step and no call.
class RawPieceRooms {
 public:
  [[gnu::always_inline]] void* next() {
    if (size_ == capacity_) [[unlikely]]
      grow();
    return &rooms_[size_++];
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  RawPieceRoom& operator[](size_t i) { return rooms_[i]; }
  RawPieceRoom* begin() { return rooms_.data(); }
  RawPieceRoom* end() { return rooms_.data() + size_; }
  void clear() { size_ = 0; }

 private:
  [[gnu::noinline, gnu::cold]] void grow() {
    rooms_.resize(std::max<size_t>(16, rooms_.size() * 2));
    capacity_ = rooms_.size();
  }
  std::vector<RawPieceRoom> rooms_;
  size_t size_ = 0;
  size_t capacity_ = 0;  // rooms_.size(), kept: the vector's is a division
};

// The value a room holds, moved out of it.
Value take_raw_piece(RawPieceRoom& room) {
  Value v;
  std::memcpy(static_cast<void*>(&v), room.bytes, sizeof(Value));
  return v;
}

// Makes pieces exactly as style_raw_piece does, but shares what repeats
// within one highlighting run: each finished piece of a text, look, span
// and offset, the text element of each distinct text (a content's span
// lives in its value, not in the element) and the style list of each pair
// of colour and span offset. Code repeats its tokens at the same columns,
// so most pieces cost one table probe and no allocation, to make or to free.
class PieceStyler {
 public:
  explicit PieceStyler(const HighlightInput& in) : in_(in) {}
  PieceStyler(const PieceStyler&) = delete;
  PieceStyler& operator=(const PieceStyler&) = delete;
  // The counts taken ahead for copies never handed out go back.
  ~PieceStyler() {
    pieces_.for_each(
        [](PieceEntry& e) { e.content.content_header().release_copies(e.prepaid); });
  }

  // What a style makes of a piece under this run's theme and target, worked
  // out once per style by callers that see the same style again and again.
  struct Look {
    RawPieceStyle style;
    uint64_t key = 0;  // look_key()
    bool fill = false;
    // The HTML colour routine wraps the content itself: such pieces take
    // the general road.
    bool general = false;
  };
  Look look_of(const RawPieceStyle& style) const {
    Look look;
    look.style = style;
    look.fill = style.foreground != in_.foreground;
    look.key = look_key(look.fill, style);
    look.general = look.fill && in_.target == Target::Html && in_.html_span_color;
    return look;
  }

  // Appends a copy of the piece to `out`; the bytes up to `end` may be
  // read past the text's own. A piece from the table is handed out from
  // counts taken ahead in one step, so a copy costs no locked count step of
  // its own; every copy handed out is counted all the same. Inlined into
  // its callers, which ask it of every leaf; only a found piece stays on
  // this road, so it keeps no frame of its own.
  template <class List>
  [[gnu::always_inline]] void append(List& out, std::string_view text, const char* end,
                                     const Look& l, SpanBits span, uint64_t offset) {
    // An offset too large for the list key is left to the general road too.
    if (l.general || offset >= kOffsetLimit) [[unlikely]]
      return append_general(out, text, l, span, offset);
    const uint64_t word = text_word(text, end);
    // Code repeats its runs of tokens: the piece that followed the last one
    // handed out, the last time that one was, is most often the one asked
    // for, and then needs neither a hash nor a probe.
    PieceEntry* p = predicted_;
    if (p && same_piece(*p, text, word, l.key, span, offset)) [[likely]]
      return hand_out_linked(out, *p);
    // Lines alike in places (`#let x`, `#set y`) share the pieces there,
    // whose successors then take turns: the piece that came after the two
    // before it mostly tells them apart.
    p = before_last_ ? before_last_->after_next : nullptr;
    if (p && same_piece(*p, text, word, l.key, span, offset)) {
      last_->next = p;
      return hand_out_linked(out, *p);
    }
    append_unpredicted(out, text, word, l, span, offset);
  }

  // Room for one more value at the end of `out`: an empty value of a value
  // list (it holds nothing to release, so a value may be made over it), or
  // the room itself in a list of rooms.
  static void* new_slot(EcoVec<Value>& out) { return &out.emplace_back(); }
  [[gnu::always_inline]] static void* new_slot(RawPieceRooms& out) { return out.next(); }

 private:
  static constexpr uint64_t kOffsetLimit = uint64_t{1} << 30;

  struct TextEntry {
    std::string_view text;  // the element's own text, alive as long as the entry
    Value content;          // detached
  };
  struct PieceEntry {
    std::string_view text;  // a text entry's own text
    uint64_t word = 0;      // short_word() of a short text, else its quick hash
    uint64_t look = 0;
    SpanBits span = 0;
    uint64_t offset = 0;
    Value content;
    int64_t prepaid = 0;  // counts of `content` taken for copies not yet handed out
    int64_t taken = 0;    // counts taken ahead so far
    PieceEntry* next = nullptr;  // the piece handed out after this one last time
    // The piece handed out after the next one, the last time `next` did
    // not tell what came there.
    PieceEntry* after_next = nullptr;
  };

  static constexpr uint64_t kSeeds[] = {0xa0761d6478bd642fu, 0x9E3779B97F4A7C15u};

  // Most tokens are short: their word is their identity, so neither the
  // hash nor the comparison reads the text again.
  static uint64_t text_word(std::string_view text, const char* end) {
    return text.size() <= 8 ? short_word(text, end) : utils::quick_hash(text);
  }
  // Two plain products suffice: the table indexes by the high bits, on
  // which every input bit of the second product's factor bears.
  static uint64_t piece_hash(uint64_t word, size_t size, uint64_t look, SpanBits span,
                             uint64_t offset) {
    return ((word * kSeeds[0] + (offset << 8 | size)) ^ look ^ span) * kSeeds[1];
  }

  [[gnu::always_inline]] static bool same_piece(const PieceEntry& e, std::string_view text,
                                                uint64_t word, uint64_t look, SpanBits span,
                                                uint64_t offset) {
    return e.word == word && e.look == look && e.offset == offset && e.span == span &&
           e.text.size() == text.size() &&
           (text.size() <= 8 || same_long_text(e.text.data(), text.data(), text.size()));
  }

  [[gnu::always_inline]] PieceEntry* find(uint64_t hash, std::string_view text, uint64_t word,
                                          uint64_t look, SpanBits span, uint64_t offset) {
    return pieces_.find(hash, [&](const PieceEntry& e) {
      return same_piece(e, text, word, look, span, offset);
    });
  }

  // A piece the prediction missed: found in the table or made, and linked
  // as the successor of the one before it.
  template <class List>
  [[gnu::noinline]] void append_unpredicted(List& out, std::string_view text, uint64_t word,
                                            const Look& l, SpanBits span, uint64_t offset) {
    const uint64_t hash = piece_hash(word, text.size(), l.key, span, offset);
    PieceEntry* e = find(hash, text, word, l.key, span, offset);
    if (!e) [[unlikely]]
      e = &new_entry(hash, text, l.style, word, l.key, span, offset, l.fill);
    if (before_last_) before_last_->after_next = e;
    if (last_) last_->next = e;
    hand_out_linked(out, *e);
  }

  // Hands out `e`, the piece after last_, which it then becomes.
  template <class List>
  [[gnu::always_inline]] void hand_out_linked(List& out, PieceEntry& e) {
    before_last_ = last_;
    last_ = &e;
    predicted_ = e.next;
    hand_out(out, e);
  }

  template <class List>
  [[gnu::always_inline]] static void hand_out(List& out, PieceEntry& e) {
    if (e.prepaid == 0) [[unlikely]]
      prepay(e);
    --e.prepaid;
    // The copy's count was taken above.
    std::memcpy(new_slot(out), e.content.raw(), sizeof(Value));
  }
  // As many counts as were handed out so far (all those taken before, now
  // that none is left): a piece seen once takes few, one seen everywhere
  // few steps. Counted here, not per copy handed out.
  [[gnu::noinline, gnu::cold]] static void prepay(PieceEntry& e) {
    e.prepaid = std::clamp<int64_t>(e.taken, 4, int64_t{1} << 20);
    e.taken += e.prepaid;
    e.content.content_header().retain_many(e.prepaid);
  }

  // A piece the table does not share: made on the general road.
  template <class List>
  [[gnu::noinline, gnu::cold]] void append_general(List& out, std::string_view text,
                                                   const Look& l, SpanBits span, uint64_t offset) {
    new (new_slot(out)) Value(style_raw_piece(text, in_.foreground, l.style, span, offset,
                                              in_.target, in_.html_span_color));
  }

  // A text of up to eight bytes as one word, its bytes from the low end and
  // zeros above, which with the text's length tells it from every other:
  // one load and a mask when eight bytes lie before `end`, else loads that
  // overlap on the bytes they share.
  static uint64_t short_word(std::string_view t, const char* end) {
    const char* p = t.data();
    const size_t n = t.size();
    if (end - p >= 8) return load_word(p) & kLowBytes[n];
    if (n >= 4) return load_4(p) | load_4(p + n - 4) << (8 * (n - 4));
    if (n == 0) return 0;
    return load_1(p) | load_1(p + n / 2) << (8 * (n / 2)) | load_1(p + n - 1) << (8 * (n - 1));
  }
  static uint64_t load_4(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  static uint64_t load_1(const char* p) { return static_cast<unsigned char>(*p); }
  static constexpr uint64_t kLowBytes[9] = {0,
                                            0xff,
                                            0xffff,
                                            0xffffff,
                                            0xffffffff,
                                            0xffffffffff,
                                            0xffffffffffff,
                                            0xffffffffffffff,
                                            ~uint64_t{0}};
  // Two texts of the same length of more than eight bytes compared a word
  // at a time in place: a library call inside the probe loop would make it
  // keep its state on the stack for every probe, long text or not.
  static bool same_long_text(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i + 8 < n; i += 8)
      if (load_word(a + i) != load_word(b + i)) return false;
    return load_word(a + n - 8) == load_word(b + n - 8);
  }
  static uint64_t load_word(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }

  // The fill colour (when the piece takes one) and the font style bits.
  static uint64_t look_key(bool fill, const RawPieceStyle& style) {
    uint64_t colour = fill ? list_key(&style.foreground, 0) : 0;
    return colour | uint64_t{style.bold} << 40 | uint64_t{style.italic} << 41 |
           uint64_t{style.underline} << 42;
  }

  static uint64_t list_key(const RawRgba* fill, uint64_t offset) {
    uint64_t colour = fill ? (uint64_t{1} << 32) | uint64_t{fill->r} << 24 |
                                 uint64_t{fill->g} << 16 | uint64_t{fill->b} << 8 | fill->a
                           : 0;
    return offset << 33 | colour;
  }

  // The lookup above stays small enough to inline into the walk: making and
  // adding an entry, and growing the table, are kept out of it.
  [[gnu::noinline]] PieceEntry& new_entry(uint64_t hash, std::string_view text,
                                          const RawPieceStyle& style, uint64_t word,
                                          uint64_t look, SpanBits span, uint64_t offset,
                                          bool fill) {
    const TextEntry& t = shared_text(text);
    const size_t slots = pieces_.slots();
    PieceEntry& e = pieces_.add(hash, PieceEntry{t.text, word, look, span, offset,
                                                 make_piece(t, style, span, offset, fill)});
    // Growing moved every entry: the links between them start over.
    if (pieces_.slots() != slots) {
      pieces_.for_each([](PieceEntry& moved) { moved.next = moved.after_next = nullptr; });
      before_last_ = last_ = predicted_ = nullptr;
    }
    return e;
  }

  const TextEntry& shared_text(std::string_view text) {
    return texts_.find_or_make(
        utils::quick_hash(text), [&](const TextEntry& e) { return e.text == text; },
        [&] {
          Value content = text_element_content(Str(text));
          std::string_view own =
              static_cast<const TextElem&>(*content.as_content().header).text.view();
          return TextEntry{own, std::move(content)};
        });
  }

  // The fill in front of the offset, as styling twice would leave them.
  Value make_piece(const TextEntry& t, const RawPieceStyle& style, SpanBits span, uint64_t offset,
                   bool fill) {
    Value content = t.content;
    content.set_span(span);
    if (fill || offset > 0) {
      const RawRgba* colour = fill ? &style.foreground : nullptr;
      StyledElem e;
      e.child = {std::move(content)};
      e.styles = {Value::styles(list(list_key(colour, offset), colour, offset))};
      content = make_content(std::move(e));
    }
    wrap_piece_font_style(content, style, span);
    return content;
  }

  const Styles& list(uint64_t key, const RawRgba* fill, uint64_t offset) {
    auto [it, fresh] = lists_.try_emplace(key);
    if (fresh) {
      Styles& l = it->second;
      l.reserve(2);
      if (fill) l.push_back(Style(text_property(text_field::kFill, TextFill{Paint(piece_color(*fill))})));
      if (offset > 0) l.push_back(Style(text_property(text_field::kSpanOffset, SpanOffset{offset})));
    }
    return it->second;
  }

  const HighlightInput& in_;
  std::unordered_map<uint64_t, Styles> lists_;  // asked only when a piece is new
  RunTable<TextEntry> texts_;
  RunTable<PieceEntry> pieces_;
  PieceEntry* before_last_ = nullptr;  // the one handed out before last_
  PieceEntry* last_ = nullptr;       // the piece handed out last from the table
  PieceEntry* predicted_ = nullptr;  // last_->next
};

// How many lines of a text need a buffer of each room of 16, 32, ... 128
// bytes for their own copies: shorter texts fit inline, longer ones get
// buffers of their own.
class RawLineRooms {
 public:
  static constexpr size_t kStep = 16, kRooms = 8;
  static bool fits(size_t size) { return size > Str::kInlineLimit && size <= kStep * kRooms; }
  static size_t room_of(size_t size) { return (size - 1) / kStep; }
  void count(size_t size) {
    if (fits(size)) ++counts_[room_of(size)];
  }
  size_t lines_in(size_t room) const { return counts_[room]; }

 private:
  std::array<size_t, kRooms> counts_{};
};

// The lines' own copies of their texts, carved from one run per room, each
// as long as the lines counted for it: a block of a few dozen texts costs
// one allocation and one free, and no place is left unused. A line not
// counted gets a buffer of its own.
class RawLineTexts {
 public:
  explicit RawLineTexts(const RawLineRooms& rooms) : rooms_(rooms) {}
  Str text(std::string_view s) {
    if (!RawLineRooms::fits(s.size())) return Str(s);
    const size_t room = RawLineRooms::room_of(s.size());
    std::optional<EcoVec<char>::Run>& run = runs_[room];
    if (!run) {
      if (rooms_.lines_in(room) == 0) return Str(s);
      run.emplace((room + 1) * RawLineRooms::kStep, rooms_.lines_in(room));
    }
    return Str(s, *run);
  }

 private:
  RawLineRooms rooms_;
  std::array<std::optional<EcoVec<char>::Run>, RawLineRooms::kRooms> runs_;
};

// The buffers of the lines' piece lists, carved from one run per room of
// 8, 16, ... 64 pieces: a block of lines costs an allocation per few dozen
// lines instead of one per line. A longer line gets a buffer of its own.
class RawPieceBuffers {
 public:
  static constexpr size_t kStep = 8, kRooms = 8;
  // At most `lines` buffers are asked for.
  explicit RawPieceBuffers(size_t lines) : lines_(lines) {}
  // An empty list with room for `n` pieces, or with none past the rooms.
  EcoVec<Value> take(size_t n) {
    if (n == 0 || n > kStep * kRooms) return {};
    const size_t room = (n - 1) / kStep;
    std::optional<EcoVec<Value>::Run>& run = runs_[room];
    if (!run) run.emplace((room + 1) * kStep, lines_);
    return run->next();
  }

 private:
  size_t lines_;
  std::array<std::optional<EcoVec<Value>::Run>, kRooms> runs_;
};

// The walk over the engine's syntax tree: pieces collect per line, and a
// line ends at each line break inside a leaf. The walk calls it directly.
class EngineWalk {
 public:
  // The lines are the prepared ones, or, when `lines` is null, the `count`
  // lines of `text` itself, all at `text_span`.
  EngineWalk(const HighlightInput& in, std::string_view text, std::vector<RawTextLine>* lines,
             size_t count, SpanBits text_span, const RawLineRooms& rooms = {})
      : in_(in), text_(text), lines_(lines), count_(count), text_span_(text_span), styler_(in),
        piece_buffers_(count), line_texts_(rooms), lines_made_(count), sequences_(count) {
    stacks_.emplace_back();
    out_.reserve(count);
    line_span_ = line_span();
    next_stop_ = next_stop(0);
  }
  // Pieces of a line left unfinished (the walk stopped early) are released.
  ~EngineWalk() {
    for (RawPieceRoom& room : pieces_) take_raw_piece(room);
  }

  EngineWalk(const EngineWalk&) = delete;
  EngineWalk& operator=(const EngineWalk&) = delete;

  void enter(syntax::HighlightTag tag) { push(static_cast<uint8_t>(tag)); }
  void leave() { stack_ = stacks_[stack_].parent; }

  [[gnu::always_inline]] void leaf(const syntax::SyntaxNode& node, size_t start) {
    const PieceStyler::Look& look = this->look();
    // The tree is the text's own, so its leaves lie inside it.
    std::string_view leaf(text_.data() + start, node.len());
    // The joined text breaks only at "\n", but the search stays the one
    // line preparation uses; most leaves end before the next byte it
    // stops at, which is known ahead.
    if (start + leaf.size() <= next_stop_) return piece(start, leaf.size(), look);
    broken_leaf(leaf, start, look);
    next_stop_ = next_stop(start + leaf.size());
  }

  EcoVec<Value> finish() {
    if (!pieces_.empty()) finish_line(text_.size());
    return std::move(out_);
  }

 private:
  // Each distinct scope stack is a node of a tree of stacks, entered by
  // pushing a tag onto its parent; its style is asked of the theme once.
  static constexpr size_t kTags = static_cast<size_t>(syntax::HighlightTag::Error) + 1;
  struct Stack {
    uint32_t parent = 0;
    uint8_t tag = 0;
    std::array<uint32_t, kTags> child{};  // 0: not made yet (the empty stack is nobody's child)
    std::optional<PieceStyler::Look> look;
  };

  void push(uint8_t tag) {
    uint32_t next = stacks_[stack_].child[tag];
    if (next == 0) {
      next = static_cast<uint32_t>(stacks_.size());
      stacks_[stack_].child[tag] = next;
      stacks_.push_back(Stack{stack_, tag, {}, std::nullopt});
    }
    stack_ = next;
  }

  const PieceStyler::Look& look() {
    const std::optional<PieceStyler::Look>& look = stacks_[stack_].look;
    return look ? *look : new_look();
  }
  [[gnu::noinline]] const PieceStyler::Look& new_look() {
    std::vector<uint8_t> tags;  // outermost first
    for (uint32_t at = stack_; at != 0; at = stacks_[at].parent) tags.push_back(stacks_[at].tag);
    std::reverse(tags.begin(), tags.end());
    return stacks_[stack_].look.emplace(styler_.look_of(raw_engine_style(in_.theme, tags)));
  }

  // The first byte at or after `from` that a line break can begin with
  // (what syntax::may_hold_line_break looks for), or the text's end.
  size_t next_stop(size_t from) const {
    const char* p = text_.data();
    const size_t n = text_.size();
    for (; from + 8 <= n; from += 8)
      if (uint64_t c = syntax::detail::word_line_break_candidates(p + from))
        return from + static_cast<size_t>(std::countr_zero(c)) / 8;
    for (; from < n; ++from) {
      const unsigned char b = static_cast<unsigned char>(p[from]);
      if (b - unsigned{'\n'} <= 3 || b >= 0x80) return from;
    }
    return n;
  }

  // Each break inside the leaf ends the current line; the slices between
  // them are pieces of their own lines.
  [[gnu::noinline]] void broken_leaf(std::string_view leaf, size_t start,
                                     const PieceStyler::Look& look) {
    // A lone "\n", the commonest such leaf, is split without a search.
    if (leaf.size() == 1 && leaf[0] == '\n') {
      piece(start, 0, look);
      next_line(start, start + 1);
      piece(start + 1, 0, look);
      return;
    }
    for (size_t from = 0;;) {
      auto [at, len] = syntax::find_line_break(leaf, from);
      piece(start + from, at - from, look);
      if (len == 0) return;
      from = at + len;
      next_line(start + at, start + from);
    }
  }

  // Ends the current line at `end`; the next one begins at `next_start`.
  void next_line(size_t end, size_t next_start) {
    finish_line(end);
    ++line_;
    line_span_ = line_span();
    line_start_ = next_start;
  }

  SpanBits line_span() const {
    if (line_ >= count_) return kDetachedSpan;
    return lines_ ? (*lines_)[line_].span : text_span_;
  }

  // Inlined into the walk: a found piece is a few compares and copies,
  // less than the call that would keep a frame for the rare misses.
  [[gnu::always_inline]] void piece(size_t at, size_t len, const PieceStyler::Look& look) {
    styler_.append(pieces_, std::string_view(text_.data() + at, len),
                   text_.data() + text_.size(), look, line_span_,
                   at - line_start_);
  }

  void finish_line(size_t end) {
    Value body;
    if (pieces_.size() > 1) {
      // The sequence is made in its slot, as the line is.
      utils::RcPtr<SequenceElem> seq = sequences_.make();
      // The pieces' bits move in by one copy: the rooms are left unread.
      EcoVec<Value>& items = seq->children.items;
      items = piece_buffers_.take(pieces_.size());
      items.append_relocated(pieces_.begin(), pieces_.size());
      body = Value::content(Rc<ContentHeader>(std::move(seq)), &element_record<SequenceElem>(),
                            kDetachedSpan);
    } else {
      body = pieces_.empty() ? empty_content() : take_raw_piece(pieces_[0]);
    }
    pieces_.clear();  // rooms only: their values moved out above
    std::string_view text = text_.substr(line_start_, end - line_start_);
    // The prepared line is the same text whenever the line's breaks were
    // the joining newlines; sharing it saves a copy per line.
    Str line = lines_ && line_ < count_ && (*lines_)[line_].text.view() == text
                   ? std::move((*lines_)[line_].text)
                   : line_texts_.text(text);
    out_.push_back(
        fill_line(lines_made_.make(), line_, count_, std::move(line), std::move(body), line_span()));
  }

  const HighlightInput& in_;
  std::string_view text_;
  std::vector<RawTextLine>* lines_;  // each line's text moves into its line once read
  size_t count_;
  SpanBits text_span_;
  PieceStyler styler_;
  std::vector<Stack> stacks_;  // [0] is the empty stack
  uint32_t stack_ = 0;
  size_t line_ = 0, line_start_ = 0;
  SpanBits line_span_ = 0;     // line_span() of the current line, asked per piece
  size_t next_stop_ = 0;       // next_stop() past the leaves walked
  RawPieceRooms pieces_;  // of the current line
  EcoVec<Value> out_;
  RawPieceBuffers piece_buffers_;
  // Copies of texts the lines cannot share: the lines of one block live
  // and go together.
  RawLineTexts line_texts_;
  LineElementRun<RawLine> lines_made_;
  LineElementRun<SequenceElem> sequences_;
};

syntax::SyntaxNode parse_raw_engine_text(std::string_view text, std::string_view token) {
  return token == "orvc"   ? syntax::parse_code(text)
         : token == "orvm" ? syntax::parse_math(text)
                           : syntax::parse_markup(text);
}

EcoVec<Value> engine_lines(const HighlightInput& in, std::string_view token) {
  std::string text;
  size_t size = in.lines.size();
  for (const RawTextLine& line : in.lines) size += line.text.view().size();
  text.reserve(size);
  for (size_t i = 0; i < in.lines.size(); ++i) {
    if (i) text += '\n';
    text += in.lines[i].text.view();
  }
  syntax::SyntaxNode root = parse_raw_engine_text(text, token);
  EngineWalk walk(in, text, &in.lines, in.lines.size(), kDetachedSpan);
  syntax::walk_highlighted_with(root, walk);
  return walk.finish();
}

// The number of prepared lines of a text that is its own prepared lines
// joined: one without tabs that breaks lines only at "\n". Any other break
// (CR LF, CR, U+2028, ...) becomes "\n" in the join, so such a text has none.
// The lines' lengths are counted into `rooms`.
std::optional<size_t> raw_lines_of_joined_text(std::string_view text, RawLineRooms& rooms) {
  if (text.find('\t') != std::string_view::npos) return std::nullopt;
  size_t count = 1;
  for (size_t from = 0;;) {
    auto [at, len] = syntax::find_line_break(text, from);
    rooms.count(at - from);
    if (len == 0) return count;
    if (len != 1 || text[at] != '\n') return std::nullopt;
    ++count;
    from = at + 1;
  }
}

// The engine road over a text that needs no preparation: parsed as it
// stands, with no line split out of it or joined back.
EcoVec<Value> raw_engine_text_lines(const HighlightInput& in, std::string_view text, size_t count,
                                    const RawLineRooms& rooms, SpanBits span,
                                    std::string_view token) {
  syntax::SyntaxNode root = parse_raw_engine_text(text, token);
  EngineWalk walk(in, text, nullptr, count, span, rooms);
  syntax::walk_highlighted_with(root, walk);
  return walk.finish();
}

EcoVec<Value> syntax_lines(const HighlightInput& in, const RawFoundSyntax& syntax) {
  std::unique_ptr<RawLineHighlighter> highlighter = raw_line_highlighter(syntax, in.theme);
  PieceStyler styler(in);
  EcoVec<Value> out;
  out.reserve(in.lines.size());
  for (size_t i = 0; i < in.lines.size(); ++i) {
    RawTextLine& line = in.lines[i];
    std::optional<std::vector<RawLineHighlighter::Piece>> pieces =
        highlighter->line(line.text.view());
    Value body;
    if (pieces) {
      EcoVec<Value> styled;
      styled.reserve(pieces->size());
      uint64_t offset = 0;
      for (const RawLineHighlighter::Piece& p : *pieces) {
        styler.append(styled, p.text, p.text.data() + p.text.size(), styler.look_of(p.style),
                      line.span, offset);
        offset += p.text.size();
      }
      body = content_sequence(std::move(styled));
    } else {
      // A line the facility fails on keeps its text, as a plain line does.
      body = plain_body(line);
    }
    out.push_back(make_line(i, in.lines.size(), std::move(line.text), std::move(body), line.span));
  }
  return out;
}

bool is_engine_token(std::string_view t) {
  return t == "orv" || t == "orvel" || t == "orvc" || t == "orvm";
}

EcoVec<Value> highlight_raw(const Value& elem, const StyleChain& styles,
                            const Routines* routines) {
  const ContentRef ref = elem.as_content();
  const RawElem& raw = static_cast<const RawElem&>(*ref.header);

  OptionalStr lang = *field_get_or_style<&RawElem::lang>(raw, styles);
  std::string token = lang.v ? lw::text::to_lower(lang.v->view()) : std::string("txt");

  RawThemeChoice choice = *field_get_or_style<&RawElem::theme>(raw, styles);
  if (choice.state == RawThemeChoice::State::None)
    return plain_lines(prepare_raw_lines(raw, ref.span, styles));
  std::shared_ptr<const RawThemeData> theme =
      choice.state == RawThemeChoice::State::Set
          ? static_cast<const RawTheme&>(*choice.derived).data
          : raw_builtin_theme();
  RawRgba foreground = raw_theme_foreground(*theme).value_or(RawRgba{});
  Target target = *element_detail::lookup<TargetElem, 0>(styles);
  // Filled below unless the engine road parses the element's text as it stands.
  std::vector<RawTextLine> lines;
  // Without the engine's routines HTML pieces take a text fill like paged ones.
  HighlightInput in{lines, *theme, foreground, target,
                    routines ? routines->html_span_color : nullptr};

  if (is_engine_token(token)) {
    if (!raw.text.is_lines) {
      std::string_view text = raw.text.text.view();
      RawLineRooms rooms;
      if (std::optional<size_t> count = raw_lines_of_joined_text(text, rooms))
        return raw_engine_text_lines(in, text, *count, rooms, ref.span, token);
    }
    lines = prepare_raw_lines(raw, ref.span, styles);
    return engine_lines(in, token);
  }
  lines = prepare_raw_lines(raw, ref.span, styles);

  // The custom sets are gathered only now that a lookup needs them.
  RawSyntaxes custom = *field_get_or_style<&RawElem::syntaxes>(raw, styles);
  for (const Rc<DerivedObject>& set : custom.derived) {
    const RawSyntax& syntax = static_cast<const RawSyntax&>(*set);
    if (auto found = raw_find_syntax(syntax.data.get(), token)) return syntax_lines(in, *found);
  }
  if (auto found = raw_find_syntax(nullptr, token)) return syntax_lines(in, *found);
  return plain_lines(lines);
}

}  // namespace

namespace {

// The memo key of an element under its styles, which a hit pays nearly
// alone. Flattened, so that the hash's rounds stay inline here however
// large the rest of this file grows the compiler's view of it.
[[gnu::flatten]] Hash128 highlight_key(const Value& elem, const StyleChain& styles) {
  return utils::hash128([&](utils::Hasher& h) {
    hash_content(h, elem.as_content());
    hash_style_chain(styles, h);
  });
}

}  // namespace

EcoVec<Value> highlight_raw_cached(const Value& elem, const StyleChain& styles,
                                   const Routines* routines) {
  static utils::MemoCache<EcoVec<Value>> cache("highlight_raw");
  Hash128 key = highlight_key(elem, styles);
  return utils::memoized(cache, key, [&] { return highlight_raw(elem, styles, routines); });
}

}  // namespace orvel::library
