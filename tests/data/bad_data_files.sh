#!/usr/bin/env bash
# Every data file the program reads, broken in every way a file can be: each case must end with exit code
# 1, a message that names the file and says what is wrong, no OpenGL error on the way, and no hang.
#   bad_data_files.sh <demo_headless> <data folder> [file]   the cases of one file, or all
#   bad_data_files.sh --files                                  the files of the table and the built-in sources
#
# The table below lists the data files; the whole program (headless, fixed settings) reads each at
# start-up or in setup. To cover a new data file, add a row. Its name's ending picks the cases: .png
# images, .obj meshes, .vert/.frag shaders. Below it, the cases that break more than one file and the
# shader sources built into the program.
set -u
# Each failure's error box would wait for a person: without a display standard error is the whole report.
unset DISPLAY WAYLAND_DISPLAY

files=(
    "dravel.obj"
    "rainbow.png"
    "sm.vert"
    "sm.frag"
    "env_map.vert"
    "env_map.frag"
    "vexa.png"
    "zudo.png"
    "0.png"
    "1.png"
    "hex.png"
    "ps.png"
    "tech_pedestal_COL.png"
    "tpl.obj"
)

# Cases of a file of the table that break another file too: "file|case|pattern". missing_with_<other>: both
# are missing, and the message names the file, which setup reads first, and not the other.
pairs=("ps.png|missing_with_tpl.obj|No such file or directory"
    "sm.vert|missing_with_sm.frag|No such file or directory")

# Shader sources built into the program: "name|program". Mesa swaps in a source of ours for any whose hash
# names a file in MESA_SHADER_READ_PATH, and a run with MESA_SHADER_DUMP_PATH tells which file that is (the
# dumped fragment source that holds the given word). The message must name the program.
built_in=("fog_program|fog program|FogMax")

if [ "${1:-}" = --files ]; then
    printf '%s\n' "${files[@]}" "${built_in[@]%%|*}"
    exit 0
fi
demo=$1
data=$2
only=${3:-}

# Cases for every file, then those of its kind. Each case is "name|pattern": the pattern (extended regex)
# must appear in the message along with "data/<file>".
common=("missing|No such file or directory" "directory|it is a directory" "fifo|it is not a regular file")
image=("empty|it is not a PNG file" "truncated|the file is truncated" "random|it is not a PNG file"
    "pgm16|it is not a PNG file" "radiance|it is not a PNG file"
    "huge_header|100000 x 100000 pixels is larger than the largest texture"
    "budget_header|16384 x 16384 pixels is more than the 16777216 an image may have"
    "short_data|the header promises 4096 x 4096 pixels, far more than the file's 33 bytes can hold")
mesh=("empty|it has no faces" "truncated|line [0-9]+: a face needs at least 3 corners"
    "random|it has no faces|line [0-9]+: " "bad_index|line [0-9]+: a face refers to vertex 99999999 of"
    "nan|line [0-9]+: coordinate \"nan\" is not a finite number"
    "float_overflow|line [0-9]+: coordinate \"1e39\" is not a finite number"
    "most_negative_index|line [0-9]+: a face refers to vertex -9223372036854775808, but only"
    "nul|line 1: it holds a NUL byte"
    "many_corners|line [0-9]+: a face has 200000 corners, more than the 64 a face may have"
    "many_triangles|line [0-9]+: the faces up to here make more than 500000 triangles")
shader=("empty|shader \"data/FILE\" has no source" "truncated|shader \"data/FILE\" failed to compile"
    "random|shader \"data/FILE\" failed to compile"
    "no_main|failed to link \(.*shader \"data/FILE\"")

# A hang is a failure too; the limit only catches one, far above what any case takes on a busy 2-core
# machine in the sanitizer build.
limit=600
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 4 KiB of fixed pseudo-random bytes.
RANDOM=1
bytes=""
for _ in $(seq 4096); do
    printf -v byte '\\x%02x' $((RANDOM % 256))
    bytes+=$byte
