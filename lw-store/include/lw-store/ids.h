// Random identifiers: lower-case hexadecimal text of a requested length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace lw::store {

// n random characters from "0123456789abcdef". Unit, note, saved-version and
// graveyard ids take 8 after their one-letter prefix, books and pictures 16.
std::string random_id(std::size_t n);

// SipHash-1-3 of `bytes` under the 128-bit key (k0, k1), 64-bit output.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

// Test seam: replaces the operating system's random source (getrandom) from
// which each thread draws its key; every thread draws a new key after the
// call. An empty function restores the system source.
void set_random_source_for_testing(std::function<void(std::span<std::uint8_t>)> source);

}  // namespace lw::store
