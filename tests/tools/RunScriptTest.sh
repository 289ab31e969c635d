#!/usr/bin/env bash
# scripts/run stops everything it started on every way out. The script runs in
# a copy of the tree whose build step, stand-in services and app are stubs that
# write down their ids; xvfb-run is the real one, with its files (and so its X
# server's command line) under the test's folder. After each run no process
# naming that folder may be left.
# Usage: RunScriptTest.sh <path of scripts/run>
set -euo pipefail
set -m # each run in a process group of its own, as a terminal's job is

source_run=$1
tmp=$(mktemp -d)
export TMPDIR=$tmp
failures=0

cleanup() {
    local left
    left=$(pgrep -f -- "$tmp" || true)
    [ -z "$left" ] || kill $left 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

mkdir -p "$tmp/tree/scripts" "$tmp/bin" "$tmp/tree/build/release/app"
cp "$source_run" "$tmp/tree/scripts/run"
printf '#!/bin/sh\nexit 0\n' >"$tmp/tree/scripts/setup"
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/cmake"
for service in bookservice accountservice statsservice; do
    mkdir -p "$tmp/tree/build/release/tools/$service"
    cat >"$tmp/tree/build/release/tools/$service/$service" <<'EOF'
#!/bin/sh
echo "listening on http://127.0.0.1:4$$"
exec tail -f /dev/null "$(readlink -f "$0")"
EOF
done
# Stubs stay by following their own file, so their command lines name the folder.
# The app: its tour ends at once unless the case holds it; held, it says so
# through the fifo and stays until stopped.
cat >"$tmp/tree/build/release/app/reader" <<EOF
#!/bin/sh
if [ -z "\${HOLD_APP:-}" ]; then exit 0; fi
echo started >"$tmp/ready"
exec tail -f /dev/null "\$(readlink -f "\$0")"
EOF
chmod +x "$tmp/tree/scripts/"* "$tmp/bin/cmake" "$tmp/tree/build/release/app/reader" \
    "$tmp/tree/build/release/tools/"*/*
export PATH="$tmp/bin:$PATH"

# One case: "<name> <display or none> <hold the app: yes/no> <signal or none> <to: script/group>".
run_case() {
    local name=$1 display=$2 hold=$3 signal=$4 target=$5
    rm -f "$tmp/ready"
    mkfifo "$tmp/ready"
    (
        if [ "$display" = none ]; then unset DISPLAY WAYLAND_DISPLAY; else export DISPLAY=$display; fi
        if [ "$hold" = yes ]; then export HOLD_APP=1; else unset HOLD_APP; fi
        exec bash "$tmp/tree/scripts/run"
    ) >"$tmp/$name.log" 2>&1 &
    local run_pid=$!
    if [ "$signal" != none ]; then
        # The app is up, or the run ended without starting it: a run that
        # gave up says why rather than leaving the case waiting for good.
        cat "$tmp/ready" >/dev/null &
        local ready_pid=$! ended=
        wait -n -p ended "$ready_pid" "$run_pid" || true
        if [ "$ended" = "$run_pid" ]; then
            kill "$ready_pid" 2>/dev/null || true
            wait "$ready_pid" 2>/dev/null || true
            echo "FAIL $name: the run ended before its app started:"
            sed 's/^/  run: /' "$tmp/$name.log"
            failures=$((failures + 1))
            kill $(pgrep -f -- "$tmp") 2>/dev/null || true
            return 0
        fi
        if [ "$target" = group ]; then kill "-$signal" -- "-$run_pid"; else kill "-$signal" "$run_pid"; fi
    fi
    wait "$run_pid" || true
    local left
    left=$(pgrep -af -- "$tmp" || true)
    if [ -n "$left" ]; then
        echo "FAIL $name: left running:"
        echo "$left"
        sed 's/^/  run: /' "$tmp/$name.log"
        failures=$((failures + 1))
        kill $(pgrep -f -- "$tmp") 2>/dev/null || true
    elif [ -n "$(find "$tmp" -maxdepth 1 -name 'xvfb-run.*')" ]; then
        echo "FAIL $name: xvfb-run's files were left"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

run_case tourEnds none no none script
run_case tourTerminated none yes TERM script
run_case windowInterrupted :99 yes INT group
run_case windowTerminated :99 yes TERM script

exit $((failures > 0))
