// The format settings of the open book as the commands keep them: read from
// the project's settings under "format", and stored back only when they
// differ, so repeated requests leave project.json untouched.
#pragma once

#include "app/reply.h"
#include "lw-layout/format_settings.h"
#include "lw-store/open_book.h"
#include "support/result.h"

namespace lw::app {

// The stored settings, or the defaults when none are stored or the stored
// copy cannot be read; not yet resolved.
layout::FormatSettings stored_format_settings(const store::OpenBook& book);

// Stores resolved settings under "format" unless an equal value is already
// there. The caller holds the open book's lock. A failed write leaves the
// book as it was and gives the store's sentence (its technical text logged).
support::Result<void, Failure> store_format_settings(store::OpenBook& book,
                                                     const layout::FormatSettings& settings);

}  // namespace lw::app
