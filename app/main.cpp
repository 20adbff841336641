#include <CLI/CLI.hpp>

#include "engine/core/Log.h"

int main(int argc, char** argv) {
    CLI::App app{"Skyhop: a first-person block parkour game"};
    CLI11_PARSE(app, argc, argv);
    engine::Log::Info("skyhop: nothing to run yet");
    return 0;
}
