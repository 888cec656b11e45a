#!/usr/bin/env bash
# Menu entry 3 in a real terminal of 25 rows by 80 columns: a 10 x 8 board
# on a 3 x 2 grid with the built-in materials, no metal, side 1 radiating
# to the case, no convection, and two components.  Each answer is typed
# once its question stands on the screen; the form fields are checked at
# their rows and columns before the component count, the component table
# before the last answer, then the deck written and the way back to the
# menu and out.  Every wait is bounded; exit 77 means tmux is missing.
#
# usage: board_tmux.sh path/to/zef1
set -u

zef=${1:?usage: board_tmux.sh path/to/zef1}
command -v tmux >/dev/null 2>&1 || { echo "tmux not found; skipped"; exit 77; }
[ -x "$zef" ] || { echo "not an executable: $zef"; exit 1; }
zef=$(cd "$(dirname "$zef")" && pwd)/$(basename "$zef")

# shellcheck source=tmux_lib.sh
. "$(dirname "$0")/tmux_lib.sh"

# answer TEXT: types TEXT (nothing for RETURN alone) and RETURN.
answer() {
    [ -z "$1" ] || tm send-keys -t zef -l "$1"
    tm send-keys -t zef Enter
}
# ask WHAT ROW COL TEXT ANSWER: waits for the question, then answers it.
ask() {
    wait_until "$1" at "$2" "$3" "$4"
    answer "$5"
}

start_session
wait_until "the title screen" at 23 5 "Press RETURN to continue:"
answer ""
wait_until "the menu" at 24 18 "Enter 1 - 8 :"
answer 3

ask "the introduction" 23 3 "Press ENTER to continue" ""
ask "the deck name" 22 5 "What will be the name of this file?" tmx
ask "the board name" 22 5 " What is the NAME of this board ?" "TMUX BOARD"
ask "the width" 21 5 " What is the HORIZONAL DIMENSION" 10
ask "the height" 21 5 " What is the VERTICAL DIMENSION" 8
ask "the thickness" 21 5 " What is the THICKNESS of the board" .16
ask "the board density" 21 5 " What is the DENSITY of the board ?" ""
ask "the board specific heat" 21 5 " What is the SPECIFIC HEAT of the board ?" ""
ask "the board conductivity" 21 5 " What is the THERMAL CONDUCTIVITY of the board ?" ""
ask "the metal" 21 5 " What is the TYPE of metal" none
# 1 is asked again; the 3 x 2 grid of the deck shows that 3 was taken.
ask "the columns" 22 5 " How many NODES in the horizonal (X) dimension ?" 1
answer 3
ask "the rows" 22 5 " How many NODES in the vertical (Y) dimension ?" 2
ask "radiation" 21 5 " Do you wish to model RADIATION  (Y/N)" Y
ask "the side 1 emissivity" 21 5 "What is the effective EMISSIVITY" .8
ask "the side 2 target" 22 5 "1.  the CASE, 2. a SECONDARY node" 3
ask "convection" 21 5 " Do you wish to model CONVECTION ? (Y/N)" N
ask "the case temperature" 21 5 " What is the TEMPERATURE of BNODE 1" 40
ask "the board power" 21 5 " What is the  POWER to be spread uniformly" 2
wait_until "the component count" at 21 5 " POINT heat SOURCES"

