// The shared building blocks of the value model, from the engine
// foundations: compact strings, shared vectors, counted records, hashes.
#pragma once

#include "orvel-utils/eco_string.h"
#include "orvel-utils/eco_vec.h"
#include "orvel-utils/hash.h"
#include "orvel-utils/hash_cell.h"
#include "orvel-utils/rc.h"

namespace orvel::library {

using Str = utils::EcoString;
template <class T>
using EcoVec = utils::EcoVec<T>;
template <class T>
using Rc = utils::RcPtr<T>;
using utils::DynHasher;
using utils::Hash128;
using utils::HashCell;
using utils::Hasher;
using utils::make_rc;
using utils::RcObject;

}  // namespace orvel::library
