#include <oniguruma.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "internal.h"

namespace orvel::library::highlight {
namespace {

// Oniguruma's backtracking budget for one search: past it the line fails
// instead of hanging the compile.
constexpr unsigned long kRetryLimitInMatch = 200'000;
constexpr unsigned long kRetryLimitInSearch = 2'000'000;
// Deeper stacks come only from definitions that push without popping.
constexpr std::size_t kMaxFrames = 1'000;
// Non-consuming steps at one place before the parser moves on by force.
constexpr std::size_t kMaxStepsInPlace = 1'000;
constexpr std::size_t kMaxSubstitutedPatterns = 1'000;
constexpr std::uint32_t kSubstitutedIds = 1'024;

struct Frame {
  const Context* context = nullptr;
  ScopeIds meta;     // scopes of the text that pushes or pops this frame
  ScopeIds content;  // scopes of the text inside it
  // The rules of with_prototype in force, tried before the context's own.
  std::shared_ptr<const std::vector<const MatchRule*>> with_prototype;
  // The groups of the match that pushed this frame, for pop and escape
  // patterns that name them.
  std::vector<std::pair<const MatchRule*, std::shared_ptr<const Pattern>>> substituted;
  // Set on the frame an embed pushed: its escape ends it and all above it.
  const MatchRule* embed = nullptr;
  std::shared_ptr<const Pattern> escape;
};

struct Groups {
  std::vector<std::pair<int, int>> spans;  // (-1, -1) for a group that took no part
};

struct CachedSearch {
  const Pattern* pattern = nullptr;  // ids of patterns made per push may be shared
  std::uint64_t line = 0;            // the line it was made for; 0: never
  std::size_t from = 0;
  bool found = false;
  Groups groups;
};

std::size_t utf8_length(std::string_view s, std::size_t at) {
  unsigned char c = static_cast<unsigned char>(s[at]);
  std::size_t n = c < 0x80 ? 1 : c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return std::min(n, s.size() - at);
}

}  // namespace

struct LineParser::Impl {
  const SyntaxSet* set = nullptr;
  const Syntax* syntax = nullptr;
  std::vector<Frame> frames;
  OnigMatchParam* match_param = nullptr;
  OnigRegion* region = nullptr;
  // Searches of the current line, by pattern id.
  std::vector<CachedSearch> cache;
  std::uint64_t line_number = 0;
  std::unordered_map<std::string, std::shared_ptr<const Pattern>> substituted_cache;
  std::uint32_t substituted_serial = 0;

  // Per line.
  std::string_view line;
  const RegionFn* emit_fn = nullptr;

  ~Impl() {
    if (match_param) onig_free_match_param(match_param);
    if (region) onig_region_free(region, 1);
  }

  void emit(std::size_t a, std::size_t b, std::span<const std::uint32_t> stack) const {
    if (a < b) (*emit_fn)(a, b, stack);
  }

  static ScopeIds enter(const ScopeIds& parent, const Context& c, ScopeIds& meta) {
    ScopeIds s = parent;
    if (c.clear_scopes < 0) {
      s.clear();
    } else {
      s.resize(s.size() - std::min<std::size_t>(s.size(), static_cast<std::size_t>(c.clear_scopes)));
    }
    s.insert(s.end(), c.meta_scope.begin(), c.meta_scope.end());
    meta = s;
    s.insert(s.end(), c.meta_content_scope.begin(), c.meta_content_scope.end());
    return s;
  }

  support::Result<std::shared_ptr<const Pattern>, HighlightError> substituted_pattern(
      const std::string& source, const std::vector<std::string>& groups) {
    std::string text = substitute_backreferences(source, groups);
    if (auto it = substituted_cache.find(text); it != substituted_cache.end()) return it->second;
    // Ids past the set's own, in a bounded range: two patterns that share
    // one only miss each other's cached searches.
    std::uint32_t id = set->impl().pattern_count + (substituted_serial++ % kSubstitutedIds);
    auto p = Pattern::compile(text, id);
    if (!p) return support::err(HighlightError{"Error while compiling regex '" + text + "': " + p.error()});
    if (substituted_cache.size() > kMaxSubstitutedPatterns) {
      substituted_cache.clear();
      // A freed pattern's address and id may come back: forget this line's
      // searches.
      ++line_number;
    }
    substituted_cache.emplace(text, *p);
    return std::move(*p);
  }

