// Parts of the post-processors' dialogues that entries 4, 5 and 6 share:
// the list of node pairs, and the refusal of an output file that is one of
// the entry's input files.
#pragma once

#include <functional>
#include <string>

#include "post/post.h"

namespace zef::post {

// How one entry shows its node pair list: the prompt "Enter node pair -->"
// at (row, 5), the answer field of `field` reverse blanks at (row, 26), the
// two refusal messages on row 20 (blanked `blank` wide first), and whether
// each refusal shows the prompt again.
struct PairScreen {
    int row;
    int field;
    int blank;
    bool normal_before_prompt;  // attribute 0 before every prompt
    bool normal_at_end;         // attribute 0 right after an empty answer
    fortio::FormatText count_message;
    bool prompt_after_count;
    fortio::FormatText order_message;
    bool prompt_after_order;
};

// What the entry did with a pair.
enum class PairTaken {
    Stored,   // the next pair is asked for
    Refused,  // the entry showed why on row 20; the pair is asked again
    Last,     // the list is complete
};

// Reads node pairs (lowest, highest) until RETURN alone, 0,0 or the entry
// ends the list.  RETURN alone and the end of the console input end the
// list the same way, so what was given is used.  A pair that is not two
// numbers, or whose highest is below its lowest, is refused with the
// entry's message; a highest of 0 shows the prompt again without one.
void ask_node_pairs(Zef& z, const PairScreen& screen,
                    const std::function<PairTaken(INTEGER low, INTEGER high)>& take);

// True when the file the answer `typed` names (found as the units find it:
// by its exact name, else case-blind in its folder) is the file at `path`:
// the same device and inode when both exist, the same absolute path
// otherwise.
bool same_file(const std::string& typed, const std::string& path);

// The refusal of an answer that names the entry's own input or output
// file, at the current row's (row, 5) after blanking it `blank` wide:
// "ERROR --> name is also the <role>... Please re-enter".
void refuse_same_file(Zef& z, int row, int blank, const std::string& name, const char* role);

}  // namespace zef::post
