#include "core/program.h"

int main(int argc, char** argv) { return core::program_main(argc, argv); }
