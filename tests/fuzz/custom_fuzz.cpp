// Fuzz target of the board builder's custom defaults: each input is a
// CUSTOM.ZEF, read when the questionnaire of entry 3 writes a small board.
#include "fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zef::fuzz::put("CUSTOM.ZEF", zef::fuzz::bytes(data, size));
    zef::fuzz::run("\n3\n\nMINI\nMINI\n6\n4\n.1\n\n\n\nNONE\n2\n2\nN\nN\n25\n0\n0\n\n\n8\n");
    return 0;
}
