// Shared by the deck reader and its block readers.
//
// A block reader reports a bad record in the listing, sets IERR to 1 and
// goes on, so one run lists every error of a deck.  Two conditions end the
// reading at once and are thrown to INPUTT, which owns the endings:
// FatalEnd (a condition after which nothing more can be read sensibly) and
// DeckReadError (a record that cannot be read, the deck's end included).
#pragma once

#include <cmath>
#include <string_view>
#include <utility>

#include "fortio/units.h"
#include "model/fnode.h"
#include "model/zef.h"

namespace zef::input {

using model::INTEGER;
using model::REAL;

struct FatalEnd {};
struct DeckReadError {};

// The record of a block that ends a list: its first field above 22220.
inline constexpr INTEGER kLastNumber = 22220;

// Reads one deck record (or more, as the format says) from LUIN; any
// failure, the end of the deck among them, is a DeckReadError.
template <class... A>
void read_deck(Zef& z, fortio::FormatText fmt, A&&... a) {
    fortio::InList l;
    (l.add(a), ...);
    const fortio::ReadStatus st = z.units.read_list(z.m.LUIN, fmt, l, false);
    if (z.deck_watch != nullptr) z.deck_watch->read(fmt.text(), l.items.size(), st);
    if (!st.ok()) throw DeckReadError{};
}

// Writes to the listing; an error or warning is also shown to the deck's
// observer.
template <class... A>
void list(Zef& z, fortio::FormatText fmt, const A&... a) {
    z.units.write(z.m.LUOUT, fmt, a...);
    if (z.deck_watch != nullptr && (fmt.text().find("ERROR") != std::string_view::npos ||
                                    fmt.text().find("WARNING") != std::string_view::npos))
        z.deck_watch->listed(fortio::write_string(fmt, a...));
}

// A value the reader computes from deck values (a product, a sum, an
// average, a temperature less ABSOLUTE TEMP) must be a finite single
// precision number: otherwise the record is named in the listing, IERR
// becomes 1 and the value is not to be stored.  True when v is finite.
inline bool representable(Zef& z, REAL v, std::string_view record, INTEGER node) {
    if (std::isfinite(v)) return true;
    list(z, "(/,' *** ERROR ---> ',A,' OF NODE',I6,' GIVES A VALUE BEYOND SINGLE PRECISION')",
         record, node);
    z.m.IERR = 1;
    return false;
}

// Block readers of the deck, in deck order.  Each starts at its block's
// first record and leaves the deck after the block's last record.
void read_heaters(Zef& z);
void GLOAD1(Zef& z, model::Tab<INTEGER, model::MXCOND>& first,
            model::Tab<INTEGER, model::MXCOND>& second,
            model::Tab<REAL, model::MXCOND>& conductance, INTEGER& count, INTEGER capacity,
            REAL factor, model::Tab<REAL, model::MXNODE>& node_sum);
void COMENT(Zef& z, int in_unit, int out_unit);
void read_flows(Zef& z);
void read_variables(Zef& z);
void read_arrays(Zef& z);
void read_times(Zef& z);
void SSHEAT(Zef& z);
void TRHEAT(Zef& z);

}  // namespace zef::input
