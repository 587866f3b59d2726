#!/usr/bin/env bash
# Runs the headless demo and checks its exit code and what it printed.
#   run_headless.sh <binary> <frames before Esc> <expected exit code> <extended regex over stdout+stderr>
set -u
out=$("$1" "$2" 2>&1)
code=$?
printf '%s\n' "$out"
if [ "$code" -ne "$3" ]; then
    echo "exit code $code, expected $3"
    exit 1
fi
if ! printf '%s\n' "$out" | tr '\n' ' ' | grep -Eq "$4"; then
    echo "output does not match: $4"
    exit 1
fi