  std::vector<std::string> group_texts(const Groups& g) const {
    std::vector<std::string> out;
    for (auto [a, b] : g.spans) out.push_back(a >= 0 ? std::string(line.substr(a, b - a)) : std::string());
    return out;
  }

  support::Result<Frame, HighlightError> make_frame(const Context& c, const ScopeIds& parent,
                                                     std::shared_ptr<const std::vector<const MatchRule*>> with_proto,
                                                     const Groups* groups) {
    Frame f;
    f.context = &c;
    f.content = enter(parent, c, f.meta);
    f.with_prototype = std::move(with_proto);
    if (c.has_backref_rules && groups) {
      auto texts = group_texts(*groups);
      for (const MatchRule* r : c.flat) {
        if (!r->pattern_has_backrefs) continue;
        LW_TRY(auto p, substituted_pattern(r->pattern_source, texts));
        f.substituted.emplace_back(r, std::move(p));
      }
    }
    return f;
  }

  const Pattern* pattern_of(const Frame& f, const MatchRule* r) const {
    if (r->pattern_has_backrefs)
      for (auto& [rule, p] : f.substituted)
        if (rule == r) return p.get();
    return r->pattern.get();
  }

  // The leftmost match of `p` starting at or after `pos`, reusing an earlier
  // search of the line when its match still lies ahead.
  support::Result<const CachedSearch*, HighlightError> search(const Pattern* p, std::size_t pos) {
    if (p->id() >= cache.size()) cache.resize(p->id() + 64);
    CachedSearch& c = cache[p->id()];
    if (c.pattern == p && c.line == line_number && !p->anchored_at_search_start() && c.from <= pos &&
        (!c.found || static_cast<std::size_t>(c.groups.spans[0].first) >= pos))
      return &c;
    const auto* begin = reinterpret_cast<const OnigUChar*>(line.data());
    const auto* end = begin + line.size();
    onig_region_clear(region);
    int r = onig_search_with_param(static_cast<regex_t*>(p->raw()), begin, end, begin + pos, end, region,
                                   ONIG_OPTION_NONE, match_param);
    c.pattern = p;
    c.from = pos;
    c.line = line_number;
    c.groups.spans.clear();
    if (r == ONIG_MISMATCH) {
      c.found = false;
      return &c;
    }
    if (r < 0) {
      c.line = 0;
      OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
      int n = onig_error_code_to_str(text, r);
      return support::err(HighlightError{std::string(reinterpret_cast<const char*>(text), n > 0 ? n : 0)});
    }
    c.found = true;
    for (int i = 0; i < region->num_regs; ++i) c.groups.spans.emplace_back(region->beg[i], region->end[i]);
    return &c;
  }

  void emit_match(std::size_t s, std::size_t e, ScopeIds stack, const Captures& caps, const Groups& g) const {
    if (caps.groups.empty()) {
      emit(s, e, stack);
      return;
    }
    struct Cap {
      std::size_t start, end;
      const ScopeIds* scopes;
    };
    std::vector<Cap> list;
    for (auto& [n, scopes] : caps.groups) {
      if (n < 0 || static_cast<std::size_t>(n) >= g.spans.size()) continue;
      auto [a, b] = g.spans[n];
      if (a < 0) continue;
      // Groups inside a look-around may reach past the match.
      std::size_t ca = std::clamp<std::size_t>(a, s, e), cb = std::clamp<std::size_t>(b, s, e);
      if (ca < cb) list.push_back(Cap{ca, cb, &scopes});
    }
    std::stable_sort(list.begin(), list.end(), [](const Cap& x, const Cap& y) {
      return x.start != y.start ? x.start < y.start : x.end > y.end;
    });
    struct Open {
      std::size_t end, pushed;
    };
    std::vector<Open> open;
    std::size_t cur = s;
    auto close_until = [&](std::size_t limit) {
      while (!open.empty() && open.back().end <= limit) {
        emit(cur, open.back().end, stack);
        cur = std::max(cur, open.back().end);
        stack.resize(stack.size() - open.back().pushed);
        open.pop_back();
      }
    };
    for (const Cap& c : list) {
      close_until(c.start);
      emit(cur, c.start, stack);
      cur = std::max(cur, c.start);
      std::size_t end = open.empty() ? c.end : std::min(c.end, open.back().end);
      stack.insert(stack.end(), c.scopes->begin(), c.scopes->end());
      open.push_back(Open{end, c.scopes->size()});
    }
    close_until(e);
    emit(cur, e, stack);
  }

