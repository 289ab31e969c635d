#!/usr/bin/env bash
# Every test of the build has a limit, and TEST_TIME_SCALE stretches each one
# as it stretches the guards inside the tests: a limit fixed for an idle
# machine would kill a test that a busy one only makes slower. Each test is
# told its limit (READER_TEST_LIMIT), so its guards end within it.
# Usage: TestLimitsTest.sh <build folder>
set -euo pipefail
build=$1

limits() {
    TEST_TIME_SCALE=$1 ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    properties = test.get("properties", [])
    limit = [p["value"] for p in properties if p["name"] == "TIMEOUT"]
    told = [v.split("=", 1)[1] for p in properties if p["name"] == "ENVIRONMENT"
            for v in p["value"] if v.startswith("READER_TEST_LIMIT=")]
    print(test["name"], limit[0] if limit else "none", told[-1] if told else "none", sep="\t")'
}

paste <(limits 1) <(limits 3) | python3 -c '
import sys
bad = 0
count = 0
for line in sys.stdin:
    name, one, toldOne, name3, three, toldThree = line.rstrip("\n").split("\t")
    count += 1
    if name != name3 or one == "none" or three == "none" or float(three) != 3 * float(one):
        print(f"{name}: limit {one} s at scale 1, {three} s at scale 3")
        bad += 1
    elif toldOne == "none" or float(toldOne) != float(one) or toldThree == "none" or float(toldThree) != float(three):
        print(f"{name}: limit {one} s told as {toldOne} s at scale 1, {three} s told as {toldThree} s at scale 3")
        bad += 1
print(f"{count} tests, {bad} without a limit stretched by TEST_TIME_SCALE and told to the test")
sys.exit(1 if bad or count == 0 else 0)'
