// `import` and `include`: another file, a package's entry file, or a value
// with a scope becomes names of the current scope (or, for include, content
// in place). Files and packages come only through the world.
#include <optional>
#include <string>
#include <vector>

#include "orvel-eval/eval.h"
#include "orvel-library/foundations/access.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/path.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/foundations/world.h"
#include "orvel-syntax/chars.h"
#include "orvel-syntax/package.h"
#include "orvel-utils/stack.h"
#include "package_manifest.h"
#include "state.h"
#include "node_search.h"

namespace orvel::eval {

using library::Binding;
using library::DiagList;
using library::Scope;
using syntax::Expr;
using syntax::SyntaxKind;
using syntax::SyntaxNode;

namespace {

std::string type_name(const Value& v) {
  return std::string(library::type_of_value(v).long_name());
}

// Evaluates a file as a module, refusing one already being evaluated.
SourceResult<Value> import_file(EvaluatorState& state, syntax::FileId id, SpanBits span) {
  // A file that can't be read is reported at the import's span, since it has no evaluated position
  // of its own. This comes before the cycle test, so a missing file gives its read error first.
  library::SourceAnswer source = library::world_source_tracked(*state.engine.world, id);
  if (!source) return support::err(library::error_at(span, Str(source.error().text())));
  // The route names the files whose evaluation is still in progress. Testing it before evaluating
  // turns a file that imports itself, directly or through others, into an error instead of endless
  // recursion.
  if (library::nesting_route_contains_tracked(*state.engine.route, id.value))
    return support::err(library::error_at(span, "cyclic import"));
  // A long chain of files, each importing the next, nests one evaluation
  // per file without any call to grow the stack.
  auto result = utils::maybe_grow_stack(utils::kStackRedZone, utils::kNewStackSize, [&] {
    return evaluate_module_source(*state.engine.world, *state.scopes.library, state.inspected,
                                  *state.engine.sink, *state.engine.route, *source);
  });
  // Two results are nested here. The outer one is empty when the stack could not be grown; the
  // inner one is the module or the errors from evaluating it, which pass on unchanged.
  if (!result) return support::err(library::error_at(span, "evaluation ran out of stack space"));
  return std::move(*result);
}

// The manifest of a package, checked against the package name and version
// the import asked for.
SourceResult<PackageManifestRecord> fetch_package_manifest(
    EvaluatorState& state, const syntax::PackageSpecification& spec, SpanBits span) {
  // The path is a constant, so a failed parse would be a mistake in the program and not in the
  // user's input. That is why it is asserted and not reported as a diagnostic.
  auto path = syntax::RootRelativePath::parse("/orvel.toml");
  support::expect(path.ok(), "a valid manifest path");
  syntax::FileId id = syntax::intern_file_id(syntax::FileKey{spec, *path});
  library::FileAnswer bytes = library::world_file_tracked(*state.engine.world, id);
  if (!bytes) return support::err(library::error_at(span, Str(bytes.error().text())));
  std::optional<std::string_view> text = (*bytes)->text();
  if (!text) return support::err(library::error_at(span, "file is not valid UTF-8"));
  auto manifest = read_package_manifest(*text);
  if (!manifest)
    return support::err(
        library::error_at(span, Str("package manifest is malformed (" + manifest.error() + ")")));
  // The check yields a text only when there is a problem. It needs the parsed record, so a
  // malformed manifest is reported as malformed before its name or version is compared.
  if (auto problem = syntax::validate_package_manifest(manifest->check, spec))
    return support::err(library::error_at(span, Str(*problem)));
  return std::move(*manifest);
}

// A path or a package specification, as the module it names.
SourceResult<Value> import_string(EvaluatorState& state, std::string_view text, SpanBits span) {
  // The file that contains the import is taken from the span, as relative paths are resolved
  // against it.
  std::optional<syntax::FileId> caller = syntax::Span::from_raw(span).id();
  if (!text.starts_with("@")) {
    // Without a file, or with file id 0, there is nothing to resolve a path against, so it is
    // refused. Package specifications skip this test because they don't depend on the caller.
    if (!caller || caller->value == 0)
      return support::err(library::error_at(span, "cannot access file system from here"));
    auto rooted = library::resolve_rooted_path(library::PathOrStr(Str(text)), *caller);
    if (!rooted) return support::err(library::hinted_error_at(span, std::move(rooted).error()));
    return import_file(state,
                       syntax::intern_file_id(syntax::FileKey{rooted->package, rooted->path}),
                       span);
  }
  auto spec = syntax::parse_package_spec(text);
  if (!spec) return support::err(library::error_at(span, Str(spec.error())));
  // The manifest is fetched and checked before the entry file is touched, so a package with the
  // wrong name or version fails without any of its code being evaluated.
  LW_TRY(PackageManifestRecord manifest, fetch_package_manifest(state, *spec, span));
  // The entrypoint counts from the package root, where the manifest is.
  syntax::FileId manifest_id = syntax::intern_file_id(
      syntax::FileKey{*spec, *syntax::RootRelativePath::parse("/orvel.toml")});
  // The manifest's id stands in for the calling file. An entrypoint of "src/lib" therefore
  // resolves to "/src/lib" inside the package, wherever the importing file lies.
  auto entry = library::resolve_rooted_path(library::PathOrStr(Str(manifest.entrypoint)),
                                            manifest_id);
  if (!entry) return support::err(library::hinted_error_at(span, std::move(entry).error()));
  LW_TRY(Value module,
         import_file(state, syntax::intern_file_id(syntax::FileKey{entry->package, entry->path}),
                     span));
  // The module is wrapped again under the manifest's name, so a package is known by that name and
  // not by the name of its entry file.
  return Value::module(Str(manifest.check.name), module.as_module());
}

// The value an import or include reads its scope or content from, and
// whether it came from a file.
struct ImportSource {
  Value value;
  // Decides whether a bare import may take its name from a variable: bare_import_name refuses
  // identifiers and field accesses when this is true.
  bool from_file = false;
};

// Errors of an imported or included file get the expression's trace point.
template <class T>
SourceResult<T> traced(EvaluatorState& state, SourceResult<T> result, uint64_t kind,
                       std::string_view text, SpanBits whole) {
  if (result) return result;
  return support::err(trace_errors(state, std::move(result).error(),
                                   library::TraceEntry{kind, Str(text), whole}, whole));
}

// `whole` is the span of the import or include expression.
SourceResult<ImportSource> eval_import_source(EvaluatorState& state, syntax::Expression expr,
                                              bool include, SpanBits whole) {
  // Errors from evaluating the source expression itself return here without a trace point; only
  // errors from loading the file it names get one.
  LW_TRY(Value source, eval_expression_dispatch(expr, state));
  SpanBits span = span_of(*expr.node);
  uint64_t kind = include ? kIncludeTraceKind : kImportTraceKind;
  switch (source.kind()) {
    case library::ValueKind::Module:
      return ImportSource{std::move(source), false};
    case library::ValueKind::Str: {
      // This view borrows from `source`, which must stay unmoved until the trace point has been
      // made from the text.
      std::string_view text = source.as_str().view();
      LW_TRY(Value module, traced(state, import_string(state, text, span), kind, text, whole));
      return ImportSource{std::move(module), true};
    }
    // Functions and types serve only `import`. For `include` they leave the switch, fail the path
    // test below and end in the final error.
    case library::ValueKind::Type:
    case library::ValueKind::Func:
      if (!include) {
        // Refusing a function without a scope here is what lets eval_module_import assert that its
        // source has one.
        if (!library::value_scope(source))
          return support::err(
              library::error_at(span, "cannot import from user-defined functions"));
        return ImportSource{std::move(source), false};
      }
      break;
    default:
      break;
  }
  if (library::path_from_value(source)) {
    auto rooted = library::path_from_value(source);
    // The key takes its package from the path value itself, so unlike a string path this one is
    // not resolved against the calling file.
    syntax::FileId id = syntax::intern_file_id(syntax::FileKey{rooted->package, rooted->path});
    LW_TRY(Value module, traced(state, import_file(state, id, span), kind,
                                syntax::lookup_file_id(id).path.text(), whole));
    return ImportSource{std::move(module), true};
  }
  return support::err(library::error_at(
      span, Str(include ? "expected path or module, found " + type_name(source)
                        : "expected path, module, function, or type, found " + type_name(source))));
}

// The name a bare import binds.
SourceResult<Str> bare_import_name(const ImportSource& source, syntax::Expression expr) {
  SpanBits span = span_of(*expr.node);
  // Shared by the cases where the source text gives no usable name. The hint points to `as`, which
  // avoids this method altogether because eval_module_import returns before calling it.
  auto dynamic = [&] {
    return support::err(library::hinted_error_at(
        span, library::hinted("dynamic import requires an explicit name",
                              "you can name the import with `as`")));
  };
  switch (expr.variant) {
    case Expr::Ident:
      // A variable that holds a module can lend its own name. One that holds a string or a path
      // led to a file, and the variable's name says nothing about that file.
      if (source.from_file) return dynamic();
      return Str(syntax::node_text(*expr.node));
    case Expr::Str: {
      std::string text = syntax::string_literal_value(*expr.node);
      std::string name;
      if (text.starts_with("@")) {
        // import_string has already parsed this same literal and would have returned an error, so
        // a failure here can't come from user input.
        auto spec = syntax::parse_package_spec(text);
        support::expect(spec.ok(), "an imported package specification that parses");
        name = spec->name;
      } else {
        // The last component without its last extension.
        std::string_view file = text;
        // For "lib/shapes.ext" this leaves "shapes.ext" and the next step leaves "shapes". With
        // "lib/a.b.ext" only the last extension goes, and "a.b" is then refused as an identifier.
        if (auto slash = file.rfind('/'); slash != std::string_view::npos)
          file = file.substr(slash + 1);
        // A dot in first place is not taken as the start of an extension, so a name such as
        // ".conf" stays whole instead of becoming empty.
        if (auto dot = file.rfind('.'); dot != std::string_view::npos && dot > 0)
          file = file.substr(0, dot);
        name = std::string(file);
      }
      if (!syntax::is_identifier(name))
        return support::err(library::hinted_error_at(
            span, library::hinted("module name would not be a valid identifier",
                                  "you can rename the import with `as`")));
      return Str(name);
    }
    case Expr::FieldAccess: {
      if (source.from_file) return dynamic();
      // Only direct children are scanned, and the last identifier is the accessed field: `a.b.c`
      // binds `c`.
      const SyntaxNode* last = nullptr;
      for (const auto& c : expr.node->children())
        if (c.kind() == SyntaxKind::Ident) last = &c;
      if (last) return Str(syntax::node_text(*last));
      return dynamic();
    }
    default:
      return dynamic();
  }
}

void append_errors(DiagList& errors, const DiagList& more) {
  for (const auto& d : more) errors.push_back(d);
}

// Binds one item (`a`, `a.b.c`, `a.b as c`) from the scope; an error is kept
// in `errors` and the next item goes on.
void import_item(EvaluatorState& state, const Scope& scope, const SyntaxNode& item,
                 DiagList& errors) {
  // A renamed item wraps its path in a child node, while a plain item is the path itself. Both are
  // reduced to the path here, and `item` is kept to look up the new name later.
  const SyntaxNode& path =
      item.kind() == SyntaxKind::RenamedImportItem
          ? *first_child_of(item, SyntaxKind::ImportItemPath)
          : item;
  std::vector<const SyntaxNode*> parts;
  for (const auto& c : path.children())
    if (c.kind() == SyntaxKind::Ident) parts.push_back(&c);
  // The scope moves inward with each part. For `a.b.c`, `a` is looked up in the imported scope,
  // `b` in the scope of `a`, and `c` in the scope of `b`; only `c` is bound.
  const Scope* walk = &scope;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const SyntaxNode& part = *parts[i];
    const Binding* found = library::scope_get(*walk, syntax::node_text(part));
    if (!found) {
      append_errors(errors, library::error_at(span_of(part), "unresolved import"));
      return;
    }
    if (i + 1 < parts.size()) {
      // Each part except the last must have a scope of its own to look further in. A function
      // without one gets its own message, and other kinds are named by type.
      const Scope* next = library::value_scope(found->value);
      if (!next) {
        Str message = found->value.kind() == library::ValueKind::Func
                          ? Str("cannot import from user-defined functions")
                          : Str("expected module, function, or type, found " +
                                type_name(found->value));
        append_errors(errors, library::error_at(span_of(part), std::move(message)));
        return;
      }
      walk = next;
      continue;
    }
    if (item.kind() == SyntaxKind::RenamedImportItem) {
      const SyntaxNode& name = syntax::renamed_item_new_name(item);
      // The comparison is with the last part, so `a.b as b` warns while `a.b as a` does not. The
      // warning doesn't stop the binding.
      if (syntax::node_text(name) == syntax::node_text(part))
        warn_at(state, span_of(name), "unnecessary import rename to same name");
      // The whole binding is copied, not just its value, so what the source scope recorded about
      // it comes along.
      define_variable(state, name, Binding(*found));
    } else {
      define_variable(state, part, Binding(*found));
    }
  }
}

}  // namespace

