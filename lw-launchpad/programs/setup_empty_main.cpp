// The setup program without the application's archive, for tests of what an
// installer that carries nothing answers.
#include "lw-launchpad/run_installer.h"

int main() { lw::launchpad::run_installer({}, false); }
