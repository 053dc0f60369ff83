// The HarfBuzz face behind FaceTables, for the font sources only.
#pragma once

#include <hb.h>

#include "orvel-library/text/font_tables.h"

namespace orvel::library {

struct FaceTables::Face {
  hb_face_t* face = nullptr;
  uint32_t index = 0;
  ~Face() { hb_face_destroy(face); }
};

}  // namespace orvel::library
