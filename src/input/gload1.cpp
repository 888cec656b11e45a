// The fixed-conductor blocks of the deck (radiation and linear) and the
// comment records between their conductors.
//
// A block is read whole before any node number is looked up: the records
// are echoed as they come, three conductors to a line, and the conductor
// table holds node numbers until the conversion phase turns them into
// indices, so every "NOT FOUND IN NODE DATA" message of a block follows
// the block's echo.  After conversion every conductor k of an accepted
// block has first(k) < second(k) and first(k) <= NACT.
#include "input/deck.h"

namespace zef::input {

using model::Model;

// Copies one record of in_unit to out_unit unchanged, as 80 characters.  A
// record that cannot be read, the end of the deck among them, is a
// DeckReadError.
void COMENT(Zef& z, int in_unit, int out_unit) {
    std::string rec;
    const fortio::ReadStatus st = z.units.read(in_unit, "(20A4)", fortio::pieces(rec, 20, 4));
    if (z.deck_watch != nullptr && in_unit == z.m.LUIN) z.deck_watch->read("(20A4)", 20, st);
    if (!st.ok()) throw DeckReadError{};
    z.units.write(out_unit, "(20A4)", fortio::pieces(rec, 20, 4));
}

namespace {

// Up to three conductors waiting for their echo line.
struct EchoBuffer {
    struct Entry {
        INTEGER number, a, b;
        REAL value;
    };
    Entry entry[3]{};
    int size = 0;

    void add(Zef& z, const Entry& e) {
        entry[size++] = e;
        if (size == 3) flush(z);
    }
    // The format holds three groups; the line ends after the last entry.
    void flush(Zef& z) {
        if (size == 0) return;
        fortio::OutList l;
        for (int k = 0; k < size; ++k)
            l.add(entry[k].number).add(entry[k].a).add(entry[k].b).add(entry[k].value);
        // A conductor number beyond the I3 field (a large model's) widens
        // the line's numbers.
        bool wide = false;
        for (int k = 0; k < size; ++k) wide = wide || entry[k].number > 999;
        if (wide)
            list(z, "(3(1X,I6,1X,I5,1X,I5,E10.3))", l);
        else
            list(z, "(3(1X,I3,1X,I5,1X,I5,E10.3))", l);
        size = 0;
    }
};

// The reading phase: stores the block's conductors with their node numbers
// and deck values.  Throws DeckReadError for a record that cannot be read;
// stops the program when the block holds more conductors than capacity.
void read_conductors(Zef& z, model::Tab<INTEGER, model::MXCOND>& first,
                     model::Tab<INTEGER, model::MXCOND>& second,
                     model::Tab<REAL, model::MXCOND>& conductance, INTEGER& count,
                     INTEGER capacity) {
    int records = 0;
    EchoBuffer echo;
    while (true) {
        INTEGER a[4]{}, b[4]{};
        REAL v[4]{};
        read_deck(z, "(4(2I5,E10.3))", a[0], b[0], v[0], a[1], b[1], v[1], a[2], b[2], v[2], a[3],
                  b[3], v[3]);
        if (a[0] > kLastNumber) break;
        if (records == 0) list(z, "(1X,3(1X,'NO. NODE  NODE   VALUE   '),/,1X,77('-'))");
        ++records;
        if (a[0] == 0) {
            // A blank first node announces a comment; the rest of the record
            // is not read.
            echo.flush(z);
            COMENT(z, z.m.LUIN, z.m.LUOUT);
            continue;
        }
        for (int c = 0; c < 4; ++c) {
            if (a[c] == 0) continue;
            ++count;
            if (count > capacity) {
                if (capacity <= 999)
                    list(z, "(/,' *** ERROR ---> TOO MANY CONDUCTORS (',I3,' MAX)')", capacity);
                else
                    list(z, "(/,' *** ERROR ---> TOO MANY CONDUCTORS (',I6,' MAX)')", capacity);
                throw fortio::ProgramStop(fortio::kStopFatal, "");
            }
            first(count) = a[c];
            second(count) = b[c];
            conductance(count) = v[c];
            echo.add(z, {count, a[c], b[c], v[c]});
        }
    }
    echo.flush(z);
}

}  // namespace

// Reads one fixed-conductor block into (first, second, conductance), with
// count set to the number of conductors, and adds each conductance, times
// factor, to node_sum at both of its ends.  factor is SIGMA for radiation
// conductors and 1.0 for linear ones; capacity is the tables' 900 (the
// limit in force).
//
// Status in IERR: 2 when a record cannot be read (the block's conversion is
// not done); 1 for a node number not in the node data (that conductor adds
// to no node sum), for two boundary nodes joined (checking goes on) and for
// a node joined to itself (the conductors after it are not converted).  A
// block of more than capacity conductors stops the program.
void GLOAD1(Zef& z, model::Tab<INTEGER, model::MXCOND>& first,
            model::Tab<INTEGER, model::MXCOND>& second,
            model::Tab<REAL, model::MXCOND>& conductance, INTEGER& count, INTEGER capacity,
            REAL factor, model::Tab<REAL, model::MXNODE>& node_sum) {
    Model& m = z.m;
    count = 0;
    try {
        read_conductors(z, first, second, conductance, count, capacity);
    } catch (const DeckReadError&) {
        m.IERR = 2;
        return;
    }

    for (int i = 1; i <= count; ++i) {
        conductance(i) = conductance(i) * factor;
        representable(z, conductance(i), "CONDUCTOR", first(i));
        // Both ends are looked up before either sum grows, so a conductor
        // with an unknown end adds to no node and both unknown ends are
        // listed.
        INTEGER ia = 0, ib = 0;
        const bool found_a = model::FNODE(z, first(i), ia);
        const bool found_b = model::FNODE(z, second(i), ib);
        if (!found_a || !found_b) continue;
        first(i) = ia;
        node_sum(ia) += conductance(i);
        second(i) = ib;
        node_sum(ib) += conductance(i);
        if (ia == ib) {
            list(z, "(/,' *** ERROR ---> REL CONDUCTOR ',I5,' CONNECTS NODE ',I5,' TO ITSELF')", i,
                 m.NODNUM(ia));
            m.IERR = 1;
            return;
        }
        if (ib < ia) {
            first(i) = ib;
            second(i) = ia;
        }
        if (first(i) > m.NACT) {
            list(z,
                 "(/,' *** ERROR ---> BOUNDARY NODES ',I5,' AND ',I5,' CANNOT',"
                 "' BE CONNECTED TOGETHER')",
                 m.NODNUM(first(i)), m.NODNUM(second(i)));
            m.IERR = 1;
        }
    }
}

}  // namespace zef::input
