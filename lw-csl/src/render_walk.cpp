// The walk over a style's elements for one item: a loop over an explicit
// stack of frames instead of recursion, so a chain of macros calling macros
// renders whole however long it is, on the heap rather than the call stack.
// Each frame is an element being rendered, the children of a node being
// joined, or the substitute of a names element being tried; a finished
// frame hands its ids to the one below.
#include "render_context.h"

namespace lw::csl {

namespace {

WalkFrame element_frame(std::uint32_t index, Formatting outer) {
  WalkFrame f;
  f.kind = WalkFrame::Kind::Element;
  f.index = index;
  f.outer = outer;
  return f;
}

WalkFrame nested_frame(WalkFrame::Kind kind, std::uint32_t index, Formatting inner, std::string_view delimiter = {}) {
  WalkFrame f;
  f.kind = kind;
  f.index = index;
  f.inner = inner;
  f.delimiter = delimiter;
  return f;
}

}  // namespace

Ids Renderer::render(std::uint32_t index, const Formatting& outer) { return walk(element_frame(index, outer)); }

Ids Renderer::render_children(std::uint32_t index, const Formatting& f, std::string_view delimiter) {
  return walk(nested_frame(WalkFrame::Kind::Children, index, f, delimiter));
}

// Child frames are built in place on the stack. The formatting comes by
// value since it often lies in the frame below, which growing the stack
// moves; for the same reason pushing is the last thing a step does with its
// frame.
bool Renderer::push_element(std::uint32_t index, Formatting outer) {
  WalkFrame& f = walk_stack_.emplace_back();
  f.kind = WalkFrame::Kind::Element;
  f.index = index;
  f.outer = outer;
  return true;
}

bool Renderer::push_nested(WalkFrame::Kind kind, std::uint32_t index, Formatting inner, std::string_view delimiter) {
  WalkFrame& f = walk_stack_.emplace_back();
  f.kind = kind;
  f.index = index;
  f.inner = inner;
  f.delimiter = delimiter;
  return true;
}

Ids Renderer::walk(WalkFrame root) {
  // The renderer's one stack, kept between walks so that each field of an
  // entry does not allocate its own; a walk uses what lies above `base`.
  std::vector<WalkFrame>& stack = walk_stack_;
  const std::size_t base = stack.size();
  stack.push_back(std::move(root));
  // The finished frame's ids on the way down, the output of the one below
  // it on the way up.
  Ids ids;
  for (;;) {
    if (step(stack.back(), ids)) continue;  // a child frame was pushed
    stack.pop_back();
    if (stack.size() == base) return ids;
  }
}

bool Renderer::step(WalkFrame& frame, Ids& ids) {
  const bool resumed = frame.started;
  frame.started = true;
  switch (frame.kind) {
    case WalkFrame::Kind::Element:
      return resumed ? element_resumed(frame, ids) : element_started(frame, ids);
    case WalkFrame::Kind::Children: return children_step(frame, ids, resumed);
    case WalkFrame::Kind::Substitute: return substitute_step(frame, ids, resumed);
  }
  return false;
}

bool Renderer::element_started(WalkFrame& frame, Ids& ids) {
  ids.clear();
  if (stopped_) return false;
  const Node& node = style_.node(frame.index);
  frame.inner = merge_formatting(frame.outer, node.formatting);
  frame.first_new = size();
  if (node.quotes) ++quote_depth_;
  const bool names = node.kind == NodeKind::Names;
  frame.candidate = names && names_depth_ == 0 && !first_names_seen_;
  if (names) ++names_depth_;
  if (frame.candidate) {
    in_author_ = true;
    author_names_ = 0;
  }
  const Formatting& f = frame.inner;
  switch (node.kind) {
    case NodeKind::Text:
      if (const auto& d = std::get<TextData>(node.data); d.source == TextData::Source::Macro)
        return push_element(d.macro, f);
      ids = render_text(node, f);
      break;
    case NodeKind::Number: ids = render_number(node, f); break;
    case NodeKind::Label: ids = render_label(node, f); break;
    case NodeKind::Date: ids = render_date(node, f); break;
    case NodeKind::Names: {
      bool any = false;
      // A bare names element anywhere in a substitute (in a choose, say)
      // takes the options of the names element it stands in for.
      const Node* parent = node.children.count == 0 ? substituted_names() : nullptr;
      ids = parent ? render_names(*parent, f, &node, any) : render_names(node, f, nullptr, any);
      if (!any && std::get<NamesData>(node.data).substitute != kNoNode)
        return push_nested(WalkFrame::Kind::Substitute, frame.index, f);
      break;
    }
    // A macro is a group without delimiter, as styles are written: it
    // vanishes when the variables it calls are all empty ("In" before
    // missing editors), and one that writes keeps the group around it
    // ("n.d." in place of a date).
    case NodeKind::Group:
    case NodeKind::Macro:
      frame.called = called_;
      frame.rendered = rendered_;
      called_ = rendered_ = 0;
      return push_nested(WalkFrame::Kind::Children, frame.index, f, str(node.delimiter));
    case NodeKind::Choose:
      if (auto branch = taken_branch(node)) {
        // The branch's elements stand in the choose's place among its
        // siblings, so the delimiter that joins them joins these too.
        std::string_view delimiter;
        bool first_only = false;
        if (walk_stack_.size() >= 2) {
          const WalkFrame& below = walk_stack_[walk_stack_.size() - 2];
          if (below.kind == WalkFrame::Kind::Children) delimiter = below.delimiter;
          // In a substitute the branch's elements are candidates like the
          // substitute's own: the first that renders stands for the names.
          first_only = below.kind == WalkFrame::Kind::Substitute || below.first_only;
        }
        push_nested(WalkFrame::Kind::Children, *branch, f, delimiter);
        walk_stack_.back().first_only = first_only;
        return true;
      }
      break;
    case NodeKind::Layout:
    case NodeKind::Substitute:
    case NodeKind::If:
    case NodeKind::ElseIf:
    case NodeKind::Else: return push_nested(WalkFrame::Kind::Children, frame.index, f);
    default: break;  // name, et-al and date-part are read by their parents
  }
  finish_element(frame, ids);
  return false;
}

const Node* Renderer::substituted_names() const {
  for (auto it = walk_stack_.rbegin(); it != walk_stack_.rend(); ++it)
    if (it->kind == WalkFrame::Kind::Substitute) {
      const Node& names = style_.node(it->index);
      return std::get<NamesData>(names.data).name != kNoNode ? &names : nullptr;
    }
  return nullptr;
}

std::optional<std::uint32_t> Renderer::taken_branch(const Node& choose) const {
  auto branches = style_.children(choose);
  for (std::uint32_t i = 0; i < branches.size(); ++i) {
    const Node& branch = branches[i];
    if (branch.kind == NodeKind::Else || matches(style_.condition(std::get<BranchData>(branch.data).condition)))
      return choose.children.first + i;
  }
  return std::nullopt;
}

bool Renderer::element_resumed(WalkFrame& frame, Ids& ids) {
  const NodeKind kind = style_.node(frame.index).kind;
  if (kind == NodeKind::Group || kind == NodeKind::Macro) {
    // A group (or macro) that asks for variables and gets none of them is
    // left out.
    const bool suppress = called_ > 0 && rendered_ == 0;
    // A nested group that writes something counts as a variable that
    // rendered for the groups around it, even one of terms alone.
    if (!suppress && !ids.empty()) {
      called_ = std::max(called_, 1);
      rendered_ = std::max(rendered_, 1);
    }
    called_ += frame.called;
    rendered_ += frame.rendered;
    if (suppress) {
      truncate(frame.first_new);
      ids.clear();
    }
  }
  finish_element(frame, ids);
  return false;
}

void Renderer::finish_element(const WalkFrame& frame, Ids& body) {
  const Node& node = style_.node(frame.index);
  const Formatting& inner = frame.inner;
  const bool candidate = frame.candidate;
  if (candidate) in_author_ = false;
  if (node.kind == NodeKind::Names) --names_depth_;
  if (node.quotes) --quote_depth_;
  if (body.empty()) {
    truncate(frame.first_new);
    return;
  }
  // The outermost names element that renders first is the item's author.
  const bool author = candidate;
  if (author) first_names_seen_ = true;
  if (author && options_.substitute && options_.substitute->whole) {
    truncate(frame.first_new);
    body = {add_text(std::string(options_.substitute->text), inner)};
  }
  if (author && options_.names == RenderOptions::Names::SuppressFirst) {
    truncate(frame.first_new);
    body.clear();
    return;
  }
  if (node.strip_periods || node.text_case != TextCase::None) shape_texts(node, body, frame.first_new);
  if (node.quotes) {
    bool nested = quote_depth_ % 2 == 1;
    body.insert(body.begin(), add_text(term(nested ? "open-inner-quote" : "open-quote", TermForm::Long, false), inner));
    body.push_back(add_text(term(nested ? "close-inner-quote" : "close-quote", TermForm::Long, false), inner));
    close_quotes_.push_back(body.back());
  }
  if (author && options_.names == RenderOptions::Names::FirstOnly) {
    first_names_ = std::move(body);
    body.clear();
    stopped_ = true;
    return;
  }
  if (!node.prefix.empty()) body.insert(body.begin(), add_text(std::string(str(node.prefix)), frame.outer));
  if (!node.suffix.empty()) body.push_back(add_text(std::string(str(node.suffix)), frame.outer));
  if (node.display != Display::None) body = {add_elem(std::move(body), node.display)};
}

bool Renderer::children_step(WalkFrame& frame, Ids& ids, bool resumed) {
  if (resumed && !ids.empty()) {
    if (frame.out.empty()) {
      frame.out = std::move(ids);  // the first child's list becomes the joined one, with no copy
    } else {
      if (!frame.delimiter.empty()) frame.out.push_back(add_text(std::string(frame.delimiter), frame.inner));
      frame.out.insert(frame.out.end(), ids.begin(), ids.end());
    }
  }
  const Range children = style_.node(frame.index).children;
  if (frame.first_only && !frame.out.empty()) {
    if (substituted_child_ == kNoNode) substituted_child_ = children.first + frame.next - 1;
  } else if (frame.next < children.count) {
    return push_element(children.first + frame.next++, frame.inner);
  }
  ids = std::move(frame.out);
  return false;
}

// The first child of the substitute that renders stands for the names.
bool Renderer::substitute_step(WalkFrame& frame, Ids& ids, bool resumed) {
  const Node& names = style_.node(frame.index);
  const auto& d = std::get<NamesData>(names.data);
  const Range children = style_.node(d.substitute).children;
  if (resumed) {
    if (!ids.empty()) {
      // Within a choose only the element that rendered is left out later.
      suppress_substituted(substituted_child_ != kNoNode ? substituted_child_ : children.first + frame.next - 1);
      count_variable(true);  // the names element rendered, through its substitute
      return false;
    }
    truncate(frame.first_new);
  }
  while (frame.next < children.count) {
    const std::uint32_t index = children.first + frame.next++;
    const Node& child = style_.node(index);
    frame.first_new = size();
    substituted_child_ = kNoNode;
    if (!(child.kind == NodeKind::Names && child.children.count == 0 && d.name != kNoNode))
      return push_element(index, frame.inner);
    bool any = false;
    ids = render_names(names, frame.inner, &child, any);
    if (!ids.empty()) {
      suppress_substituted(index);
      return false;
    }
    truncate(frame.first_new);
  }
  ids.clear();
  return false;
}

}  // namespace lw::csl
