// The scripted terminal: the dialogues of the menu entries answered from
// the command line's options, the screen kept away from the user.
//
// Each answer waits for its question: it is given only when the prompt it
// belongs to has been drawn since the last answer, or, for the answers of a
// list (node pairs, asked at one place with the prompt drawn once), when
// the last answer was of the same list.  A question nobody answered reads as the
// end of console input: a "Press RETURN" reads a blank line and any other
// question stops the program cleanly, so an unexpected prompt can never
// shift the later answers or hang the run.  The screen's error messages
// ("ERROR --> ...") are kept, in plain text, for the command line to report.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fortio/units.h"

namespace zef::engine {

// The text of screen bytes: escape sequences (ESC [ ... letter) are
// dropped and every one ends a piece of text, as a cursor move ends a line
// on the screen.  in_escape carries a sequence cut between two calls.
void screen_text(std::string_view bytes, bool& in_escape, std::string& text);

class ScriptedTerminal : public fortio::Terminal {
public:
    // Queues an answer to the question whose prompt contains prompt.
    // A list answer may follow another of its prompt without a new prompt.
    void answer(std::string prompt, std::string text, bool list = false);
    // The same answer to the next times askings of prompt, kept once.
    void answer_times(std::string prompt, std::string text, long long times);

    void put(std::string_view bytes) override;
    std::optional<std::string> get_line() override;

    // Screen messages that began with "ERROR -->" or "***ERROR", in order,
    // without escape sequences.
    const std::vector<std::string>& messages() const { return messages_; }
    // The last prompt line left unanswered, if a question ran out of answers.
    const std::string& unanswered() const { return unanswered_; }
    // Answers never asked for.
    std::size_t left() const { return answers_.size(); }

private:
    struct Answer {
        std::string prompt;
        std::string text;
        bool list = false;
        long long times = 1;
    };
    void take_messages();

    std::deque<Answer> answers_;
    std::string screen_;     // plain text since the last answer
    std::string last_list_;  // the prompt of the last answer, when of a list
    std::string unanswered_;
    std::vector<std::string> messages_;
    bool in_escape_ = false;
};

}  // namespace zef::engine