done
printf "$bytes" >"$work/random.bin"

# Writes the broken version of data/$file for case $name into $target.
break_file() {
    local file=$1 name=$2 target=$3 source="$data/$1"
    rm -f "$target"
    case $name in
    missing) ;;
    missing_with_*) rm -f "$(dirname "$target")/${name#missing_with_}" ;;
    directory) mkdir "$target" ;;
    fifo) mkfifo "$target" ;;
    empty) : >"$target" ;;
    random) cp "$work/random.bin" "$target" ;;
    truncated)
        if [[ $file == *.obj ]]; then
            # Cut in the middle of a face line: past half of the lines, the next face keeps one corner.
            awk -v half=$(($(wc -l <"$source") / 2)) \
                'NR > half && $1 == "f" { print $1, $2; exit } { print }' "$source" >"$target"
        else
            head -c $(($(stat -c %s "$source") / 2)) "$source" >"$target"
        fi
        ;;
    pgm16) printf 'P5\n4 4\n65535\n%032d' 0 >"$target" ;;
    radiance) printf '#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n\x02\x02\x00\x02' >"$target" ;;
    huge_header)
        # PNG signature and a header chunk for 100000 x 100000 RGBA, with its CRC.
        printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x06\x00\x00\x00\xa8\x52\x0b\xc8' \
            >"$target"
        ;;
    bad_index) { cat "$source"; printf 'f 1 2 99999999\n'; } >"$target" ;;
    nan) sed '0,/^v /s/^v [^ ]*/v nan/' "$source" >"$target" ;;
    budget_header)
        # A header for 16384 x 16384 RGBA (1 GiB decoded), with its CRC: a side any driver takes.
        printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x40\x00\x00\x00\x40\x00\x08\x06\x00\x00\x00\xa9\xc8\x10\x84' \
            >"$target"
        ;;
    short_data)
        # A header for 4096 x 4096 RGBA, within every limit, and nothing after it.
        printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x10\x00\x00\x00\x10\x00\x08\x06\x00\x00\x00\xf2\xa3\x24\x17' \
            >"$target"
        ;;
    float_overflow) sed '0,/^v /s/^v [^ ]*/v 1e39/' "$source" >"$target" ;;
    most_negative_index) { cat "$source"; printf 'f 1 2 -9223372036854775808\n'; } >"$target" ;;
    nul) { printf 'v 1 \0 2 3\n'; cat "$source"; } >"$target" ;;
    many_corners)
        # One face of 200000 corners: triangulating it would take minutes.
        { cat "$source"; printf 'f'; yes ' 1' | head -n 200000 | tr -d '\n'; echo; } >"$target"
        ;;
    many_triangles) { cat "$source"; yes 'f 1 2 3' | head -n 500001; } >"$target" ;;
    no_main) sed 's/\bmain\b/mian/g' "$source" >"$target" ;;
    esac
}

# Writes into $dir/replace a source that does not compile in place of the program's built-in fragment
# source that holds $word, for MESA_SHADER_READ_PATH; false when this driver dumps no sources.
break_source() {
    local word=$1 dir=$2 dumped
    mkdir -p "$dir/dump" "$dir/replace"
    (cd "$dir" && MESA_SHADER_DUMP_PATH="$dir/dump" timeout $limit "$demo" 1) >/dev/null 2>&1
    dumped=$(grep -l "$word" "$dir/dump"/FS_*.glsl 2>/dev/null | head -n 1)
    [ -n "$dumped" ] || return 1
    printf '#version 150\nthis is not glsl\n' >"$dir/replace/$(basename "$dumped")"
}

