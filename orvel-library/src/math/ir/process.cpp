/*
 * Processes a flat run of math entries: settles the spacing between neighbours, turns varying
 * operators into binary ones and drops source spaces that have no effect. process_math_run makes
 * one forward pass, moving entries into an InlineEntries buffer sized for the input, then trims
 * the end. The pairwise rules sit in keeps_space, which writes spacing onto the components and
 * says whether a source space stays; spacing_between offers them for a single pair. Tags and
 * ignorant components pass through without parting their neighbours.
 */
#include "orvel-library/math/ir/process.h"

#include "support/expect.h"

namespace orvel::library::math {

// ---- InlineEntries ----

InlineEntries::InlineEntries(size_t capacity) {
  // Small runs stay in the inline storage, larger ones get one heap block of raw memory. No entry
  // is constructed yet; size_ alone tells which slots hold live objects.
  if (capacity > kInline) {
    heap_ = static_cast<MathIrEntry*>(
        ::operator new(capacity * sizeof(MathIrEntry), std::align_val_t(alignof(MathIrEntry))));
    capacity_ = capacity;
  }
}

// Entries are destroyed before their block is freed. Afterwards the buffer is empty and back on
// its inline storage, the state that take() expects of its target.
void InlineEntries::clear() noexcept {
  for (size_t i = 0; i < size_; ++i) data()[i].~MathIrEntry();
  size_ = 0;
  if (heap_)
    ::operator delete(heap_, std::align_val_t(alignof(MathIrEntry)));
  heap_ = nullptr;
  capacity_ = kInline;
}

void InlineEntries::take(InlineEntries&& o) noexcept {
  // A heap block changes hands whole, so its entries keep their addresses. Inline entries live
  // inside the source object and have to be moved one by one.
  if (o.heap_) {
    heap_ = o.heap_;
    capacity_ = o.capacity_;
    size_ = o.size_;
    o.heap_ = nullptr;
    o.size_ = 0;
    o.capacity_ = kInline;
    return;
  }
  for (size_t i = 0; i < o.size_; ++i) {
    new (data() + i) MathIrEntry(std::move(o.data()[i]));
    o.data()[i].~MathIrEntry();
  }
  size_ = o.size_;
  o.size_ = 0;
}

InlineEntries::InlineEntries(InlineEntries&& other) noexcept { take(std::move(other)); }
InlineEntries& InlineEntries::operator=(InlineEntries&& other) noexcept {
  if (this != &other) {
    clear();
    take(std::move(other));
  }
  return *this;
}
InlineEntries::~InlineEntries() { clear(); }

void InlineEntries::push_back(MathIrEntry&& e) {
  // There is no growth. process_math_run puts an input entry into the output at most once, so room
  // for the input's size is enough, and references to stored entries survive a push.
  support::expect(size_ < capacity_, "a processed run never outgrows its input");
  new (data() + size_) MathIrEntry(std::move(e));
  ++size_;
}

void InlineEntries::insert(size_t at, MathIrEntry&& e) {
  support::expect(size_ < capacity_ && at <= size_, "a processed run never outgrows its input");
  MathIrEntry* d = data();
  if (at == size_) {
    new (d + size_) MathIrEntry(std::move(e));
  } else {
    // The slot past the end is raw memory and needs construction, while the others are live and
    // take assignment. Inserting s at 1 into a, b builds b in slot 2, then assigns s to slot 1.
    new (d + size_) MathIrEntry(std::move(d[size_ - 1]));
    for (size_t i = size_ - 1; i > at; --i) d[i] = std::move(d[i - 1]);
    d[at] = std::move(e);
  }
  ++size_;
}

void InlineEntries::erase(size_t at) {
  support::expect(at < size_, "an erased entry exists");
  MathIrEntry* d = data();
  for (size_t i = at; i + 1 < size_; ++i) d[i] = std::move(d[i + 1]);
  // After the shift the last slot holds a moved-from entry, which still has to be destroyed.
  d[size_ - 1].~MathIrEntry();
  --size_;
}

// ---- spacing_between ----

namespace {

// Neither a tag nor an ignorant component: what looks for neighbours sees.
bool is_visible(const MathIrEntry& e) {
  // Spacing, breaks and alignment points count as visible.
  if (e.variant() == MathIrEntry::Variant::Tag) return false;
  const MathComponent* c = e.as_component();
  return !(c && c->ignorant);
}

// Positions are plain numbers with this for none: GCC takes an optional
// position for read uninitialised at -O2.
constexpr size_t kNowhere = static_cast<size_t>(-1);

// The position of the nearest visible entry before `end`, or nowhere.
size_t last_visible(const InlineEntries& out, size_t end) {
  for (size_t i = end; i-- > 0;)
    if (is_visible(out[i])) return i;
  return kNowhere;
}

bool is_weak_spacing(const MathIrEntry& e) {
  // The variant test comes first because item() rejects entries that hold no item.
  return e.variant() == MathIrEntry::Variant::Spacing && e.item().spacing().weak;
}

MathClass effective_class(const MathIrItem& item, bool on_left) {
  switch (item.variant()) {
    case MathIrItem::Variant::Spacing:
    case MathIrItem::Variant::Space: return MathClass::Space;
    case MathIrItem::Variant::Tag: return MathClass::Special;
    case MathIrItem::Variant::Component: break;
  }
  const MathComponent& c = item.component();
  // A fence without a class takes one from the side facing its neighbour. Seen from what follows,
  // a closing delimiter makes it Closing; one with just an opening brace is Normal there.
  if (!c.cls && c.kind.kind() == MathIrKind::Kind::Fenced) {
    const FencedItem& f = c.kind.fenced();
    if (on_left && f.close) return MathClass::Closing;
    if (!on_left && f.open) return MathClass::Opening;
  }
  return c.cls.value_or(MathClass::Normal);
}

bool in_script_size(const MathIrItem& item) {
  const MathComponent* c = item.as_component();
  return c && (c->size == MathSize::Script || c->size == MathSize::ScriptScript);
}

bool is_spaced(const MathIrItem& item) {
  const MathComponent* c = item.as_component();
  if (!c) return false;
  if (c->cls == MathClass::Fence) return true;
  // The spaced flag counts for Normal, Alphabetic and classless components; a Fence needs no flag.
  return c->spaced && (!c->cls || *c->cls == MathClass::Normal || *c->cls == MathClass::Alphabetic);
}

void give_right_space(MathIrItem& left, double em) {
  MathComponent* c = left.as_component();
  // Spacing that is already set wins over the automatic amount.
  if (c && !c->rspace) c->rspace = em;
}
void give_left_space(MathComponent& right, double em) {
  if (!right.lspace) right.lspace = em;
}

// The rules of `spacing_between`: whether a source space between the two
// stays, after setting the spacing either side takes.
bool keeps_space(MathIrItem& left, MathComponent& right) {
  using C = MathClass;
  const C l = effective_class(left, true);
  C r = right.cls.value_or(C::Normal);
  if (!right.cls && right.kind.kind() == MathIrKind::Kind::Fenced && right.kind.fenced().open)
    r = C::Opening;
  const bool left_script = in_script_size(left);
  const bool right_script = right.size == MathSize::Script || right.size == MathSize::ScriptScript;

  // The first matching rule decides, so the order matters. In a = b the pair a and = puts thick
  // space on the left of the relation, the pair = and b puts it on the right, and source spaces at
  // both places go.
  if (r == C::Punctuation || l == C::Opening) return false;
  if (l == C::Punctuation) {
    if (!left_script) give_right_space(left, kThinSpace);
    return false;
  }
  if (r == C::Closing || (l == C::Relation && r == C::Relation)) return false;
  // In script sizes the relation and binary rules do not match, so such a pair falls through to
  // the later rules and gets no operator spacing.
  if (l == C::Relation && !left_script) {
    give_right_space(left, kThickSpace);
    return false;
  }
  if (r == C::Relation && !right_script) {
    give_left_space(right, kThickSpace);
    return false;
  }
  if (l == C::Binary && !left_script) {
    give_right_space(left, kMediumSpace);
    return false;
  }
  if (r == C::Binary && !right_script) {
    give_left_space(right, kMediumSpace);
    return false;
  }
  // A large operator gets no space before an opening or a fence; before anything else that comes
  // this far it takes a thin one.
  if (l == C::Large && (r == C::Opening || r == C::Fence)) return false;
  if (l == C::Large) {
    give_right_space(left, kThinSpace);
    return false;
  }
  if (r == C::Large) {
    give_left_space(right, kThinSpace);
    return false;
  }
  bool right_spaced = right.cls == C::Fence ||
                      (right.spaced && (!right.cls || *right.cls == C::Normal ||
                                        *right.cls == C::Alphabetic));
  return is_spaced(left) || right_spaced;
}

}  // namespace

std::optional<MathIrItem> spacing_between(MathIrItem& left, std::optional<MathIrItem> space,
                                          MathComponent& right) {
  // The two sides get their spacing even when no space was passed in.
  if (keeps_space(left, right)) return space;
  return std::nullopt;
}

// ---- process_math_run ----

namespace {

bool makes_vary_binary(const MathComponent& left) {
  // A classless neighbour counts as an operand. After an opening or a relation the operator stays
  // Vary and gets no binary spacing.
  if (!left.cls) return true;
  switch (*left.cls) {
    case MathClass::Normal:
    case MathClass::Alphabetic:
    case MathClass::Closing:
    case MathClass::Fence: return true;
    default: return false;
  }
}

// Folds a weak spacing into the output: merged into an earlier weak one,
// appended, or discarded when nothing visible comes before it.
void push_weak_spacing(InlineEntries& out, MathIrEntry entry) {
  size_t at = last_visible(out, out.size());
  if (at == kNowhere) return;
  MathIrEntry& prev = out[at];
  if (is_weak_spacing(prev)) {
    SpacingItem& earlier = prev.item().spacing();
    const SpacingItem& now = entry.item().spacing();
    // Of two weak spacings the wider stays: widths 2 and 3 leave 3. The values are copied into the
    // earlier entry, which keeps its place ahead of any tags in between.
    if (now.width() > earlier.width()) {
      earlier.abs = now.abs;
      earlier.em = now.em;
      earlier.font_size = now.font_size;
    }
    return;
  }
  out.push_back(std::move(entry));
}

}  // namespace

ProcessedRun process_math_run(std::span<MathIrEntry> entries, bool drop_linebreaks) {
  ProcessedRun run{InlineEntries(entries.size())};
  InlineEntries& out = run.items;
  // The source space waiting for the next component, left in its entry so
  // that it moves once, into the output, if it stays.
  MathIrEntry* pending_space = nullptr;
  // Position in out of the component that the next one is spaced against. It is nowhere at the
  // start, after explicit spacing and after a kept break.
  size_t last = kNowhere;

  for (MathIrEntry& entry : entries) {
    switch (entry.variant()) {
      case MathIrEntry::Variant::Component: {
        MathComponent& c = entry.item().component();
        // Must happen before keeps_space reads the class, or the new binary operator would miss
        // its spacing.
        if (c.cls == MathClass::Vary && last != kNowhere) {
          const MathComponent* prev = out[last].as_component();
          if (prev && makes_vary_binary(*prev)) c.cls = MathClass::Binary;
        }
        // An ignorant component neither uses up the pending space nor becomes last, so the
        // components around it are spaced as direct neighbours.
        if (c.ignorant) {
          out.push_back(std::move(entry));
          break;
        }
        if (last != kNowhere) {
          MathIrEntry* space = pending_space;
          pending_space = nullptr;
          // keeps_space is called first for its side effects: operators get spacing even without a
          // source space. A kept space goes right after the left component, ahead of tags or
          // alignment points passed since.
          if (keeps_space(out[last].item(), c) && space) out.insert(last + 1, std::move(*space));
        }
        // Taken after the possible insertion, which makes out one entry longer.
        last = out.size();
        out.push_back(std::move(entry));
        break;
      }
      case MathIrEntry::Variant::Spacing:
        // Explicit spacing displaces a waiting source space, and resetting last below stops
        // automatic spacing across it.
        pending_space = nullptr;
        if (entry.item().spacing().weak)
          push_weak_spacing(out, std::move(entry));
        else
          out.push_back(std::move(entry));
        last = kNowhere;
        break;
      case MathIrEntry::Variant::Space:
        // A space with no component to follow is dropped, and of several in a row the latest one
        // waits.
        if (last != kNowhere) pending_space = &entry;
        break;
      case MathIrEntry::Variant::Tag:
        out.push_back(std::move(entry));
        break;
      case MathIrEntry::Variant::Linebreak:
        run.saw_linebreak = true;
        // A dropped break leaves last and pending_space alone, so the parts around it are spaced
        // as one line. The flag still lets the caller warn.
        if (drop_linebreaks) break;
        out.push_back(std::move(entry));
        pending_space = nullptr;
        ++run.linebreaks;
        last = kNowhere;
        break;
      case MathIrEntry::Variant::AlignPoint:
        out.push_back(std::move(entry));
        // last outlives an alignment point, so in a & = b the relation is still spaced against a;
        // split_at_align_points then suppresses that left space.
        run.saw_align_point = true;
        break;
    }
  }

  // Weak spacing goes first, so that a break before it is found by the next step. One trailing
  // break is removed; with two, the other stays and makes build_math_lines add an empty last row.
  if (size_t at = last_visible(out, out.size()); at != kNowhere && is_weak_spacing(out[at]))
    out.erase(at);
  if (size_t at = last_visible(out, out.size()); at != kNowhere && out[at].is_linebreak()) {
    out.erase(at);
    --run.linebreaks;
  }
  return run;
}

}  // namespace orvel::library::math
