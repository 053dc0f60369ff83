// Ids hash the time, a process-wide counter and the process id under a key
// per thread drawn from the system's random source, so two ids made by two
// threads, or in the same millisecond, never hash the same input.
#include "lw-store/ids.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "lw-store/clock.h"
#include "orvel-utils/hash.h"

namespace lw::store {
namespace {

std::atomic<std::uint64_t> g_counter{0};
std::atomic<std::uint64_t> g_source_generation{1};
std::mutex g_source_mutex;
std::function<void(std::span<std::uint8_t>)> g_test_source;

void system_random(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      // No random source at all: fall back to what differs between runs and
      // threads. Ids only need to be unlikely to repeat, not secret.
      std::uint64_t fallback[2] = {now_ms() ^ (static_cast<std::uint64_t>(getpid()) << 32),
                                   reinterpret_cast<std::uintptr_t>(&done)};
      for (std::size_t i = done; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(fallback[(i / 8) % 2] >> (8 * (i % 8)));
      return;
    }
  }
}

struct ThreadKey {
  std::uint64_t generation = 0;
  std::uint64_t k0 = 0, k1 = 0;
};
thread_local ThreadKey t_key;

std::uint64_t load_le(const unsigned char* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

void put_le(std::string& out, std::uint64_t v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  orvel::utils::SipHasher<1, 3> hasher(k0, k1, /*wide=*/false);
  hasher.write(bytes.data(), bytes.size());
  return hasher.finish64();
}

std::string random_id(std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t generation = g_source_generation.load();
  if (t_key.generation != generation) {
    std::uint8_t key[16];
    {
      std::lock_guard lock(g_source_mutex);
      if (g_test_source)
        g_test_source(key);
      else
        system_random(key);
    }
    t_key = {generation, load_le(key, 8), load_le(key + 8, 8)};
  }
  std::string out;
  out.reserve(n + 16);
  while (out.size() < n) {
    std::uint64_t k0 = t_key.k0++;
    std::string input;
    put_le(input, now_ms(), 8);  // the time as a 128-bit number: low half,
    put_le(input, 0, 8);         // then the high half
    put_le(input, g_counter.fetch_add(1), 8);
    put_le(input, static_cast<std::uint32_t>(getpid()), 4);
    std::uint64_t h = siphash13(k0, t_key.k1, input);
    for (int shift = 60; shift >= 0; shift -= 4) out.push_back(kHex[(h >> shift) & 0xF]);
  }
  out.resize(n);
  return out;
}

void set_random_source_for_testing(std::function<void(std::span<std::uint8_t>)> source) {
  std::lock_guard lock(g_source_mutex);
  g_test_source = std::move(source);
  g_source_generation.fetch_add(1);
}

}  // namespace lw::store
