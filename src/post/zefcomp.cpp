#include "post/post.h"

namespace zef::post {

void ZEFCOMP(Zef&) {}

}  // namespace zef::post
