// Disambiguation over the entries cited under one style: entries whose
// first (and, when cited again, subsequent) cites render the same text are
// ambiguous; the style's methods run in turn, each only for the entries
// still ambiguous: names added, given names expanded, year suffixes in
// list order, then the `disambiguate` condition. Texts are compared by
// 128-bit hashes, each entry rendered once per level.
#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "orvel-utils/hash.h"
#include "run_context.h"

namespace lw::csl {
namespace {

using orvel::utils::Hash128;

// Compares the name parts by value, so two Name objects from different entries can count as one
// person; expand_globally uses it to tell a repeated author from a true clash.
bool same_person(const Name& a, const Name& b) {
  return a.family == b.family && a.given == b.given && a.non_dropping_particle == b.non_dropping_particle &&
         a.dropping_particle == b.dropping_particle && a.suffix == b.suffix && a.literal == b.literal;
}

// "a" … "z", "aa", "ab" …
std::string suffix_letters(std::uint32_t n) {
  std::string out;
  while (n > 0) {
    --n;
    out.insert(out.begin(), static_cast<char>('a' + n % 26));
    n /= 26;
  }
  return out;
}

// Hashes of an entry's cite texts at its current level. `subsequent` means something only when
// `has_subsequent` is set, so comparisons test the flag first.
struct Renders {
  Hash128 first, subsequent;
  bool has_subsequent = false;
};

// Works on one style run: `s_.levels` holds the decisions, `renders_` the hashes they lead to.
// Each change to a level must be followed by rerender before groups or collisions are asked for,
// or the answer comes from the old text.
class Disambiguator {
 public:
  Disambiguator(Run& run, StyleRun& s) : run_(run), s_(s), style_(*s.style) {
    // `entries_` lists only the cited entries, in ascending order, while `again_` and `renders_`
    // are sized for the whole run and indexed by run entry, so no index needs translating between
    // them.
    for (std::uint32_t e = 0; e < run.entries_.size(); ++e)
      if (s.cited[e]) entries_.push_back(e);
    // Entries cited again are compared in their subsequent form as well.
    again_.resize(run.entries_.size());
    for (std::size_t r = 0; r < run.in_.requests.size(); ++r) {
      // Cites made under another style say nothing about which forms this style has to keep apart.
      if (run.in_.requests[r].style != s.style) continue;
      for (const CiteState& c : run.cites_[r])
        if (c.position != CitePosition::First) again_[c.entry] = true;
    }
    renders_.resize(run.entries_.size());
  }

  void go() {
    // A single entry has nothing to collide with, so nothing is rendered or kept for it here.
    if (entries_.size() < 2) return;
    for (std::uint32_t e : entries_) rerender(e);
    const Citation& c = style_.citation();
    auto groups = ambiguous_groups(entries_);
    // Under the global given-name rules, names are set apart even where
    // the cites already differ.
    bool global_names = c.disambiguate_add_givenname && c.givenname_rule != GivenNameRule::ByCite;
    // With no groups the later steps would have nothing to do, except global name expansion, which
    // looks at every cited entry rather than at groups.
    if (groups.empty() && !global_names) return;
    if (c.disambiguate_add_names) {
      for (const auto& g : groups) add_names(g);
      // Groups are worked out anew after each method, so entries already told apart get no further
      // treatment, and a large group may have split into smaller ones.
      groups = ambiguous_groups(entries_);
    }
    if (c.disambiguate_add_givenname) {
      if (c.givenname_rule == GivenNameRule::ByCite) {
        for (const auto& g : groups) expand_by_cite(g);
      } else {
        expand_globally();
      }
      groups = ambiguous_groups(entries_);
    }
    if (c.disambiguate_add_year_suffix && !groups.empty()) {
      // The group is copied because it is sorted by list rank here, so the ranks must be set
      // before this runs. Letters restart in each group: two groups of two each get "a" and "b".
      for (auto g : groups) {
        std::sort(g.begin(), g.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return run_.entries_[a].list_rank < run_.entries_[b].list_rank; });
        for (std::size_t i = 0; i < g.size(); ++i) {
          s_.levels[g[i]].year_suffix = suffix_letters(static_cast<std::uint32_t>(i + 1));
          rerender(g[i]);
        }
      }
      groups = ambiguous_groups(entries_);
    }
    // What is left could not be told apart by the enabled methods. The kept renders were made with
    // the flag off, so they are dropped and cannot be reused for cites that now render with it on.
    for (const auto& g : groups)
      for (std::uint32_t e : g) {
        s_.levels[e].disambiguate = true;
        s_.first_render[e].reset();
        s_.subsequent_render[e].reset();
      }
  }

 private:
  ItemState state(std::uint32_t e, CitePosition position) const {
    ItemState st = run_.base_state(s_, e, Section::Citation);
    st.position = position;
    return st;
  }

