#include "board/form.h"

namespace zef::board {

void NOTE(Zef&, std::string_view, int, int) {}
void CLRNOT(Zef&, int, int) {}
void CLRANS(Zef&, int, int) {}
void PUTF(Zef&, model::REAL, int, int, std::string_view) {}
void PUTI(Zef&, model::INTEGER, int, int, std::string_view) {}
void PUTA(Zef&, std::string_view, int, int, std::string_view) {}
void GETF(Zef&, model::REAL&, std::string_view, int, int) {}
void GETI(Zef&, model::INTEGER&, std::string_view, int, int) {}
void GETA(Zef&, std::string&, std::string_view, int, int) {}

}  // namespace zef::board
