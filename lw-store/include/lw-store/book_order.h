// The book in reading order for layout and export: one entry per page of the
// book, each chapter with its scenes merged in, deletion-marked text removed.
#pragma once

#include <string>
#include <vector>

#include "lw-json/value.h"

#include "lw-store/open_book.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

struct FlatUnit {
  std::string id;
  std::string kind;
  std::string title;
  json::Held flags;  // page options; for a part page always the three false switches
  json::Held doc;
};

// The binder in reading order: part pages with their running head, page
// number and chapter numbering switched off, each chapter (or front or back
// matter page) with the scenes that follow it merged in after scene breaks.
// Any unit that cannot be read ends the whole call with its error.
support::Result<std::vector<FlatUnit>, StoreError> flatten_binder(const OpenBook& book);

// Removes, at every depth, each node of a "content" array that carries a mark
// of type "deletion". The root node itself always stays.
void strip_deleted(nlohmann::json& node);

}  // namespace lw::store
