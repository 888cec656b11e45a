// Writes a generated network deck to standard output, for timing whole
// runs: deckgen [banded|scattered].
#include <cstring>
#include <iostream>

#include "netdeck.h"

int main(int argc, char** argv) {
    zef::bench::NetworkShape shape;
    if (argc > 1 && std::strcmp(argv[1], "scattered") == 0) shape.banded = false;
    std::cout << zef::bench::network_deck(shape);
    return 0;
}
