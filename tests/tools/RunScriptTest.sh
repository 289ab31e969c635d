#!/usr/bin/env bash
# scripts/run stops everything it started on every way out, and a second run
# while one is open starts nothing ("stops", the default); it says what it is
# about to do before each slow step ("stages"). The script runs in
# a copy of the tree whose build step, stand-in services and app are stubs that
# write down their ids; xvfb-run is the real one, with its files (and so its X
# server's command line) under the test's folder. After each run no process
# naming that folder may be left.
# Usage: RunScriptTest.sh <path of scripts/run> [stops|stages]
set -euo pipefail
set -m # each run in a process group of its own, as a terminal's job is

source_run=$1
mode=${2:-stops}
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
# With RUN_LOG set (the run's output), each slow step writes down the run's
# last line as the step began.
cat >"$tmp/bin/note-step" <<'EOF'
#!/bin/sh
[ -z "${RUN_LOG:-}" ] || printf '%s|%s\n' "$1" "$(tail -n 1 "$RUN_LOG")" >>"$RUN_LOG.steps"
EOF
printf '#!/bin/sh\nnote-step setup\n' >"$tmp/tree/scripts/setup"
printf '#!/bin/sh\nnote-step "cmake $1"\n' >"$tmp/bin/cmake"
for service in bookservice accountservice statsservice; do
    mkdir -p "$tmp/tree/build/release/tools/$service"
    cat >"$tmp/tree/build/release/tools/$service/$service" <<'EOF'
