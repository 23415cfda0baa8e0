# Shell functions for checks that stop a program with SIGTERM; source this file.

# term_when_ready PID: waits up to 10 s until process PID handles SIGTERM (bit 14 of its
# caught-signals mask), then sends it. Fails when PID ends first or never gets there.
term_when_ready() {
    tries=0
    until catches_term "$1"; do
        kill -0 "$1" 2>/dev/null || return 1
        [ "$tries" -lt 100 ] || return 1
        tries=$((tries + 1))
        sleep 0.1
    done
    kill -TERM "$1"
}

catches_term() {
    mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && [ $((0x${mask#"${mask%????}"} & 0x4000)) -ne 0 ]
}

# ends_within SECONDS PID: true when process PID is gone, or a zombie, within SECONDS.
ends_within() {
    tries=0
    while running "$2"; do
        [ "$tries" -lt $(($1 * 10)) ] || return 1
        tries=$((tries + 1))
        sleep 0.1
    done
}

running() {
    state=$(sed -n 's/^State:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}
