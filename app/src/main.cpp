#include "app/shell.h"

int main(int argc, char** argv) { return lw::app::run(argc, argv); }
