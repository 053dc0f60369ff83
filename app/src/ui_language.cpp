#include "app/ui_language.h"

#include <atomic>

namespace lw::app {
namespace {
// Written on the bridge thread, read by layout jobs: relaxed is enough.
std::atomic<bool> g_spanish{false};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

void set_ui_language(std::string_view code) {
  bool es = code.size() >= 2 && lower(code[0]) == 'e' && lower(code[1]) == 's';
  g_spanish.store(es, std::memory_order_relaxed);
}

bool ui_language_is_spanish() { return g_spanish.load(std::memory_order_relaxed); }

}  // namespace lw::app
