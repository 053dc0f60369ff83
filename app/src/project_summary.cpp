/*
 * Builds the short description of a project that replies carry and writes it as JSON. The constant
 * tables pair members with their JSON keys, and each nested record points to the table of its own
 * type. project_summary fills the structure from the open book, and the two functions after it
 * write it alone or inside a full reply.
 */
#include "app/project_summary.h"

#include "lw-json/record.h"

namespace lw::app {
namespace {

using json::field;

// The quoted names are the JSON keys, so changing one changes the replies.
constexpr json::Field<SummaryUnit> kUnitFields[] = {
    field<&SummaryUnit::id>("id"),     field<&SummaryUnit::title>("title"),
    field<&SummaryUnit::kind>("kind"), field<&SummaryUnit::flags>("flags"),
    field<&SummaryUnit::meta>("meta"), field<&SummaryUnit::level>("level"),
};
// Defined before the project's table, which takes its address for the list of units.
constexpr json::Record<SummaryUnit> kUnit{kUnitFields};

constexpr json::Field<ProjectSummary> kProjectSummaryFields[] = {
    field<&ProjectSummary::root>("root"),
    field<&ProjectSummary::title>("title"),
    field<&ProjectSummary::author>("author"),
    field<&ProjectSummary::units, &kUnit>("units"),
};
constexpr json::Record<ProjectSummary> kProjectSummary{kProjectSummaryFields};

// Here the member and key differ: summary is written as "project".
constexpr json::Field<ProjectReply> kReplyFields[] = {
    field<&ProjectReply::summary, &kProjectSummary>("project"),
    field<&ProjectReply::id>("id"),
    field<&ProjectReply::trashed>("trashed"),
};
constexpr json::Record<ProjectReply> kReply{kReplyFields};

}  // namespace

ProjectSummary project_summary(const store::OpenBook& book) {
  ProjectSummary s;
  s.root = book.folder.string();
  s.title = book.project.meta.title;
  s.author = book.project.meta.author;
  s.units.reserve(book.project.units.size());
  // Units keep the project's order, and one without a level is given level 1.
  for (const auto& u : book.project.units)
    s.units.push_back(SummaryUnit{u.id, u.title, u.kind, u.flags, u.meta, u.level.value_or(1)});
  return s;
}

json::Ordered project_summary_json(const ProjectSummary& summary) {
  return json::write_record(summary, kProjectSummary);
}

// A failure is passed on unchanged; only a good result is written as JSON.
Reply project_summary_response(support::Result<ProjectReply, Failure> reply) {
  if (!reply.ok()) return support::err(std::move(reply).error());
  return json::write_compact(json::write_record(reply.value(), kReply));
}

}  // namespace lw::app
