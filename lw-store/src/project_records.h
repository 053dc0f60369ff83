// The project file's table of one binder entry, for the files that keep an
// entry beside project.json.
#pragma once

#include "lw-json/record.h"
#include "lw-store/project_file.h"

namespace lw::store {

extern const json::Record<UnitRef> kUnitRecord;

}  // namespace lw::store
