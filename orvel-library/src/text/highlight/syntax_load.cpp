/*
 * Turns the YAML text of syntax definitions into a linked SyntaxSet and finds syntaxes in it by
 * token. load_syntax_set takes the sources in order; for each, a DefinitionReader fills one
 * Syntax::Data and compiles its patterns, numbering them from a counter that the whole set shares.
 * References between contexts stay as text at first, since they may point into a definition read
 * later. Once all are read, link resolves them and then flattens includes into one rule list per
 * context. The first error ends the load, and no partial set is returned.
 */
#include <algorithm>
#include <string>
#include <unordered_set>

#include "internal.h"
#include "yaml_tree.h"

namespace orvel::library::highlight {
namespace {

using Kind = YamlNode::Kind;

LoadError plain_error(std::string message) { return LoadError{std::move(message), std::nullopt, {}}; }
LoadError type_mismatch() { return plain_error("Type mismatch"); }

// A pattern longer than this after its variables are substituted is refused:
// variables that name each other twice over grow exponentially.
constexpr std::size_t kMaxPatternLength = 100'000;
// The most rules all contexts of one definition may list once their includes
// are expanded.
constexpr std::size_t kMaxLinkedRules = 4'000'000;

// Reads one definition into the Data it was given. Variables collect in the reader, so each
// definition needs a reader of its own. After an error the Data is left half filled and has to be
// thrown away, as parse_definition does.
class DefinitionReader {
 public:
  DefinitionReader(Syntax::Data& data, std::uint32_t& next_id) : data_(data), next_id_(next_id) {}

  // The order matters: variables have to be known before first_line_match and the contexts,
  // because their patterns are expanded and compiled as they are read. Contexts are only stored
  // here; the references among them are resolved later by link.
  support::Result<void, LoadError> read(const YamlNode& top, std::string_view file_name) {
    if (top.kind != Kind::Mapping) return support::err(type_mismatch());
    if (const YamlNode* name = top.get("name")) {
      LW_TRY(data_.name, scalar(name));
    } else {
      // A definition without a name is named after its file.
      std::string_view base = file_name.substr(file_name.find_last_of('/') + 1);
      // Cuts at the first dot: `Packages/Foo.sublime-syntax` gives `Foo`. For a name without a
      // slash, npos + 1 wraps to 0 and the search starts at the front.
      if (auto dot = base.find('.'); dot != std::string_view::npos) base = base.substr(0, dot);
      data_.name = std::string(base);
    }
    const YamlNode* scope = top.get("scope");
    if (!scope) return support::err(plain_error("Missing mandatory key in YAML file: scope"));
    LW_TRY(data_.scope_name, scalar(scope));
    auto parsed = Scope::parse(data_.scope_name);
    if (!parsed) return support::err(plain_error(parsed.error()));
    data_.scope = parsed->id();
    if (const YamlNode* exts = top.get("file_extensions")) {
      if (exts->kind != Kind::Sequence) return support::err(type_mismatch());
      for (const YamlNode* e : exts->items) {
        LW_TRY(std::string ext, scalar(e));
        data_.file_extensions.push_back(std::move(ext));
      }
    }
    if (const YamlNode* hidden = top.get("hidden")) {
      LW_TRY(data_.hidden, boolean(hidden));
    }
    if (const YamlNode* vars = top.get("variables")) {
      if (vars->kind != Kind::Mapping) return support::err(type_mismatch());
      for (auto& [k, v] : vars->entries) {
        LW_TRY(std::string key, scalar(k));
        LW_TRY(std::string value, scalar(v));
        variables_[key] = std::move(value);
      }
    }
    if (const YamlNode* first = top.get("first_line_match")) {
      LW_TRY(std::string raw, scalar(first));
      LW_TRY(std::string source, expand(raw, raw, 0));
      LW_TRY(data_.first_line_match, compile(source));
    }
    const YamlNode* contexts = top.get("contexts");
    if (!contexts) return support::err(plain_error("Missing mandatory key in YAML file: contexts"));
    if (contexts->kind != Kind::Mapping) return support::err(type_mismatch());
    // Named contexts first, so references between them resolve by name.
    std::vector<std::pair<Context*, const YamlNode*>> bodies;
    for (auto& [k, v] : contexts->entries) {
      LW_TRY(std::string name, scalar(k));
      // The address of this element is kept in named and bodies while more contexts are appended,
      // inline ones included, so the container must not move its elements when it grows.
      Context& c = data_.contexts.emplace_back();
      c.name = name;
      data_.named[name] = &c;
      bodies.emplace_back(&c, v);
    }
    for (auto& [c, body] : bodies) {
      LW_TRY_VOID(read_context(*c, *body));
    }
    auto main = data_.named.find("main");
    if (main == data_.named.end()) return support::err(plain_error("Context 'main' is missing"));
    data_.main = main->second;
    // Runs after the bodies are read, so it overrides a meta_include_prototype that the prototype
    // sets for itself.
    if (auto proto = data_.named.find("prototype"); proto != data_.named.end()) {
      data_.prototype = proto->second;
      // The prototype is not applied inside itself.
      proto->second->include_prototype = false;
    }
    return {};
  }

