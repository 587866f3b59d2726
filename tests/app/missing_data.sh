#!/usr/bin/env bash
# Runs the headless demo in a folder whose data/ lacks one file (or holds a broken one) and
# expects exit code 1 with the file named on standard error.
#   missing_data.sh <demo_headless> <data folder>
set -u
demo=$1
data=$2
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect_failure() { # name, what the message must hold, [video driver]
    local name=$1 pattern=$2 driver=${3:-offscreen}
    local out code
    out=$(cd "$work/run" && SDL_VIDEODRIVER=$driver "$demo" 1 2>&1)
    code=$?
    if [ "$code" -ne 1 ] || ! printf '%s' "$out" | grep -Fq "$pattern"; then
        echo "FAIL $name: exit code $code, output:"
        printf '%s\n' "$out"
        failed=1
    else
        echo "ok   $name: $(printf '%s' "$out" | grep -F "$pattern" | head -n 1)"
    fi
}

fresh() {
    rm -rf "$work/run"
    mkdir -p "$work/run"
    cp -r "$data" "$work/run/data"
}

for f in sm.vert sm.frag env_map.vert env_map.frag rainbow.png vexa.png zudo.png 0.png 1.png; do
    fresh
    rm "$work/run/data/$f"
    expect_failure "missing $f" "data/$f"
done

# The shared mesh is read before any window: with a video driver that cannot open one, the
# message is still the mesh's.
fresh
rm "$work/run/data/dravel.obj"
expect_failure "missing dravel.obj" "data/dravel.obj" no-such-video-driver
fresh
printf 'not an obj file\n' >"$work/run/data/dravel.obj"
expect_failure "broken dravel.obj" "data/dravel.obj" no-such-video-driver

fresh
printf '#version 150\nthis is not glsl\n' >"$work/run/data/sm.frag"
expect_failure "sm.frag that does not compile" "fragment"
for f in rainbow.png vexa.png zudo.png 0.png 1.png; do
    fresh
    printf 'not a png' >"$work/run/data/$f"
    expect_failure "broken $f" "data/$f"
done
# A folder where an image should be: unreadable as a file.
fresh
rm "$work/run/data/0.png"
mkdir "$work/run/data/0.png"
expect_failure "folder in place of 0.png" "data/0.png"
# A PNG cut short after its header: the decoder fails part way.
fresh
head -c 100 "$data/zudo.png" >"$work/run/data/zudo.png"
expect_failure "truncated zudo.png" "data/zudo.png"

exit $failed
