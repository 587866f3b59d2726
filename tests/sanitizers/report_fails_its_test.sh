#!/usr/bin/env bash
# Runs a program that fails in order (message naming a data file, exit code 1) after a sanitizer report,
# and checks that the bad-data tables' verdict (exit code 1 and the file named) turns it down.
#   report_fails_its_test.sh <sanitizer_canary> <leak|overflow>
set -u
out=$("$1" "$2" 2>&1)
code=$?
printf '%s\nexit code %s\n' "$out" "$code"
if ! grep -Eq 'ERROR: (Leak|Address)Sanitizer|runtime error' <<<"$out"; then
    echo "FAIL: no sanitizer report"
    exit 1
fi
if [ "$code" -eq 1 ] && grep -Fq 'data/canary.png' <<<"$out"; then
    echo "FAIL: the report ends the program with exit code 1, which the tests of orderly failures accept"
    exit 1
fi
echo "ok: exit code $code fails a test that expects 1"
