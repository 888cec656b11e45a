// Form fields of the board questionnaire: notes near the bottom of the
// screen, answers read at fixed positions, accepted values shown in their
// fields; each takes the edit descriptor of its field as a short text.
#pragma once

#include <string>
#include <string_view>

#include "model/zef.h"

namespace zef::board {

void NOTE(Zef& z, std::string_view text, int row, int col);
void CLRNOT(Zef& z, int first, int last);
void CLRANS(Zef& z, int row, int col);
void PUTF(Zef& z, model::REAL value, int row, int col, std::string_view format);
void PUTI(Zef& z, model::INTEGER value, int row, int col, std::string_view format);
void PUTA(Zef& z, std::string_view text, int row, int col, std::string_view format);
void GETF(Zef& z, model::REAL& value, std::string_view format, int row, int col);
void GETI(Zef& z, model::INTEGER& value, std::string_view format, int row, int col);
void GETA(Zef& z, std::string& answer, std::string_view format, int row, int col);

}  // namespace zef::board