 private:
  static support::Result<std::string, LoadError> scalar(const YamlNode* n) {
    if (!n || n->kind != Kind::Scalar) return support::err(type_mismatch());
    return n->scalar;
  }
  // Only these exact spellings count; `Yes` or `1` is a type mismatch. Callers that also take a
  // number rely on this failure to try integer next.
  static support::Result<bool, LoadError> boolean(const YamlNode* n) {
    if (!n || n->kind != Kind::Scalar) return support::err(type_mismatch());
    const std::string& s = n->scalar;
    if (s == "true" || s == "True" || s == "TRUE" || s == "yes" || s == "on") return true;
    if (s == "false" || s == "False" || s == "FALSE" || s == "no" || s == "off") return false;
    return support::err(type_mismatch());
  }
  static support::Result<long, LoadError> integer(const YamlNode* n) {
    // At most nine digits, so the value is no more than 999,999,999 and fits a 32-bit long and the
    // casts to int that callers make. A sign is refused as a non-digit.
    if (!n || n->kind != Kind::Scalar || n->scalar.empty() || n->scalar.size() > 9) return support::err(type_mismatch());
    long v = 0;
    for (char c : n->scalar) {
      if (c < '0' || c > '9') return support::err(type_mismatch());
      v = v * 10 + (c - '0');
    }
    return v;
  }

  support::Result<ScopeIds, LoadError> scopes(const YamlNode* n) {
    LW_TRY(std::string text, scalar(n));
    auto ids = parse_scope_list(text);
    if (!ids) return support::err(plain_error(ids.error()));
    return std::move(*ids);
  }

  // {{name}} names a variable; variables may name others.
  support::Result<std::string, LoadError> expand(std::string_view source, std::string_view shown, int depth) {
    std::string out;
    std::size_t i = 0;
    while (i < source.size()) {
      std::size_t open = source.find("{{", i);
      if (open == std::string_view::npos) {
        out.append(source.substr(i));
        break;
      }
      std::size_t close = source.find("}}", open + 2);
      // An opening without a close is ordinary pattern text and is kept as it stands.
      if (close == std::string_view::npos) {
        out.append(source.substr(i));
        break;
      }
      std::string name(source.substr(open + 2, close - open - 2));
      auto it = variables_.find(name);
      out.append(source.substr(i, open - i));
      // Unknown names stay in the pattern with their braces. The depth limit ends a variable that
      // refers to itself: past 64 levels its reference is copied instead of followed.
      if (it == variables_.end() || depth > 64) {
        out.append(source.substr(open, close + 2 - open));
      } else {
        LW_TRY(std::string inner, expand(it->second, shown, depth + 1));
        out += inner;
      }
      // Checked after each substitution and at every level, so growth is stopped while it happens,
      // before the full text has been built.
      if (out.size() > kMaxPatternLength) {
        return support::err(plain_error("Error while compiling regex '" + std::string(shown) +
                                        "': pattern too long once its variables are substituted"));
      }
      i = close + 2;
    }
    return out;
  }

  support::Result<std::shared_ptr<const Pattern>, LoadError> compile(const std::string& source) {
    // The counter belongs to the whole set, so no two patterns compiled for it in separate calls
    // share an id.
    auto p = Pattern::compile(source, next_id_++);
    if (!p) return support::err(plain_error("Error while compiling regex '" + source + "': " + p.error()));
    return std::move(*p);
  }

