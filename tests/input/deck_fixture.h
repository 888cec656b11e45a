// A model and a deck for one block reader: the deck's records go to a file
// opened on LUIN, the listing to a file on LUOUT, and the listing's lines
// can be read back after the reader has run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/deck.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

namespace zef::testing {

class DeckFixture : public ScriptedZef {
public:
    TempFolder dir{"deck"};

    DeckFixture() {
        m.LUIN = 6;
        m.LUOUT = 2;
        m.SIGMA = 1.0f;
        model::clear_for_input(m);
        EXPECT_EQ(z->units.open(m.LUOUT, (dir / "t.out").string(), fortio::Status::Replace), 0);
    }
    ~DeckFixture() { z->units.close_all(); }

    // The deck records the reader is to read.
    void deck(const std::vector<std::string>& records) {
        std::string text;
        for (const auto& r : records) text += r + '\n';
        dir.put("t.inp", text);
        EXPECT_EQ(z->units.open(m.LUIN, (dir / "t.inp").string(), fortio::Status::Old), 0);
    }

    // Nodes in internal order, as the node block leaves them: numbers
    // (boundary nodes positive) and deck temperatures.
    void nodes(int ndiff, int narith, const std::vector<int>& numbers,
               const std::vector<float>& temps = {}) {
        m.NDIFF = ndiff;
        m.NARITH = narith;
        m.NACT = ndiff + narith;
        m.NTOT = static_cast<int>(numbers.size());
        m.NBOUND = m.NTOT - m.NACT;
        for (int i = 1; i <= m.NTOT; ++i) {
            m.NODNUM(i) = numbers[static_cast<std::size_t>(i - 1)];
            m.T(i) = temps.empty() ? 0.0f : temps[static_cast<std::size_t>(i - 1)] - m.TABS;
            if (i <= ndiff) m.CAP(i) = 1.0f;
        }
    }

    // The listing so far, one string a line.
    std::vector<std::string> listing() {
        z->units.close(m.LUOUT);
        const std::vector<std::string> lines = dir.lines("t.out");
        // Further writes go on after what was listed.
        reopen_append(lines);
        return lines;
    }

    // The next record of the deck, to check where a reader left it.
    std::string next_record() {
        std::string r;
        if (!z->units.read(m.LUIN, "(A80)", r).ok()) return "<end>";
        return r.substr(0, r.find_last_not_of(' ') + 1);
    }

private:
    void reopen_append(const std::vector<std::string>& lines) {
        EXPECT_EQ(z->units.open(m.LUOUT, (dir / "t.out").string(), fortio::Status::Replace), 0);
        for (const auto& l : lines) z->units.write(m.LUOUT, "(A)", l);
    }
};

}  // namespace zef::testing