fields=(
    "3 3 TMUX BOARD"
    "2 34 IDENTIFICATION"
    "5 28 GEOMETRY (cm) & MATERIALS"
    "6 3 BRD: X= 10.0"
    "7 8 Y=  8.0"
    "8 8 Z=0.160"
    "6 17 RHO=   1.799"
    "7 18 CP=   1.464"
    "8 19 K=  0.0029"
    "6 34 METAL=none    "
    "7 76 3"
    "8 76 2"
    "10 37 RADIATION"
    "11 3 Side 1 to BNODE 1 with E(eff)=0.80"
    "13 36 CONVECTION"
    "14 39 None"
    "16 16 BOUNDARY TEMPERATURES (C)"
    "16 67 POWER (W)"
    "17 3 BNODE 1=  40.0"
    "17 65 POWER= 2.000"
    "19 1 ╠══"
)
for f in "${fields[@]}"; do
    read -r r c _ <<<"$f"
    text=${f#"$r $c "}
    expect "form ($r,$c) [$text]" at "$r" "$c" "$text"
done
expect "side 2 does not radiate" blank_from 11 42 78
expect "no BNODE 2 or 3" blank_from 17 19 64
answer 2

ask "component 1 board node" 24 5 "Component  1  is  connected to what BOARD NODE ?" 31
wait_until "the board node refused" at 24 5 "This is not a legit board number try again"
answer 12
ask "component 1 conduction" 24 5 "What is the CONDUCTION from this component" .01
ask "component 1 radiation" 24 26 " 1 is RADIATIVELY cooled ?" Y
ask "component 1 area" 24 5 "What is the radiation or convection AREA" .5
ask "component 1 power" 24 26 " 1  has a POWER of ?" 1
ask "component 2 board node" 24 5 "Component  2  is  connected to what BOARD NODE ?" 23
ask "component 2 conduction" 24 5 "What is the CONDUCTION from this component" .02
ask "component 2 radiation" 24 26 " 2 is RADIATIVELY cooled ?" N
wait_until "component 2 power" at 24 26 " 2  has a POWER of ?"

cells=(
    "3 3 Pt Node   Brd Node   Side   Conduction   Conv.   Rad.   Area   Power"
    "6 3   212" "6 14    12" "6 26 1" "6 32  0.0100" "6 46 N" "6 53 Y" "6 58  0.500"
    "6 66  1.000"
    "7 3   223" "7 14    23" "7 26 1" "7 32  0.0200" "7 46 N" "7 53 N" "7 59 N/A"
)
for f in "${cells[@]}"; do
    read -r r c _ <<<"$f"
    text=${f#"$r $c "}
    expect "table ($r,$c) [$text]" at "$r" "$c" "$text"
done
expect "row 8 clear" blank_from 8 2 78
answer .5

wait_until "the menu again" at 24 18 "Enter 1 - 8 :"
answer 8
wait_gone
[ "$status" = 0 ] || fail "exit status $status, not 0"

deck=$work/run/tmx.INP
[ -s "$deck" ] || { fail "no deck tmx.INP"; finish "board builder session"; }
# 10 x 8 x 0.16 x 1.799 x 1.464 / 6 = 5.6186; AN = 80 / 6 = 13.333, times 0.8.
lines=(
    "$(printf '%-79s' "TMUX BOARD")"
    " Side 1 radiates to case 1  with an E(eff) of  0.800"
    " Side 2 does not radiate   "
    "$(printf '%5d%7s%5d%7s%1d%7s%7s%5s%s%6s%s%3s%s%2s%s' 212 '' 12 '' 1 '' ' 0.0100' '' N '' Y '' 0.500 '' '  1.000')"
    "$(printf '%5d%7s%5d%7s%1d%7s%7s%5s%s%6s%s%3s%s%2s%s' 223 '' 23 '' 1 '' ' 0.0200' '' N '' N '' 0.000 '' '  0.500')"
    "   23    40.000    5.6186 Board, row  2, column  3"
    "  223    40.000   -1.0000 Component above node   23"
    "  212    1 0.400E+00"
    "   11    1 0.107E+02   12    1 0.103E+02   13    1 0.107E+02   21    1 0.107E+02"
    "  212   12 0.100E-01  223   23 0.200E-01"
    "   11    1.0000    0.3333 Uniformly spread power "
    "  223    1.0000    0.5000 Component Heat source "
)
for l in "${lines[@]}"; do
    grep -qxF -- "$l" "$deck" || fail "deck lacks the line [$l]"
done
[ "$(head -n 1 "$deck")" = "${lines[0]}" ] || fail "the deck does not begin with the board name"
[ "$(grep -cx 2222222222 "$deck")" = 12 ] || fail "the deck does not hold 12 terminators"

finish "board builder session"
