// zef1 board: the board questionnaire answered from a file.
#pragma once

#include <iosfwd>
#include <string>

namespace zef::cli {

int run_board(const std::string& answers, bool quiet, std::ostream& out, std::ostream& err);

}  // namespace zef::cli
