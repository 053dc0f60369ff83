// The introspector of one HTML compile attempt: the document introspector
// built from the markers of the conversion, with the anchors the attempt
// assigned. Its documents are not paged: every element is on page 1 at
// 0pt, 0pt, and no location belongs to a document of a bundle.
//
// Contract: immutable once made; safe to ask from any thread, as the
// document introspector it wraps.
#pragma once

#include "orvel-html/html_document.h"
#include "orvel-library/introspection/document_introspector.h"

namespace orvel::html {

class HtmlIntrospector final : public library::Introspector, public library::RcObject {
 public:
  using Location = library::Location;
  using Selector = library::Selector;
  using Value = library::Value;

  HtmlIntrospector(library::Rc<library::DocumentIntrospector> document, HtmlAnchors anchors)
      : doc_(std::move(document)), anchors_(std::move(anchors)) {}

  library::ContentMatches query(const Selector& s) const override { return doc_->query(s); }
  library::Hash128 query_hash(const Selector& s) const override { return doc_->query_hash(s); }
  std::optional<Value> query_first(const Selector& s) const override {
    return doc_->query_first(s);
  }
  library::IntrospectResult<Value> query_unique(const Selector& s) const override {
    return doc_->query_unique(s);
  }
  library::IntrospectResult<Value> query_label(uint64_t label) const override {
    return doc_->query_label(label);
  }
  library::ContentMatches query_labelled() const override { return doc_->query_labelled(); }
  uint64_t query_count_before(const Selector& s, Location l) const override {
    return doc_->query_count_before(s, l);
  }
  uint64_t label_count(uint64_t label) const override { return doc_->label_count(label); }
  std::optional<Location> keyed_location(library::Hash128 key, Location anchor) const override {
    return doc_->keyed_location(key, anchor);
  }
  uint64_t pages() const override { return doc_->pages(); }
  std::optional<uint64_t> page(Location l) const override { return doc_->page(l); }
  library::PositionAnswer position(Location l) const override { return doc_->position(l); }
  const library::Numbering* page_numbering(Location l) const override {
    return doc_->page_numbering(l);
  }
  const Value* page_supplement(Location l) const override { return doc_->page_supplement(l); }
  std::optional<library::Str> document_of_location(Location) const override {
    return std::nullopt;
  }
  std::optional<Location> location_detail(Location l) const override {
    return doc_->location_detail(l);
  }
  std::optional<library::Str> location_anchor(Location l) const override {
    auto it = anchors_.find(l.hash);
    if (it == anchors_.end()) return std::nullopt;
    return it->second;
  }

  const HtmlAnchors& anchors() const { return anchors_; }

 private:
  library::Rc<library::DocumentIntrospector> doc_;
  HtmlAnchors anchors_;
};

}  // namespace orvel::html