#!/bin/sh
note-step service
echo "listening on http://127.0.0.1:4$$"
exec tail -f /dev/null "$(readlink -f "$0")"
EOF
done
# Stubs stay by following their own file, so their command lines name the folder.
# The app: its tour ends at once unless the case holds it; held, it takes its
# home's lock as the app does (or ends as a second start, 4), says so through
# the fifo and stays until stopped.
cat >"$tmp/tree/build/release/app/reader" <<EOF
#!/bin/sh
note-step app
if [ -z "\${HOLD_APP:-}" ]; then exit 0; fi
mkdir -p "\$2/Library"
exec 9>>"\$2/Library/reader.lock"
flock -n 9 || exit 4
echo started >"$tmp/ready"
exec tail -f /dev/null "\$(readlink -f "\$0")"
EOF
chmod +x "$tmp/tree/scripts/"* "$tmp/bin/cmake" "$tmp/bin/note-step" "$tmp/tree/build/release/app/reader" \
    "$tmp/tree/build/release/tools/"*/*
export PATH="$tmp/bin:$PATH"

# Waits until the app of the run <pid> says it started. A run that ends
# first fails case <name>, saying why (its log <name>.log), ends whatever
# the case started, and answers 1; <what> names the run.
await_app() {
    local name=$1 pid=$2 what=$3
    cat "$tmp/ready" >/dev/null &
    local ready_pid=$! ended=
    wait -n -p ended "$ready_pid" "$pid" || true
    if [ "$ended" = "$pid" ]; then
        kill "$ready_pid" 2>/dev/null || true
        wait "$ready_pid" 2>/dev/null || true
        echo "FAIL $name: $what ended before its app started:"
        sed 's/^/  run: /' "$tmp/$name.log"
        failures=$((failures + 1))
        kill $(pgrep -f -- "$tmp") 2>/dev/null || true
        return 1
    fi
}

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
        await_app "$name" "$run_pid" "the run" || return 0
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

# A second run while the first one's app is open: "<name> <display or none>".
# It says so and ends having started nothing, the first run's logs as they were.
second_run_case() {
    local name=$1 display=$2
    rm -f "$tmp/ready"
    mkfifo "$tmp/ready"
    start_run() {
        if [ "$display" = none ]; then unset DISPLAY WAYLAND_DISPLAY; else export DISPLAY=$display; fi
        export HOLD_APP=1
        exec bash "$tmp/tree/scripts/run"
    }
    (start_run) >"$tmp/$name.log" 2>&1 &
    local first_pid=$!
    await_app "$name" "$first_pid" "the first run" || return 0
    local logs_before
    logs_before=$(cat "$tmp/tree/build/run-logs/"*.log)

    # An app the second run started would say so through the fifo.
    local ready_pid ended=
    cat "$tmp/ready" >/dev/null &
    ready_pid=$!
    (start_run) >"$tmp/$name-second.log" 2>&1 &
    local second_pid=$! status=0
    wait -n -p ended "$ready_pid" "$second_pid" || true
    local problem=
    if [ "$ended" = "$ready_pid" ]; then
        problem="the second run started an app"
    else
        kill "$ready_pid" 2>/dev/null || true
        wait "$ready_pid" 2>/dev/null || true
        wait "$second_pid" || status=$?
        if [ "$status" != 4 ] || ! grep -q "already open" "$tmp/$name-second.log"; then
            problem="the second run ended with $status without saying the app is open"
        elif [ "$(cat "$tmp/tree/build/run-logs/"*.log)" != "$logs_before" ]; then
            problem="the second run rewrote the first run's logs"
        fi
    fi
    # A second run that went on may have left the first unable to stop what
    # it started (its app's id written over): then everything goes.
    if [ -n "$problem" ]; then kill $(pgrep -f -- "$tmp") 2>/dev/null || true; fi
    kill -TERM "$first_pid" 2>/dev/null || true
    wait "$first_pid" || true
    local left
    left=$(pgrep -af -- "$tmp" || true)
    if [ -z "$problem" ] && [ -n "$left" ]; then problem="left running: $left"; fi
    if [ -n "$problem" ]; then
        echo "FAIL $name: $problem"
        sed 's/^/  first run: /' "$tmp/$name.log"
        sed 's/^/  second run: /' "$tmp/$name-second.log"
        failures=$((failures + 1))
        kill $(pgrep -f -- "$tmp") 2>/dev/null || true
    else
        echo "ok   $name"
    fi
}

# One run to its end, checking the line it showed as each slow step began:
# "<name> <display or none>". A first run spends minutes in set-up,
# configuration and the build, and must not sit there silent.
stages_case() {
    local name=$1 display=$2 log="$tmp/$1.log"
    (
        if [ "$display" = none ]; then unset DISPLAY WAYLAND_DISPLAY; else export DISPLAY=$display; fi
        unset HOLD_APP
        export RUN_LOG=$log
        exec bash "$tmp/tree/scripts/run"
    ) >"$log" 2>&1 || true
    # Each step, in order, and a word of the line the run showed before it.
    local app_said="window"
    [ "$display" != none ] || app_said="Xvfb"
    local expected=("setup|set-up" "cmake --preset|configure" "cmake --build|build"
        "service|stand-in" "service|stand-in" "service|stand-in" "app|$app_said")
    # A step of a new kind must follow a line of its own.
    local problem= i step said line shown previous=
    for i in "${!expected[@]}"; do
        step=${expected[$i]%%|*}
        said=${expected[$i]#*|}
        line=$(sed -n "$((i + 1))p" "$log.steps" 2>/dev/null || true)
        shown=${line#*|}
        if [ "${line%%|*}" != "$step" ]; then
            problem="step $((i + 1)) was '${line%%|*}', not '$step'"
            break
        fi
        if ! grep -qi -- "$said" <<<"$shown" || { [ "$step" != "${previous%%|*}" ] && [ "$shown" = "${previous#*|}" ]; }; then
            problem="'$step' began after the line '$shown', which is not its own and does not say '$said'"
            break
        fi
        previous=$line
    done
    if [ -n "$problem" ]; then
        echo "FAIL $name: $problem"
        sed 's/^/  run: /' "$log"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

if [ "$mode" = stages ]; then
    stages_case stagesOfATour none
    stages_case stagesOfAWindow :99
else
    run_case tourEnds none no none script
    run_case tourTerminated none yes TERM script
    run_case windowInterrupted :99 yes INT group
    run_case windowTerminated :99 yes TERM script
    second_run_case secondRunOverAnOpenWindow :99
    second_run_case secondRunOverAnOpenTour none
fi

exit $((failures > 0))
