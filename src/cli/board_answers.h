// The board questionnaire answered from a file, one answer a line as typed
// at the form.  The introduction screen's ENTER is given by the program.
// An answer the form refuses (it asks the same question again, drawing
// nothing but the blank answer field) is kept with its line number and the
// question, so it can be reported; the next line answers the question again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fortio/units.h"

namespace zef::cli {

class BoardAnswers : public fortio::Terminal {
public:
    explicit BoardAnswers(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    void put(std::string_view bytes) override;
    std::optional<std::string> get_line() override;

    struct Refusal {
        int line = 0;
        std::string answer;
        std::string question;
    };
    const std::vector<Refusal>& refusals() const { return refusals_; }
    std::size_t used() const { return next_; }
    std::size_t total() const { return lines_.size(); }
    // The question left without an answer when the file ended.
    const std::string& unanswered() const { return question_; }

private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
    std::string screen_;
    std::string question_;  // the text of the question being asked
    bool in_escape_ = false;
    std::vector<Refusal> refusals_;
};

}  // namespace zef::cli
