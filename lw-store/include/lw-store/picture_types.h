// Picture files of a book: the types the store accepts, told by their first
// bytes, and the names the store gives them in assets/.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace lw::store {

// Largest picture the store takes: 25 MiB.
inline constexpr std::size_t kMaxPictureBytes = 26'214'400;

// The extension of the picture type whose signature `bytes` begin with
// ("png", "jpg", "gif", "webp"), or none. Names the user had play no part.
std::optional<std::string_view> sniff_picture_type(std::string_view bytes);

// True for "img-", 16 lower-case hexadecimal digits, "." and one of png, jpg,
// gif, webp; nothing else (no folder part, no other extension, no upper case).
bool is_picture_name(std::string_view name);

}  // namespace lw::store
