// The answer of every binder command: the whole summary of the open book, so
// the binder view redraws from one value, with two optional extras.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>


#include "app/reply.h"
#include "lw-json/value.h"
#include "lw-store/open_book.h"

namespace lw::app {

struct SummaryUnit {
  std::string id, title, kind;
  json::Held flags;        // page options as stored
  json::Held meta;         // page notes as stored
  std::uint8_t level = 1;  // 0 part, 1 chapter, 2 scene
};

struct ProjectSummary {
  std::string root;  // the book folder's full path
  std::string title, author;
  std::vector<SummaryUnit> units;  // binder order
};

struct ProjectReply {
  ProjectSummary summary;
  std::optional<std::string> id;       // something just created
  std::optional<std::string> trashed;  // where something was put aside
};

ProjectSummary project_summary(const store::OpenBook& book);

// {"root":...,"title":...,"author":...,"units":[...]}.
json::Ordered project_summary_json(const ProjectSummary& summary);

// {"project":{...},"id":...,"trashed":...} with the reply, or the error text
// passed through untouched.
Reply project_summary_response(support::Result<ProjectReply, Failure> reply);

}  // namespace lw::app
