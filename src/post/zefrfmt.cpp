#include "post/post.h"

namespace zef::post {

void ZEFRFMT(Zef&) {}
void PAGE(Zef&, INTEGER&, INTEGER, INTEGER, INTEGER) {}

}  // namespace zef::post