  std::uint64_t signature() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p) { h = (h ^ reinterpret_cast<std::uintptr_t>(p)) * 1099511628211ull; };
    for (const Frame& f : frames) {
      mix(f.context);
      mix(f.with_prototype.get());
      mix(f.escape.get());
    }
    return h ^ frames.size();
  }

  // Pushes the targets of `rule` on `parent_content`, the new frames
  // inheriting `with_proto` and the rule's own with_prototype.
  support::Result<void, HighlightError> push_targets(const MatchRule& rule, ScopeIds parent_content,
                                                     std::shared_ptr<const std::vector<const MatchRule*>> with_proto,
                                                     const Groups& g) {
    if (rule.with_prototype) {
      auto merged = std::make_shared<std::vector<const MatchRule*>>();
      if (with_proto) *merged = *with_proto;
      merged->insert(merged->end(), rule.with_prototype->flat.begin(), rule.with_prototype->flat.end());
      with_proto = std::move(merged);
    }
    for (std::size_t i = 0; i < rule.targets.size(); ++i) {
      if (frames.size() >= kMaxFrames) return support::err(HighlightError{"the context stack is too deep"});
      const Context& c = *rule.targets[i].resolved;
      LW_TRY(Frame f, make_frame(c, parent_content, with_proto, &g));
      if (rule.op == MatchRule::Op::Embed && i + 1 == rule.targets.size()) {
        f.embed = &rule;
        if (rule.escape_has_backrefs) {
          LW_TRY(f.escape, substituted_pattern(rule.escape_source, group_texts(g)));
        } else {
          f.escape = rule.escape;
        }
      }
      parent_content = f.content;
      frames.push_back(std::move(f));
    }
    return {};
  }

  support::Result<void, HighlightError> parse(std::string_view text) {
    line = text;
    ++line_number;
    std::size_t pos = 0;
    std::vector<std::uint64_t> seen{signature()};
    while (pos < line.size()) {
      // Escapes first, outermost first; then with_prototype rules; then the
      // context's own. The leftmost match wins, the first listed on a tie.
      std::size_t best_start = SIZE_MAX;
      bool best = false;
      std::uint32_t best_pattern = 0;
      const MatchRule* best_rule = nullptr;
      std::size_t best_escape = SIZE_MAX;
      auto consider = [&](const Pattern* p, const MatchRule* rule, std::size_t escape) -> support::Result<void, HighlightError> {
        LW_TRY(const CachedSearch* c, search(p, pos));
        if (c->found && static_cast<std::size_t>(c->groups.spans[0].first) < best_start) {
          best_start = static_cast<std::size_t>(c->groups.spans[0].first);
          best_pattern = p->id();
          best = true;
          best_rule = rule;
          best_escape = escape;
        }
        return {};
      };
      for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].escape) {
          LW_TRY_VOID(consider(frames[i].escape.get(), frames[i].embed, i));
        }
      }
      const Frame& top = frames.back();
      if (top.with_prototype) {
        for (const MatchRule* r : *top.with_prototype) {
          LW_TRY_VOID(consider(pattern_of(top, r), r, SIZE_MAX));
        }
      }
      for (const MatchRule* r : top.context->flat) {
        LW_TRY_VOID(consider(pattern_of(top, r), r, SIZE_MAX));
      }
      if (!best) {
        emit(pos, line.size(), frames.back().content);
        break;
      }
      // Copied: the pushes below may search and rewrite the entry.
      Groups g = cache[best_pattern].groups;
      std::size_t s = best_start, e = static_cast<std::size_t>(g.spans[0].second);
      emit(pos, s, frames.back().content);
      bool changed = true;
      if (best_escape != SIZE_MAX) {
        // An embed pushes onto a frame, so the escaping frame is never the
        // bottom one.
        emit_match(s, e, frames[best_escape - 1].content, best_rule->escape_captures, g);
        frames.resize(best_escape);
      } else {
        const MatchRule& r = *best_rule;
        switch (r.op) {
          case MatchRule::Op::None: {
            ScopeIds st = frames.back().content;
            st.insert(st.end(), r.scope.begin(), r.scope.end());
            emit_match(s, e, std::move(st), r.captures, g);
            changed = false;
            break;
          }
          case MatchRule::Op::Push:
          case MatchRule::Op::Set: {
            auto with_proto = frames.back().with_prototype;
            if (r.op == MatchRule::Op::Set) frames.pop_back();
            ScopeIds parent = frames.empty() ? ScopeIds{syntax->data().scope} : frames.back().content;
            LW_TRY_VOID(push_targets(r, parent, with_proto, g));
            if (frames.empty()) {
              // Setting an empty target list leaves main in place.
              LW_TRY(Frame f, make_frame(*syntax->data().main, ScopeIds{syntax->data().scope}, nullptr, nullptr));
              frames.push_back(std::move(f));
            }
            ScopeIds st = frames.back().meta;
            st.insert(st.end(), r.scope.begin(), r.scope.end());
            emit_match(s, e, std::move(st), r.captures, g);
            break;
          }
          case MatchRule::Op::Embed: {
            ScopeIds st = frames.back().content;
            st.insert(st.end(), r.scope.begin(), r.scope.end());
            emit_match(s, e, st, r.captures, g);
            ScopeIds parent = frames.back().content;
            parent.insert(parent.end(), r.embed_scope.begin(), r.embed_scope.end());
            LW_TRY_VOID(push_targets(r, parent, frames.back().with_prototype, g));
            break;
          }
          case MatchRule::Op::Pop: {
            ScopeIds st = frames.back().meta;
            st.insert(st.end(), r.scope.begin(), r.scope.end());
            emit_match(s, e, std::move(st), r.captures, g);
            // The bottom frame stays.
            std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(r.pop_count), frames.size() - 1);
            frames.resize(frames.size() - n);
            changed = n > 0;
            break;
          }
        }
      }
      if (e > pos) {
        pos = e;
        seen.assign(1, signature());
        continue;
      }
      // A step that consumed nothing: one that changed nothing, or that
      // returns to a state already seen here, would repeat forever; move on
      // by one character instead.
      std::uint64_t sig = signature();
      bool repeat = !changed || std::find(seen.begin(), seen.end(), sig) != seen.end() || seen.size() > kMaxStepsInPlace;
      if (repeat) {
        std::size_t n = utf8_length(line, pos);
        emit(pos, pos + n, frames.back().content);
        pos += n;
        seen.assign(1, signature());
      } else {
        seen.push_back(sig);
      }
    }
    return {};
  }
};