  // Renders the entry at its current level and hashes the plain text, so formatting alone does not
  // set two cites apart. The text is taken before the tree is moved into `keep`. Without `keep`, a
  // call made just to collect names leaves the stored renders alone.
  Hash128 hash_of(std::uint32_t e, CitePosition position, std::vector<RenderedName>* names = nullptr,
                  std::optional<Rendered>* keep = nullptr) {
    RenderOptions options;
    options.names_out = names;
    Rendered tree = render_item(style_, Section::Citation, *run_.entries_[e].data, state(e, position),
                                *s_.entry_locale[e], options);
    std::string text = tree.plain();
    if (keep) *keep = std::move(tree);
    return orvel::utils::hash_bytes(text.data(), text.size());
  }

  // Refreshes the hashes and the kept trees together, so the trees in the style run match the
  // levels they were rendered at. The subsequent form is rendered only for entries cited again.
  void rerender(std::uint32_t e) {
    Renders& r = renders_[e];
    r.first = hash_of(e, CitePosition::First, nullptr, &s_.first_render[e]);
    r.has_subsequent = again_[e];
    if (r.has_subsequent) r.subsequent = hash_of(e, CitePosition::Subsequent, nullptr, &s_.subsequent_render[e]);
  }

  // One equal form is enough: entries with different first cites still collide if both are cited
  // again and their subsequent cites match. This is not transitive, since A may match B on the
  // first form and B match C on the subsequent one.
  bool collide(std::uint32_t a, std::uint32_t b) const {
    const Renders& x = renders_[a];
    const Renders& y = renders_[b];
    return x.first == y.first || (x.has_subsequent && y.has_subsequent && x.subsequent == y.subsequent);
  }

  // Entries joined by colliding renders, each group of two or more.
  std::vector<std::vector<std::uint32_t>> ambiguous_groups(const std::vector<std::uint32_t>& among) {
    // A union-find over positions in `among`, not entry numbers; they become entries again when
    // collected by root. If A and B share a first form, and B and C a subsequent one, all three
    // land in one group although A and C differ.
    std::vector<std::uint32_t> parent(among.size());
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](std::uint32_t i) {
      while (parent[i] != i) i = parent[i] = parent[parent[i]];
      return i;
    };
    // Each map keeps the first position seen with a hash; later ones are joined to it. Separate
    // maps keep a first form from being matched against a subsequent form.
    std::unordered_map<Hash128, std::uint32_t> firsts, subsequents;
    firsts.reserve(among.size());
    for (std::uint32_t i = 0; i < among.size(); ++i) {
      const Renders& r = renders_[among[i]];
      auto [it, added] = firsts.try_emplace(r.first, i);
      if (!added) parent[find(i)] = find(it->second);
      if (r.has_subsequent) {
        auto [st, fresh] = subsequents.try_emplace(r.subsequent, i);
        if (!fresh) parent[find(i)] = find(st->second);
      }
    }
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> by_root;
    for (std::uint32_t i = 0; i < among.size(); ++i) by_root[find(i)].push_back(among[i]);
    std::vector<std::vector<std::uint32_t>> out;
    for (auto& [root, members] : by_root)
      if (members.size() > 1) out.push_back(std::move(members));
    // A fixed order, whatever the map's.
    std::sort(out.begin(), out.end());
    return out;
  }

  bool unique_in(std::uint32_t e, const std::vector<std::uint32_t>& group) const {
    return std::none_of(group.begin(), group.end(), [&](std::uint32_t o) { return o != e && collide(e, o); });
  }

