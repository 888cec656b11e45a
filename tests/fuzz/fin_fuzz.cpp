// Fuzz target of the final temperatures readers: each input is a final
// temperatures file, read by the comparator (entry 4) and as the initial
// temperatures of a deck (entry 1).
#include "fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (zef::fuzz::fixtures({"INITT.INP", "CMPA.FIN"}), true);
    (void)ready;
    zef::fuzz::put("FUZZ.FIN", zef::fuzz::bytes(data, size));
    zef::fuzz::run("\n4\nOUT.RPT\nn\n2\nFUZZ.FIN\nCMPA.FIN\n1,99999\n\n\n8\n");
    zef::fuzz::run("\n1\nINITT\nFUZZ.FIN\n\n\n\n\n8\n");
    return 0;
}
