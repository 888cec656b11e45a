// Reads a deck, solves its steady state and prints the hottest node.
#include <zef1/engine.h>

#include <algorithm>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    try {
        const zef1::Result r = zef1::Deck::read_file(argv[1]).steady();
        const auto hot = std::max_element(r.temperatures.begin(), r.temperatures.end());
        std::cout << "node " << r.nodes[static_cast<std::size_t>(hot - r.temperatures.begin())]
                  << " at " << *hot << '\n';
        return static_cast<int>(r.status);
    } catch (const zef1::DeckError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
