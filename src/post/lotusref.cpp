#include "post/post.h"

namespace zef::post {

void LOTUSREF(Zef&) {}

}  // namespace zef::post