LineParser::LineParser(const SyntaxSet& set, const Syntax& syntax) : impl_(std::make_unique<Impl>()) {
  impl_->set = &set;
  impl_->syntax = &syntax;
  impl_->match_param = onig_new_match_param();
  onig_initialize_match_param(impl_->match_param);
  onig_set_retry_limit_in_match_of_match_param(impl_->match_param, kRetryLimitInMatch);
  onig_set_retry_limit_in_search_of_match_param(impl_->match_param, kRetryLimitInSearch);
  impl_->region = onig_region_new();
  Frame main;
  main.context = syntax.data().main;
  main.content = Impl::enter(ScopeIds{syntax.data().scope}, *main.context, main.meta);
  impl_->frames.push_back(std::move(main));
}

LineParser::~LineParser() = default;
LineParser::LineParser(LineParser&&) noexcept = default;
LineParser& LineParser::operator=(LineParser&&) noexcept = default;

support::Result<void, HighlightError> LineParser::parse_line(std::string_view line, const RegionFn& region) {
  std::vector<Frame> before = impl_->frames;
  impl_->emit_fn = &region;
  auto r = impl_->parse(line);
  impl_->emit_fn = nullptr;
  if (!r) impl_->frames = std::move(before);
  return r;
}

}  // namespace orvel::library::highlight
