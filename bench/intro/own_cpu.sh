#!/usr/bin/env bash
# The demo's and kit's own CPU work per frame of the hall, apart from the driver: the real demo's frames
# run on Mesa's no-op Gallium driver (GALLIUM_NOOP=1: the OpenGL state tracking runs, nothing is drawn)
# under perf, and the share of the main thread's samples that fall in the program's own code, times the
# main thread's CPU time per frame, is the figure. Also lists the program's busiest functions.
# perf starts disabled and the benchmark enables it over the measured hall frames alone (the intro effect
# on, the logo effect off), so setup and the opening part never count.
# Run from the folder that holds data/:   bash bench/intro/own_cpu.sh [build/bench/intro/bench_intro]
set -eu
bench=${1:-build/bench/intro/bench_intro}
command -v perf >/dev/null || { echo "own_cpu.sh: perf is not installed (Debian: linux-perf)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/control"

GALLIUM_NOOP=1 BENCH_PERF_CONTROL="$work/control" perf record -q -F 4999 -D -1 --control "fifo:$work/control" \
    -o "$work/perf.data" "$bench" cpu 6000 | tee "$work/out"
perf report -i "$work/perf.data" --comm bench_intro --no-children --sort dso,sym --stdio -F sample,dso,sym \
    2>/dev/null | grep -v '^#' | grep -v '^$' >"$work/samples"
# Main thread CPU per frame of each kind, as the benchmark printed it.
read -r cube plain < <(sed -E 's/.* ([0-9.]+) ms with the cube map, ([0-9.]+) ms without.*/\1 \2/' "$work/out")
awk -v cube="$cube" -v plain="$plain" '
    { total += $1; if ($2 == "bench_intro" || $2 == "libm.so.6") own += $1 }
    END {
        share = own / total
        printf "main thread samples %d, in the program and the maths library it calls %d (%.1f %%)\n",
               total, own, 100 * share
        printf "own CPU work per frame, averaged over both kinds: %.3f ms\n", share * (cube + plain) / 2
    }' "$work/samples"
echo "busiest functions of the program (samples):"
grep ' bench_intro ' "$work/samples" | sort -rn | head -n 12 | awk '{ $2 = ""; $3 = ""; print }'
