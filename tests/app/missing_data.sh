#!/usr/bin/env bash
# Runs the headless demo in a folder whose data/ lacks one file (or holds a broken one) and
# expects exit code 1 with the file named on standard error.
#   missing_data.sh <demo_headless> <data folder>
set -u
# Each failure's error box would wait for a person: without a display standard error is the whole report.
unset DISPLAY WAYLAND_DISPLAY
demo=$1
data=$2
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect_failure() { # name, what the message must hold, [video driver], [what it must not hold]
    local name=$1 pattern=$2 driver=${3:-offscreen} absent=${4:-}
    local out code
    out=$(cd "$work/run" && SDL_VIDEODRIVER=$driver "$demo" 1 2>&1)
    code=$?
    if [ "$code" -ne 1 ] || ! printf '%s' "$out" | grep -Fq "$pattern" ||
        { [ -n "$absent" ] && printf '%s' "$out" | grep -Fq "$absent"; }; then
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

# The hall's files: each one missing, two of them broken, and with two missing the one that its
# initialisation reads first is the one named.
for f in hex.png ps.png tpl.obj tech_pedestal_COL.png; do
    fresh
    rm "$work/run/data/$f"
    expect_failure "missing $f" "data/$f"
done
fresh
printf 'not a png' >"$work/run/data/hex.png"
expect_failure "broken hex.png" "data/hex.png"
fresh
printf 'not an obj file\n' >"$work/run/data/tpl.obj"
expect_failure "broken tpl.obj" "data/tpl.obj"
fresh
rm "$work/run/data/tpl.obj" "$work/run/data/ps.png"
expect_failure "missing ps.png and tpl.obj: ps.png first" "data/ps.png" offscreen "data/tpl.obj"

# The hall's fog program is built from sources inside the program. Mesa swaps in a source of ours
# for any whose hash names a file in MESA_SHADER_READ_PATH; one run with MESA_SHADER_DUMP_PATH tells
# which file that is.
fresh
mkdir -p "$work/dump" "$work/replace"
(cd "$work/run" && MESA_SHADER_DUMP_PATH="$work/dump" SDL_VIDEODRIVER=offscreen "$demo" 1 >/dev/null 2>&1)
fog=$(grep -l FogMax "$work/dump"/FS_*.glsl 2>/dev/null | head -n 1)
if [ -z "$fog" ]; then
    echo "skip fog source that does not compile: this driver dumps no shader sources"
else
    printf '#version 150\nthis is not glsl\n' >"$work/replace/$(basename "$fog")"
    export MESA_SHADER_READ_PATH="$work/replace"
    expect_failure "fog fragment source that does not compile" \
        'GLSL program "fog program": fragment shader failed to compile'
    unset MESA_SHADER_READ_PATH
fi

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
# Both files of a program missing: the vertex source is read first, so it is the one named.
fresh
rm "$work/run/data/sm.vert" "$work/run/data/sm.frag"
expect_failure "missing sm.vert and sm.frag: sm.vert first" "data/sm.vert" offscreen "data/sm.frag"

exit $failed
