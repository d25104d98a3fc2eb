// Writes a generated nine-file model directory; see tools/fixture/command_line.h.
#include <iostream>

#include "fixture/command_line.h"

int main(int argc, char** argv) { return fixture::makeFixtureModelsMain(argc, argv, std::cerr); }
