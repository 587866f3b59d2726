#!/usr/bin/env bash
# The program finds its data wherever it is started. Installed with `cmake --install` and started from a
# folder without data it reads the installed share folder (a broken installed mesh is the one named);
# from the build tree it reads the checkout's data/ and plays; a data folder in the working directory
# still comes first. The program without a display stops at the setup dialog, after reading the mesh.
#   data_folder.sh <cmake> <build folder> <torvik> <demo_headless>
set -u
cmake=$1
build=$2
torvik=$3
headless=$4
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/elsewhere" "$work/own/data"

expect() { # name, folder, exit code, what the output must hold, what it must not hold ("" for nothing), command...
    local name=$1 folder=$2 want=$3 pattern=$4 absent=$5
    shift 5
    local out code
    out=$(cd "$folder" && env -u DISPLAY -u WAYLAND_DISPLAY "$@" 2>&1)
    code=$?
    if [ "$code" -ne "$want" ] || ! printf '%s' "$out" | grep -Eq "$pattern" ||
        { [ -n "$absent" ] && printf '%s' "$out" | grep -Fq "$absent"; }; then
        echo "FAIL $name: exit code $code, output:"
        printf '%s\n' "$out"
        failed=1
    else
        echo "ok   $name"
    fi
}

if ! "$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
    echo "FAIL cmake --install:"
    cat "$work/install.log"
    exit 1
fi
for f in bin/torvik share/torvik/data/dravel.obj share/torvik/data/env_map.frag share/applications/torvik.desktop; do
    [ -f "$work/prefix/$f" ] || { echo "FAIL not installed: $f"; failed=1; }
done
grep -qx 'Exec=torvik' "$work/prefix/share/applications/torvik.desktop" || { echo "FAIL desktop entry"; failed=1; }

installed=$work/prefix/bin/torvik
dialog="Can't create dialog box!"
expect "installed, started elsewhere" "$work/elsewhere" 1 "$dialog" "dravel.obj" "$installed"
expect "installed, a data folder in the working directory first" "$work/own" 1 '"data/dravel.obj"' "" "$installed"
expect "build tree, started elsewhere" "$work/elsewhere" 1 "$dialog" "dravel.obj" "$torvik"
expect "build tree, started elsewhere, plays" "$work/elsewhere" 0 "frames [1-9][0-9]* order 0" "" \
    env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$headless" 1
printf 'not an obj file\n' >"$work/prefix/share/torvik/data/dravel.obj"
expect "installed, its own mesh broken" "$work/elsewhere" 1 "prefix/share/torvik/data/dravel.obj" "$dialog" "$installed"

exit $failed