SourceResult<Value> eval_module_import(const SyntaxNode& node, EvaluatorState& state) {
  syntax::Expression expr = syntax::first_child_expr(node);
  LW_TRY(ImportSource source, eval_import_source(state, expr, false, span_of(node)));
  SpanBits source_span = span_of(*expr.node);

  // `as name`: the identifier after the keyword.
  const SyntaxNode* new_name = nullptr;
  // The source may itself be an identifier, as in `import a as b`. Identifiers before the keyword
  // are skipped so that `b` is found and not `a`.
  bool after_as = false;
  for (const auto& c : node.children()) {
    if (c.kind() == SyntaxKind::As) after_as = true;
    else if (after_as && c.kind() == SyntaxKind::Ident) {
      new_name = &c;
      break;
    }
  }
  if (new_name) {
    if (expr.variant == Expr::Ident && syntax::node_text(*expr.node) == syntax::node_text(*new_name))
      warn_at(state, span_of(*new_name), "unnecessary import rename to same name");
    // The value is copied and not moved, because its scope is still read below when the import
    // also has a list of items or a star.
    define_variable(state, *new_name,
                    Binding{source.value, std::nullopt, span_of(*new_name), std::nullopt, nullptr});
  }

  const Scope* scope = library::value_scope(source.value);
  // This holds because eval_import_source returns either a module or a function or type whose
  // scope it has already tested.
  support::expect(scope != nullptr, "an import source with a scope");
  const SyntaxNode* items = first_child_of(node, SyntaxKind::ImportItems);
  bool wildcard = first_child_of(node, SyntaxKind::Star) != nullptr;
  // With a star each name goes straight into the current scope under its own key, with its binding
  // copied as it stands.
  if (wildcard) {
    for (const auto& entry : scope->bindings)
      library::scope_define(state.scopes.top, entry.key, entry.value);
    return Value::none();
  }
  if (items) {
    // Errors are gathered over the entire list, so one import reports every item that failed.
    // Items that resolved are already bound by then, but the import as a whole still fails.
    DiagList errors;
    for (const auto& item : items->children())
      if (item.kind() == SyntaxKind::ImportItemPath || item.kind() == SyntaxKind::RenamedImportItem)
        import_item(state, *scope, item, errors);
    if (!errors.empty()) return support::err(std::move(errors));
    return Value::none();
  }
  // `import x as y` without a list binds only `y`; the name derived from the source is not added
  // as well.
  if (new_name) return Value::none();
  LW_TRY(Str name, bare_import_name(source, expr));
  // Reached only for a variable that already holds a module, function or type, since
  // bare_import_name refuses one that led to a file. Binding it again under its own name changes
  // nothing.
  if (expr.variant == Expr::Ident) warn_at(state, source_span, "this import has no effect");
  library::scope_define(state.scopes.top, std::move(name),
                        Binding{source.value, std::nullopt, source_span, std::nullopt, nullptr});
  return Value::none();
}

SourceResult<Value> eval_module_include(const SyntaxNode& node, EvaluatorState& state) {
  // With the include flag set, only modules come back from here, which module_into_content relies
  // on.
  LW_TRY(ImportSource source,
         eval_import_source(state, syntax::last_child_expr(node), true, span_of(node)));
  return library::module_into_content(std::move(source.value));
}

}  // namespace orvel::eval