# Runs one case in its own folder: a data/ of links to the real files with one broken (or a built-in
# source). Writes the verdict line to $dir/verdict.
run_case() {
    local file=$1 name=$2 pattern=$3 dir=$4 named="data/$1" source=""
    mkdir -p "$dir/data"
    ln -s "$data"/* "$dir/data/"
    for b in "${built_in[@]}"; do
        [ "${b%%|*}" = "$file" ] && source=$b
    done
    local start=$SECONDS code
    if [ -n "$source" ]; then
        named="GLSL program \"$(cut -d'|' -f2 <<<"$source")\""
        if ! break_source "$(cut -d'|' -f3 <<<"$source")" "$dir"; then
            echo "skip $file $name: this driver dumps no shader sources" >"$dir/verdict"
            return
        fi
    else
        break_file "$file" "$name" "$dir/data/$file"
    fi
    if [ -n "$source" ]; then
        (cd "$dir" && MESA_SHADER_READ_PATH="$dir/replace" timeout $limit "$demo" 1) >"$dir/out" 2>&1
    elif [ "$file" = dravel.obj ]; then
        # The shared mesh is read before any window: with a video driver that cannot open one, the
        # message must still be the mesh's.
        (cd "$dir" && SDL_VIDEODRIVER=no-such-video-driver timeout $limit "$demo" 1) >"$dir/out" 2>&1
    else
        (cd "$dir" && timeout $limit "$demo" 1) >"$dir/out" 2>&1
    fi
    code=$?
    local took=$((SECONDS - start)) problem=""
    if [ $code -eq 124 ]; then
        problem="no end within $limit s"
    elif [ $code -ne 1 ]; then
        problem="exit code $code"
    elif ! grep -Fq "$named" "$dir/out"; then
        problem="message does not name $named"
    elif [[ $name == missing_with_* ]] && grep -Fq "data/${name#missing_with_}" "$dir/out"; then
        problem="message names data/${name#missing_with_}, which setup reads later"
    elif ! grep -Eq "$pattern" "$dir/out"; then
        problem="message does not say: $pattern"
    elif grep -Fq "kit::gl: OpenGL error" "$dir/out"; then
        problem="OpenGL error"
    fi
    if [ -n "$problem" ]; then
        {
            echo "FAIL $file $name (${took} s): $problem; output:"
            sed 's/^/    /' "$dir/out"
        } >"$dir/verdict"
    else
        echo "ok   $file $name (${took} s): $(grep -F "$named" "$dir/out" | head -n 1)" >"$dir/verdict"
    fi
}

# The cases of all files run four at a time, those of one file (a ctest test of its own) one after the
# other; the verdicts are printed in table order.
parallel=4
[ -n "$only" ] && parallel=1
dirs=()
for file in "${files[@]}" "${built_in[@]%%|*}"; do
    [ -n "$only" ] && [ "$file" != "$only" ] && continue
    case $file in
    *.png) cases=("${common[@]}" "${image[@]}") ;;
    *.obj) cases=("${common[@]}" "${mesh[@]}") ;;
    *.vert | *.frag) cases=("${common[@]}" "${shader[@]}") ;;
    *_program) cases=("not_glsl|fragment shader failed to compile") ;;
    *)
        echo "no cases for data file $file"
        exit 1
        ;;
    esac
    for p in "${pairs[@]}"; do
        [ "${p%%|*}" = "$file" ] && cases+=("${p#*|}")
    done
    for c in "${cases[@]}"; do
        name=${c%%|*}
        pattern=${c#*|}
        dir="$work/${file}-$name"
        dirs+=("$dir")
        run_case "$file" "$name" "${pattern//FILE/$file}" "$dir" &
        while [ "$(jobs -rp | wc -l)" -ge $parallel ]; do wait -n; done
    done
done
wait
if [ ${#dirs[@]} -eq 0 ]; then
    echo "no data file $only in the table"
    exit 1
fi

failed=0
for dir in "${dirs[@]}"; do
    cat "$dir/verdict"
    grep -q '^FAIL' "$dir/verdict" && failed=1
done
exit $failed
