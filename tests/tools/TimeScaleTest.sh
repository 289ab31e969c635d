#!/usr/bin/env bash
# CTest (cmake/TestTimeScale.cmake) and the guards (tests/support/Guards.cpp)
# take the same values of TEST_TIME_SCALE, by the rule in tests/README.md
# ("Guards"): an accepted value stretches CTest's limits by itself and the test
# program runs; empty, as unset, the limits stretch by the machine's load,
# measured (a whole scale of at least 1), and the program runs; any other
# value leaves the limits at scale 1 and the program stops at its start with
# status 2, naming the value.
# Usage: TimeScaleTest.sh <build folder> <test program>
set -uo pipefail
build=$1
program=$2
# A test whose limit at scale 1 is known (tests/tools/CMakeLists.txt).
probe='TestLimits.everyLimitStretchesWithTheTimeScaleAndIsToldToItsTest'
probeLimit=120

limit() {
    TEST_TIME_SCALE=$1 ctest --test-dir "$build" -R "^${probe}\$" --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
print(next((p["value"] for p in tests[0].get("properties", []) if p["name"] == "TIMEOUT"), "none") if tests else "missing")'
}

bad=0
# value, then the scale it stands for ("refused" when the rule refuses it,
# "measured" when the machine's load decides it)
while IFS='|' read -r value scale; do
    case $scale in refused | measured) expected=$probeLimit ;; *) expected=$((probeLimit * scale)) ;; esac
    got=$(limit "$value")
    if [ "$scale" = measured ]; then
        whole=${got%.0}
        if ! [[ "$whole" =~ ^[0-9]+$ ]] || [ $((whole % probeLimit)) -ne 0 ] || [ "$whole" -lt $probeLimit ]; then
            echo "TEST_TIME_SCALE='$value': CTest's limit is $got s, a whole multiple of $probeLimit s expected"
            bad=$((bad + 1))
        fi
    elif [ "$got" != "$expected" ] && [ "$got" != "$expected.0" ]; then
        echo "TEST_TIME_SCALE='$value': CTest's limit is $got s, $expected s expected"
        bad=$((bad + 1))
    fi
    stderr=$(TEST_TIME_SCALE=$value "$program" --gtest_list_tests 2>&1 >/dev/null)
    status=$?
    if [ "$scale" = refused ]; then
        if [ $status -ne 2 ] || [[ "$stderr" != *"TEST_TIME_SCALE=$value:"* ]]; then
            echo "TEST_TIME_SCALE='$value': the program ended with $status, not 2 naming the value"
            bad=$((bad + 1))
        fi
    elif [ $status -ne 0 ]; then
        echo "TEST_TIME_SCALE='$value': the program ended with $status: $stderr"
        bad=$((bad + 1))
    fi
done <<'VALUES'
|measured
1|1
3|3
99999|99999
03|refused
0|refused
100000|refused
1.5|refused
-2|refused
 3|refused
3x|refused
VALUES
echo "$bad values read differently by CTest and the guards"
[ $bad -eq 0 ]
