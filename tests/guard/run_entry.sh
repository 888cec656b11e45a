# Shared by tests/guard/guard.sh and bench/compare_builds.sh: a deck run
# through a menu entry as a user in its folder answers it, in a fixed
# locale and date, the earlier results of that deck removed first.
export SOURCE_DATE_EPOCH=615546330 LC_ALL=C LANG=C
unset ZEF_CHARSET

# The initial temperatures file a deck asks for, when it asks for one.
init_answer() {
    local deck=$1 line rec
    line=$(grep -n '^....2222' "$deck" | head -1 | cut -d: -f1)
    [ -n "$line" ] || return 0
    rec=$(sed -n "$((line + 2))p" "$deck")
    local flag=${rec:35:5}
    flag=${flag// /}
    if [ -n "$flag" ] && [ "$flag" != 0 ]; then echo START.TMP; fi
}

# run_entry ZEF DECK ENTRY FOLDER PREFIX SECONDS: the screen, the error
# stream and the exit status go to FOLDER/PREFIXscreen, PREFIXstderr and
# PREFIXstatus.
run_entry() {
    local zef=$1 deck=$2 entry=$3 run=$4 prefix=$5 seconds=$6 root answers
    root=$(basename "$deck" .INP)
    rm -f "$run/$root.OUT" "$run/$root.FIN" "$run/$root.PLT"
    answers=$(printf '\n%s\n%s\n%s\n' "$entry" "$root" "$(init_answer "$deck")")
    (cd "$run" && printf '%s' "$answers" | timeout "$seconds" "$zef" >"$run/${prefix}screen" 2>"$run/${prefix}stderr")
    echo $? >"$run/${prefix}status"
}
