/*
 * Passes the process arguments on and returns the command's result as exit code.
 */
#include "app/Commands.h"

int main(int argc, char** argv) {
    return Skyhop::Cli::RunCommandLine(argc, argv);
}
