#include "app/project_summary.h"

#include "app/json_text.h"

namespace lw::app {

ProjectSummary project_summary(const store::OpenBook& book) {
  ProjectSummary s;
  s.root = book.folder.string();
  s.title = book.project.meta.title;
  s.author = book.project.meta.author;
  s.units.reserve(book.project.units.size());
  for (const auto& u : book.project.units)
    s.units.push_back(SummaryUnit{u.id, u.title, u.kind, u.flags, u.meta, u.level.value_or(1)});
  return s;
}

void serialize_project_summary(const ProjectSummary& s, std::string& out) {
  out += "\"project\":{\"root\":";
  out += json_string(s.root);
  out += ",\"title\":";
  out += json_string(s.title);
  out += ",\"author\":";
  out += json_string(s.author);
  out += ",\"units\":[";
  bool first = true;
  for (const auto& u : s.units) {
    if (!first) out += ',';
    first = false;
    out += "{\"id\":";
    out += json_string(u.id);
    out += ",\"title\":";
    out += json_string(u.title);
    out += ",\"kind\":";
    out += json_string(u.kind);
    out += ",\"flags\":";
    out += compact_json(u.flags);
    out += ",\"meta\":";
    out += compact_json(u.meta);
    out += ",\"level\":";
    out += std::to_string(u.level);
    out += '}';
  }
  out += "]}";
}

namespace {
std::string optional_string(const std::optional<std::string>& s) {
  return s ? json_string(*s) : std::string("null");
}
}  // namespace

Reply project_summary_response(support::Result<ProjectReply, Failure> reply) {
  if (!reply.ok()) return support::err(std::move(reply).error());
  const ProjectReply& r = reply.value();
  std::string out = "{";
  serialize_project_summary(r.summary, out);
  out += ",\"id\":";
  out += optional_string(r.id);
  out += ",\"trashed\":";
  out += optional_string(r.trashed);
  out += '}';
  return out;
}

}  // namespace lw::app
