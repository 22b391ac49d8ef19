/*
 * Plugs the update check into start-up, then runs the program.
 */
#include "core/program.h"
#include "core/updator_gui.h"

int main(int argc, char** argv) {
    core::start_update_check = core::updator::run;
    return core::program_main(argc, argv);
}
