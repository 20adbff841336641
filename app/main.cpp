/*
 * Hands the arguments to RunCommandLine and returns its exit code.
 */
#include "app/Commands.h"

int main(int argc, char** argv) { return skyhop::cli::RunCommandLine(argc, argv); }