  // Compiles a pop or escape pattern. One whose \N names groups it does not
  // have refers to the push's groups: it is checked now with those groups
  // empty and compiled again per push.
  support::Result<std::shared_ptr<const Pattern>, LoadError> compile_with_backrefs(const std::string& source,
                                                                                   bool& has_backrefs) {
    // One id is taken up front and used for both compiles, as they stand for the same pattern.
    std::uint32_t id = next_id_++;
    auto direct = Pattern::compile(source, id);
    int highest = highest_backreference(source);
    // `(a)\1` refers to its own group and is ready to use. `^\1$` has no group 1, so its highest
    // reference, 1, exceeds what the pattern can offer.
    if (direct && highest <= (*direct)->group_count()) {
      has_backrefs = false;
      return std::move(*direct);
    }
    // With no reference in the source the group check above cannot fail, so the compile itself
    // did, and direct holds an error to report.
    if (highest == 0) return support::err(plain_error("Error while compiling regex '" + source + "': " + direct.error()));
    // `^\1$` is checked as `^$`. The caller keeps the unsubstituted source beside this pattern,
    // because the groups' text is no longer recoverable from it.
    std::string checked = substitute_backreferences(source, {});
    auto p = Pattern::compile(checked, id);
    if (!p) return support::err(plain_error("Error while compiling regex '" + source + "': " + p.error()));
    has_backrefs = true;
    return std::move(*p);
  }

