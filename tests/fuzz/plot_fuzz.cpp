// Fuzz target of the plot file readers: each input is a plot file, read by
// the report tabulator (entry 5) and the spreadsheet translator (entry 6).
#include "fuzz/scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zef::fuzz::put("FUZZ.PLT", zef::fuzz::bytes(data, size));
    zef::fuzz::run("\n5\nFUZZ\nREPORT.TXT\nn\n1,99999\n\n\n\n8\n");
    zef::fuzz::run("\n6\nFUZZ\nFUZZ\nn\n1,99999\n\n\n\n8\n");
    return 0;
}