  // Counts members that collide with no earlier member; the result equals the group size exactly
  // when no two collide. If the first two of three collide and the third stands alone, it gives 2.
  std::size_t distinct(const std::vector<std::uint32_t>& group) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < group.size(); ++i) {
      bool seen = false;
      for (std::size_t j = 0; j < i && !seen; ++j) seen = collide(group[i], group[j]);
      if (!seen) ++n;
    }
    return n;
  }

  // The longest name list of any name variable bounds how many names are worth adding. An entry
  // without names gives 0, and a group of such entries skips the loop in add_names.
  std::uint32_t longest_list(std::uint32_t e) const {
    std::uint32_t n = 0;
    for (std::size_t v = 0; v < variable_count(); ++v)
      if (variable_info(static_cast<VariableId>(v)).kind == VariableKind::Name)
        if (const auto* names = run_.entries_[e].data->names(static_cast<VariableId>(v)))
          n = std::max(n, static_cast<std::uint32_t>(names->size()));
    return n;
  }

  // Names hidden by et-al are added one by one to the group's entries; an
  // entry keeps the fewest that set it apart, the others go back.
  void add_names(const std::vector<std::uint32_t>& group) {
    std::uint32_t most = 0;
    for (std::uint32_t e : group) most = std::max(most, longest_list(e));
    std::vector<std::uint32_t> open = group;
    for (std::uint32_t n = 1; n <= most && !open.empty(); ++n) {
      bool changed = false;
      // All open entries move to n before any is judged, so they are compared at the same number
      // of names.
      for (std::uint32_t e : open) {
        Renders before = renders_[e];
        s_.levels[e].names_added = n;
        rerender(e);
        changed = changed || !(before.first == renders_[e].first);
      }
      // If one more name altered no first cite, the search ends here and the entries still open go
      // back to zero.
      if (!changed) break;
      std::vector<std::uint32_t> still;
      // Compared with the whole group, not just the open entries: members that left earlier keep
      // their names and must still differ from this one.
      for (std::uint32_t e : open)
        if (!unique_in(e, group)) still.push_back(e);
      open = std::move(still);
    }
    for (std::uint32_t e : open) {
      s_.levels[e].names_added = 0;
      rerender(e);
    }
  }

  // Finds the level by the Name object's address, adding it at 0 when absent. The reference points
  // into a vector, so use it before the next call for the same entry, which may grow the list.
  std::uint8_t& level_of(std::uint32_t e, const Name* name) {
    auto& list = s_.levels[e].expanded_names;
    for (auto& [n, level] : list)
      if (n == name) return level;
    list.emplace_back(name, 0);
    return list.back().second;
  }

  // Each name place of the group's cites is expanded (initials, then the
  // full given name) in all of them while that sets more cites apart.
  void expand_by_cite(const std::vector<std::uint32_t>& group) {
    std::vector<std::vector<RenderedName>> names(group.size());
    std::size_t places = 0;
    for (std::size_t i = 0; i < group.size(); ++i) {
      // Rendered only to collect the names shown, after any names were added; the stored hashes
      // and trees stay as they are.
      hash_of(group[i], CitePosition::First, &names[i]);
      places = std::max(places, names[i].size());
    }
    std::size_t apart = distinct(group);
    for (std::size_t place = 0; place < places && apart < group.size(); ++place) {
      for (std::uint8_t level = 1; level <= 2 && apart < group.size(); ++level) {
        std::vector<std::pair<std::uint32_t, std::uint8_t>> undo;
        for (std::size_t i = 0; i < group.size(); ++i) {
          if (place >= names[i].size()) continue;
          std::uint8_t& l = level_of(group[i], names[i][place].name);
          // The old level is saved before it is raised, so a step that gains nothing can be undone
          // exactly.
          undo.emplace_back(static_cast<std::uint32_t>(i), l);
          l = std::max(l, level);
          rerender(group[i]);
        }
        std::size_t now = distinct(group);
        // Only a strict gain is kept. For two Smiths, John and James, initials leave the count at
        // 1 and are undone; full given names then raise it to 2 and stay, which ends both loops.
        if (now > apart) {
          apart = now;
          continue;
        }
        for (auto [i, old] : undo) {
          level_of(group[i], names[i][place].name) = old;
          rerender(group[i]);
        }
      }
    }
  }

  // A name written like another person's is expanded wherever it is cited,
  // until no other person writes the same (initials only under the
  // "-with-initials" rules; first names only under the "primary" ones).
  void expand_globally() {
    GivenNameRule rule = style_.citation().givenname_rule;
    bool primary = rule == GivenNameRule::PrimaryName || rule == GivenNameRule::PrimaryNameWithInitials;
    // The highest level allowed: 1 stops at initials, 2 goes on to the full given name.
    std::uint8_t top =
        rule == GivenNameRule::AllNamesWithInitials || rule == GivenNameRule::PrimaryNameWithInitials ? 1 : 2;
    std::vector<std::uint32_t> touched;
    for (std::uint8_t level = 1; level <= top; ++level) {
      struct Seen {
        std::uint32_t entry;
        RenderedName name;
      };
      // Names are gathered afresh at each level, so the second pass sees the texts the first one
      // produced and raises only names that still clash.
      std::vector<Seen> all;
      for (std::uint32_t e : entries_) {
        std::vector<RenderedName> names;
        hash_of(e, CitePosition::First, &names);
        for (RenderedName& n : names)
          if (!primary || n.primary) all.push_back({e, std::move(n)});
      }
      std::unordered_map<std::string, std::vector<std::size_t>> by_text;
      for (std::size_t i = 0; i < all.size(); ++i) by_text[all[i].name.text].push_back(i);
      bool any = false;
      for (auto& [text, list] : by_text) {
        for (std::size_t i : list) {
          bool clash = std::any_of(list.begin(), list.end(), [&](std::size_t j) {
            return !same_person(*all[i].name.name, *all[j].name.name);
          });
          // A text shared only by the same person is no clash, so an author cited for several
          // works is not expanded on that account. Literal names are left as they are.
          if (!clash || all[i].name.name->is_literal()) continue;
          std::uint8_t& l = level_of(all[i].entry, all[i].name.name);
          if (l < level) {
            l = level;
            any = true;
            touched.push_back(all[i].entry);
          }
        }
      }
      // When no name was raised, the next pass would find the same texts, so it is skipped.
      if (!any) break;
    }
    // An entry is noted once per raised name and level; duplicates are removed so each is rendered
    // again just once, bringing its hashes and kept trees up to date.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (std::uint32_t e : touched) rerender(e);
  }

  Run& run_;
  StyleRun& s_;
  const Style& style_;
  std::vector<std::uint32_t> entries_;
  std::vector<bool> again_;
  std::vector<Renders> renders_;
};

}  // namespace

// Results are left in `s`. Its per-entry vectors must already cover all run entries, with a locale
// chain set for each cited one, and list ranks must be final.
void Run::disambiguate(StyleRun& s) { Disambiguator(*this, s).go(); }

}  // namespace lw::csl