  support::Result<Captures, LoadError> captures(const YamlNode* n) {
    Captures caps;
    if (n->kind != Kind::Mapping) return support::err(type_mismatch());
    for (auto& [k, v] : n->entries) {
      LW_TRY(long group, integer(k));
      LW_TRY(ScopeIds ids, scopes(v));
      caps.groups.emplace_back(static_cast<int>(group), std::move(ids));
    }
    // Groups end up in ascending order whatever order the file lists them in. The sort is stable,
    // so entries with the same number keep their order from the file.
    std::stable_sort(caps.groups.begin(), caps.groups.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return caps;
  }

  // Sorts a textual reference into one of three kinds without looking the target up, so a misspelt
  // name is no error here. `scope:source.css#rules` gives the scope `source.css` with sub-context
  // `rules`; without a `#` the sub-context stays empty, which resolve takes as `main`.
  support::Result<ContextRef, LoadError> reference_by_text(const std::string& s) {
    ContextRef ref;
    if (s.starts_with("scope:")) {
      ref.kind = ContextRef::Kind::ByScope;
      std::string rest = s.substr(6);
      if (auto hash = rest.find('#'); hash != std::string::npos) {
        ref.sub_context = rest.substr(hash + 1);
        rest.resize(hash);
      }
      ref.name = rest;
    } else if (s.ends_with(".sublime-syntax")) {
      ref.kind = ContextRef::Kind::File;
      // Drops directories and the extension: `Packages/CSS/CSS.sublime-syntax` becomes `CSS`,
      // which resolve compares with the definition's name, not with its file name.
      std::string base = s.substr(s.find_last_of('/') + 1);
      base.resize(base.size() - std::string_view(".sublime-syntax").size());
      if (base.empty()) return support::err(plain_error("Invalid file reference"));
      ref.name = base;
    } else {
      ref.kind = ContextRef::Kind::Named;
      ref.name = s;
    }
    return ref;
  }

  // Stores the nameless context beside the named ones, so link resolves and flattens it in the
  // same way. It is not entered in named, so only the returned pointer reaches it. Reading the
  // body may append further inline contexts while c is still in use.
  support::Result<ContextRef, LoadError> inline_context(const YamlNode& body) {
    Context& c = data_.contexts.emplace_back();
    c.name = "#anonymous";
    LW_TRY_VOID(read_context(c, body));
    ContextRef ref;
    ref.kind = ContextRef::Kind::Inline;
    ref.inline_context = &c;
    return ref;
  }

  // A target of push, set or embed: a name, an inline context (a list of
  // rules), or a list of names and inline contexts.
  support::Result<std::vector<ContextRef>, LoadError> targets(const YamlNode* n) {
    std::vector<ContextRef> refs;
    if (n->kind == Kind::Scalar) {
      LW_TRY(ContextRef ref, reference_by_text(n->scalar));
      refs.push_back(std::move(ref));
      return refs;
    }
    if (n->kind != Kind::Sequence) return support::err(type_mismatch());
    // A list made only of mappings is the body of one inline context: two `match` entries give one
    // target, not two. In a mixed list each inline context must be a list of its own, so a name
    // followed by a list of rules gives two targets.
    bool all_rules = !n->items.empty() && std::all_of(n->items.begin(), n->items.end(),
                                                      [](const YamlNode* i) { return i->kind == Kind::Mapping; });
    // An empty list still gives one target, a context without rules.
    if (all_rules || n->items.empty()) {
      LW_TRY(ContextRef ref, inline_context(*n));
      refs.push_back(std::move(ref));
      return refs;
    }
    for (const YamlNode* item : n->items) {
      if (item->kind == Kind::Scalar) {
        LW_TRY(ContextRef ref, reference_by_text(item->scalar));
        refs.push_back(std::move(ref));
      } else if (item->kind == Kind::Sequence) {
        LW_TRY(ContextRef ref, inline_context(*item));
        refs.push_back(std::move(ref));
      } else {
        return support::err(type_mismatch());
      }
    }
    return refs;
  }

  // Each entry may carry settings, an include, a match, or several of these. Settings apply to the
  // whole context wherever they stand, and a later one replaces an earlier one. Includes and rules
  // are appended in file order, which expand_into preserves.
  support::Result<void, LoadError> read_context(Context& c, const YamlNode& body) {
    if (body.kind != Kind::Sequence) return support::err(type_mismatch());
    for (const YamlNode* item : body.items) {
      if (item->kind != Kind::Mapping) return support::err(type_mismatch());
      if (const YamlNode* v = item->get("meta_scope")) {
        LW_TRY(c.meta_scope, scopes(v));
      }
      if (const YamlNode* v = item->get("meta_content_scope")) {
        LW_TRY(c.meta_content_scope, scopes(v));
      }
      if (const YamlNode* v = item->get("meta_include_prototype")) {
        LW_TRY(c.include_prototype, boolean(v));
      }
      if (const YamlNode* v = item->get("clear_scopes")) {
        // `true` is stored as -1 and `false` as 0; anything else has to be a count, so
        // `clear_scopes: 2` is stored as 2.
        auto all = boolean(v);
        if (all.ok()) {
          c.clear_scopes = *all ? -1 : 0;
        } else {
          LW_TRY(long n, integer(v));
          c.clear_scopes = static_cast<int>(n);
        }
      }
      if (const YamlNode* v = item->get("include")) {
        ContextItem ci;
        if (v->kind == Kind::Scalar) {
          LW_TRY(ContextRef ref, reference_by_text(v->scalar));
          ci.include = std::move(ref);
        } else if (v->kind == Kind::Sequence) {
          LW_TRY(ContextRef ref, inline_context(*v));
          ci.include = std::move(ref);
        } else {
          return support::err(type_mismatch());
        }
        c.items.push_back(std::move(ci));
      }
      if (const YamlNode* v = item->get("match")) {
        LW_TRY(auto rule, read_rule(*item, v));
        ContextItem ci;
        ci.rule = std::move(rule);
        c.items.push_back(std::move(ci));
      }
    }
    return {};
  }

  // Builds one rule from an entry that has a `match` key. The operation has to be settled before
  // the pattern is compiled, because only a pop pattern may refer to groups it does not have
  // itself.
  support::Result<std::unique_ptr<MatchRule>, LoadError> read_rule(const YamlNode& item, const YamlNode* match) {
    auto rule = std::make_unique<MatchRule>();
    LW_TRY(std::string raw, scalar(match));
    LW_TRY(std::string source, expand(raw, raw, 0));
    if (const YamlNode* v = item.get("scope")) {
      LW_TRY(rule->scope, scopes(v));
    }
    if (const YamlNode* v = item.get("captures")) {
      LW_TRY(rule->captures, captures(v));
    }
    // At most one operation is taken. If an entry has several of these keys, push goes before set,
    // set before embed, and embed before pop; the losing keys are not read.
    if (const YamlNode* v = item.get("push")) {
      rule->op = MatchRule::Op::Push;
      LW_TRY(rule->targets, targets(v));
    } else if (const YamlNode* v = item.get("set")) {
      rule->op = MatchRule::Op::Set;
      LW_TRY(rule->targets, targets(v));
    } else if (const YamlNode* v = item.get("embed")) {
      rule->op = MatchRule::Op::Embed;
      LW_TRY(rule->targets, targets(v));
      const YamlNode* escape = item.get("escape");
      // An embed without an escape is refused, even when its targets were read without error.
      if (!escape) return support::err(plain_error("Missing mandatory key in YAML file: escape"));
      LW_TRY(std::string escape_raw, scalar(escape));
      LW_TRY(std::string escape_source, expand(escape_raw, escape_raw, 0));
      LW_TRY(rule->escape, compile_with_backrefs(escape_source, rule->escape_has_backrefs));
      // Kept in expanded form but with its \N intact, so the real group texts can be put in later.
      rule->escape_source = escape_source;
      if (const YamlNode* s = item.get("embed_scope")) {
        LW_TRY(rule->embed_scope, scopes(s));
      }
      if (const YamlNode* s = item.get("escape_captures")) {
        LW_TRY(rule->escape_captures, captures(s));
      }
    } else if (const YamlNode* v = item.get("pop")) {
      auto flag = boolean(v);
      if (flag.ok()) {
        rule->op = *flag ? MatchRule::Op::Pop : MatchRule::Op::None;
      } else {
        LW_TRY(long n, integer(v));
        // `pop: 2` gives Pop with a count of 2. `pop: 0` gives None, the same as `pop: false`, and
        // the max keeps its count at 1.
        rule->op = n > 0 ? MatchRule::Op::Pop : MatchRule::Op::None;
        rule->pop_count = static_cast<int>(std::max(n, 1L));
      }
    }
    if (rule->op == MatchRule::Op::Pop) {
      LW_TRY(rule->pattern, compile_with_backrefs(source, rule->pattern_has_backrefs));
      rule->pattern_source = source;
    } else {
      // Here a reference to a group the pattern lacks gets no second attempt with empty groups;
      // whatever Oniguruma reports is the result.
      LW_TRY(rule->pattern, compile(source));
    }
    if (const YamlNode* v = item.get("with_prototype")) {
      // The context is owned by data_ like any other inline context; the rule only points to it.
      LW_TRY(ContextRef ref, inline_context(*v));
      rule->with_prototype = ref.inline_context;
    }
    return rule;
  }

  Syntax::Data& data_;
  // Refers to the caller's counter, so numbering carries on from one definition to the next.
  std::uint32_t& next_id_;
  // Values are kept as written and expanded at each use, so the order in which variables are
  // defined does not matter.
  std::unordered_map<std::string, std::string> variables_;
};

// Finds the context a reference means, or null if there is none. Plain names are looked up only in
// the definition that uses them; scope and file references search the whole set.
const Context* resolve(const ContextRef& ref, const Syntax::Data& own, const SyntaxSet::Impl& set) {
  auto named = [](const Syntax::Data& s, const std::string& name) -> const Context* {
    // An empty name means `main`, which is how a scope reference without a `#` part reaches it.
    auto it = s.named.find(name.empty() ? std::string("main") : name);
    return it == s.named.end() ? nullptr : it->second;
  };
  switch (ref.kind) {
    case ContextRef::Kind::Inline:
      return ref.inline_context;
    case ContextRef::Kind::Named:
      return named(own, ref.name);
    case ContextRef::Kind::ByScope:
      // Searched from the back, so of two definitions with the same scope the one loaded last
      // wins. The search ends at that definition even if it lacks the sub-context, and the result
      // is then null.
      for (auto it = set.syntaxes.rbegin(); it != set.syntaxes.rend(); ++it)
        if ((*it)->data().scope_name == ref.name) return named((*it)->data(), ref.sub_context);
      return nullptr;
    case ContextRef::Kind::File:
      for (auto it = set.syntaxes.rbegin(); it != set.syntaxes.rend(); ++it)
        if ((*it)->data().name == ref.name) return named((*it)->data(), "main");
      return nullptr;
  }
  return nullptr;
}

// Expands includes into one rule list. A context already expanded into this
// list adds nothing more: its rules are there, earlier, and would win every
// tie; so include cycles end too.
void expand_into(const Context& c, std::vector<const MatchRule*>& out, std::unordered_set<const Context*>& done) {
  // done is shared by the whole expansion of one list and must start empty for each new list.
  if (!done.insert(&c).second) return;
  for (const ContextItem& item : c.items) {
    if (item.rule) {
      out.push_back(item.rule.get());
    } else if (item.include && item.include->resolved) {
      // The included rules go in at the place of the include: with A listing r1, an include of B,
      // and r2, and B listing r3, the result is r1, r3, r2. An include that resolved to null is
      // passed over.
      expand_into(*item.include->resolved, out, done);
    }
  }
}

// Works in two passes over all definitions. Expansion follows includes into other definitions, so
// every include in the set has to be resolved before the first list is built; in a single pass,
// includes of a definition not yet visited would look unresolved and be dropped.
support::Result<void, LoadError> link(SyntaxSet::Impl& set) {
  // The data is owned by the set and only read after linking.
  auto resolve_all = [&](Syntax::Data& own) {
    for (Context& c : own.contexts) {
      for (ContextItem& item : c.items) {
        if (item.include) {
          item.include->resolved = resolve(*item.include, own, set);
        } else {
          for (ContextRef& t : item.rule->targets) {
            const Context* r = resolve(t, own, set);
            // A context no definition of the set has matches nothing.
            t.resolved = r ? r : &set.empty;
          }
        }
      }
    }
  };
  for (auto& s : set.syntaxes) resolve_all(const_cast<Syntax::Data&>(s->data()));
  // Not reset between definitions: the limit applies to the sum over all contexts of the set.
  std::size_t total = 0;
  for (auto& s : set.syntaxes) {
    auto& own = const_cast<Syntax::Data&>(s->data());
    for (Context& c : own.contexts) {
      std::unordered_set<const Context*> done;
      // The prototype goes first, so its rules stand ahead of the context's own. Sharing done with
      // the next call keeps a context that both include from being listed twice.
      if (c.include_prototype && own.prototype && &c != own.prototype) expand_into(*own.prototype, c.flat, done);
      expand_into(c, c.flat, done);
      total += c.flat.size();
      if (total > kMaxLinkedRules) return support::err(plain_error("Invalid YAML file syntax: document too large"));
      // Looks at the flat list, so rules that came in through an include or the prototype count
      // too. Escape patterns are not part of this; each rule has its own flag for them.
      c.has_backref_rules = std::any_of(c.flat.begin(), c.flat.end(),
                                        [](const MatchRule* r) { return r->pattern_has_backrefs; });
    }
  }
  return {};
}

}  // namespace

support::Result<std::unique_ptr<Syntax::Data>, LoadError> parse_definition(std::string_view text,
                                                                          std::string_view file_name,
                                                                          std::uint32_t& next_pattern_id) {
  LW_TRY(YamlDocument doc, read_yaml_document(text));
  auto data = std::make_unique<Syntax::Data>();
  // A document without a root node is reported like one whose root has the wrong type.
  if (!doc.root) return support::err(type_mismatch());
  DefinitionReader reader(*data, next_pattern_id);
  LW_TRY_VOID(reader.read(*doc.root, file_name));
  return data;
}

Syntax::Syntax(std::unique_ptr<Data> data) : data_(std::move(data)) {}
Syntax::~Syntax() = default;
std::string_view Syntax::name() const { return data_->name; }
std::span<const std::string> Syntax::file_extensions() const { return data_->file_extensions; }
std::string_view Syntax::scope_name() const { return data_->scope_name; }

SyntaxSet::SyntaxSet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SyntaxSet::~SyntaxSet() = default;
std::span<const std::unique_ptr<Syntax>> SyntaxSet::syntaxes() const { return impl_->syntaxes; }

// Extensions of all syntaxes are tried before any name, so an extension match in an early
// definition beats a name match in a later one. Within each round the definition loaded last wins.
// Case is ignored for ASCII letters only, so `RS` finds `rs`, while other bytes have to be
// identical.
const Syntax* SyntaxSet::find_syntax_by_token(std::string_view token) const {
  auto ascii_equal = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  };
  const auto& all = impl_->syntaxes;
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    for (const std::string& ext : (*it)->file_extensions())
      if (ascii_equal(ext, token)) return it->get();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (ascii_equal((*it)->name(), token)) return it->get();
  return nullptr;
}

// The order of sources carries meaning: where two definitions share a scope, name or extension,
// lookups prefer the later one.
support::Result<std::shared_ptr<const SyntaxSet>, LoadError> load_syntax_set(
    std::span<const DefinitionSource> sources) {
  auto impl = std::make_unique<SyntaxSet::Impl>();
  for (const DefinitionSource& src : sources) {
    auto data = parse_definition(src.text, src.file_name, impl->pattern_count);
    if (!data) {
      LoadError e = data.error();
      // The reader builds its errors without a file name, so it is filled in here, where the
      // source is known. An error from link concerns the set as a whole and is passed on without
      // one.
      e.file_name = std::string(src.file_name);
      return support::err(std::move(e));
    }
    impl->syntaxes.push_back(std::make_unique<Syntax>(std::move(*data)));
  }
  // Has to wait until every source is in the set, since a reference may point to a definition that
  // comes later in the list.
  LW_TRY_VOID(link(*impl));
  return std::shared_ptr<const SyntaxSet>(std::make_shared<SyntaxSet>(std::move(impl)));
}

}  // namespace orvel::library::highlight
