// The setup program: the installer with the application's archive linked in.
#include <span>

#include "lw-launchpad/run_installer.h"
#include "support/embedded_file.h"

namespace lw::embedded {
std::span<const support::EmbeddedFile> setup_payload();
}

int main() {
  const auto archive = lw::embedded::setup_payload().front().bytes;
  lw::launchpad::run_installer(archive, true);
}
