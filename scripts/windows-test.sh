#!/usr/bin/env bash
# Cross-builds the Windows deliverables with mingw-w64 (vornik_video.dll over FFmpeg built from
# Debian's own source), checks their PE headers, exports, imports and resources, collects them
# in the package folder, and runs under wine, headless, in a fresh prefix, each wine call under a
# time-out: the launchers' scenarios, romsnd.exe against the native romsnd, and the video
# library's interface tests against the DLL, whose output must equal the Linux library's.
# The Linux side comes from the native build in VORNIK_NATIVE_BUILD (default build/release),
# which is configured here when it does not exist yet.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"
build="$(realpath -m "${VORNIK_WINDOWS_BUILD:-build/windows}")"
native="$(realpath -m "${VORNIK_NATIVE_BUILD:-build/release}")"
package="$build/package"
prefix=x86_64-w64-mingw32
objdump="$prefix-objdump"
limit=60

fail() { echo "windows-test: FAIL: $*" >&2; exit 1; }

echo "-- cross-building the launchers"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DVORNIK_WERROR=ON -DVORNIK_TESTS=OFF \
    -DVORNIK_SOUND=OFF -DVORNIK_VIDEO=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"
game_exe="$build/launcher/Vornik.exe"
importer_exe="$build/launcher/kravo-import-gui.exe"

# The sound render tool, in a build of its own so that the launchers' checks stand apart.
echo "-- cross-building romsnd"
cmake -S . -B "$build-sound" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DVORNIK_WERROR=ON -DVORNIK_TESTS=OFF \
    -DVORNIK_VIDEO=OFF -DVORNIK_LAUNCHER=OFF >/dev/null
cmake --build "$build-sound" --parallel "$jobs" --target romsnd
romsnd_exe="$build-sound/tools/romsnd/romsnd.exe"

# vornik_video.dll, with the interface tests and the transcript tool, against FFmpeg and
# GoogleTest cross-built from Debian's sources. The test clips are the Linux build's, which also
# writes the transcript that the DLL's must equal.
echo "-- FFmpeg and GoogleTest for Windows"
libraries="$build-libraries"
bash scripts/windows-libraries.sh "$libraries"
ffmpeg_bin="$libraries/ffmpeg/install/bin"

echo "-- the Linux library's side in $native"
if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$native" --parallel "$jobs" --target video_fixtures video_decode_transcript romsnd
clips="$native/tests/video/fixtures"
native_transcript="$native/tests/video/video_decode_transcript"

echo "-- cross-building vornik_video.dll"
cmake -S . -B "$build-video" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DVORNIK_WERROR=ON -DVORNIK_SOUND=OFF -DVORNIK_LAUNCHER=OFF \
    "-DVORNIK_WINDOWS_PREFIXES=$libraries/ffmpeg/install;$libraries/googletest/install" \
    -DVORNIK_VIDEO_CLIP_DIR="$clips" >/dev/null
cmake --build "$build-video" --parallel "$jobs"
video_dll="$build-video/video/vornik_video.dll"
video_tests_exe="$build-video/tests/video/video_dll_tests.exe"
video_transcript_exe="$build-video/tests/video/video_decode_transcript.exe"

# The public header also compiles for Windows as C, where its record layout assertions hold for
# that ABI too.
for define in "" -DVORNIK_VIDEO_BUILD; do
    "$prefix-gcc" -std=c11 -Wall -Wextra -Werror $define -fsyntax-only -x c video/vornik_video.h
done

helpers="$build/test-helpers"
mkdir -p "$helpers"
"$prefix-g++" -std=c++17 -O2 -Wall -Wextra -Werror -static \
    -o "$helpers/stand_in_python.exe" tests/launcher/windows/stand_in_python.cpp
"$prefix-g++" -std=c++17 -O2 -Wall -Wextra -Werror -static -municode \
    -o "$helpers/handle_spawner.exe" tests/launcher/windows/handle_spawner.cpp

echo "-- PE checks"
subsystem() { "$objdump" -p "$1" | awk '$1 == "Subsystem" { print $3, $4 }'; }
[ "$(subsystem "$game_exe")" = "(Windows CUI)" ] || fail "Vornik.exe is not a console program"
[ "$(subsystem "$importer_exe")" = "(Windows GUI)" ] || fail "kravo-import-gui.exe is not a GUI program"

imports() { "$objdump" -p "$1" | awk '/DLL Name:/ { print $3 }'; }
# Runtimes linked statically: only DLLs that every Windows has, and those named beside it.
check_imports() {
    local file="$1" dll
    shift
    for dll in $(imports "$file"); do
        case "${dll^^}" in
            KERNEL32.DLL|USER32.DLL|MSVCRT.DLL|ADVAPI32.DLL|SHELL32.DLL|BCRYPT.DLL) ;;
            *) [[ " ${*^^} " == *" ${dll^^} "* ]] || fail "$file needs $dll" ;;
        esac
    done
}
check_imports "$game_exe"
check_imports "$importer_exe"
[ "$(subsystem "$romsnd_exe")" = "(Windows CUI)" ] || fail "romsnd.exe is not a console program"
check_imports "$romsnd_exe"

# The DLL exports exactly the seven functions, by name.
exports=$("$objdump" -p "$video_dll" |
    awk '/^\[Ordinal\/Name Pointer\] Table/ { table = 1; next } table && /^\t\[/ { print $NF }
        table && !/^\t\[/ { table = 0 }' | sort | tr '\n' ' ')
[ "$exports" = "vnv_abi_version vnv_cancel vnv_close vnv_next vnv_open vnv_probe vnv_struct_size " ] ||
    fail "vornik_video.dll exports: $exports"

# The FFmpeg DLLs that vornik_video.dll needs, directly or through one another.
ffmpeg_dlls=()
pending=("$video_dll")
while ((${#pending[@]})); do
    file="${pending[0]}"
    pending=("${pending[@]:1}")
    for dll in $(imports "$file"); do
        if [ -f "$ffmpeg_bin/$dll" ] && [[ " ${ffmpeg_dlls[*]} " != *" $dll "* ]]; then
            ffmpeg_dlls+=("$dll")
            pending+=("$ffmpeg_bin/$dll")
        fi
    done
done
((${#ffmpeg_dlls[@]})) || fail "vornik_video.dll imports no FFmpeg DLL"

echo "-- the package folder $package"
rm -rf "$package"
mkdir -p "$package"
cp "$game_exe" "$importer_exe" "$romsnd_exe" "$video_dll" "$package/"
for dll in "${ffmpeg_dlls[@]}"; do cp "$ffmpeg_bin/$dll" "$package/"; done
for file in "$package"/*; do
    check_imports "$file" "${ffmpeg_dlls[@]}"
done
echo "   $(cd "$package" && echo *)"

# awk's own hex reading, as mawk has no strtonum.
awk_hex='function hex(s,  i, v) { s = tolower(s); sub(/^0x/, "", s); v = 0
    for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v }'
# Resources as "type id rva size" lines from objdump's resource directory listing.
resources() {
    "$objdump" -p "$1" | awk "$awk_hex"'
        { gsub(",", "") }
        /^[0-9a-f]+   Entry: ID:/ { type = hex($4) }
        /^[0-9a-f]+     Entry: ID:/ { id = hex($4) }
        /Leaf: Addr:/ { print type, id, hex($4), hex($6) }'
}
# Hex of `count` bytes at `rva` in the resource section.
resource_bytes() {
    local exe="$1" rva="$2" count="$3" base
    base=$("$objdump" -p "$exe" | awk "$awk_hex"'$1 == "ImageBase" { printf "%.0f", hex($2) }')
    "$objdump" -s -j .rsrc "$exe" | awk -v want=$((base + rva)) -v count="$count" "$awk_hex"'
        /^ [0-9a-f]+ / {
            address = hex($1)
            digits = substr($0, length($1) + 3, 35); gsub(" ", "", digits)
            for (i = 0; i < length(digits) / 2; i++) {
                if (address + i >= want && address + i < want + count) out = out substr(digits, 2 * i + 1, 2)
            }
        }
        END { print out }'
}
icons=$(resources "$game_exe" | awk '$1 == 3')
groups=$(resources "$game_exe" | awk '$1 == 14')
[ "$(echo "$icons" | grep -c .)" = 6 ] || fail "Vornik.exe should hold six icon images"
[ "$(echo "$groups" | grep -c .)" = 1 ] || fail "Vornik.exe should hold one icon group"
sizes=""
while read -r _ _ rva _; do
    head=$(resource_bytes "$game_exe" "$rva" 24)
    [ "${head:0:16}" = 89504e470d0a1a0a ] || fail "an icon image is not a PNG"
    sizes="$sizes $((16#${head:32:8}))"
done <<<"$icons"
[ "$sizes" = " 16 32 48 64 128 256" ] || fail "icon image sizes are$sizes"
read -r _ _ rva size <<<"$groups"
group=$(resource_bytes "$game_exe" "$rva" "$size")
[ "${group:0:12}" = 000001000600 ] || fail "the icon group does not list six icons"
[ -z "$(resources "$importer_exe" | awk '$1 == 3 || $1 == 14')" ] ||
    fail "kravo-import-gui.exe should carry no icon"

echo "-- scenarios under wine"
wine="$(dpkg -L wine64 | grep -E '/wine64$' | head -n1)"
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wine" ] || fail "wine64 loader not found"
work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    timeout "$limit" "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
[ -n "${VORNIK_WINDOWS_KEEP:-}" ] || trap cleanup EXIT

timeout -k 5 180 "$wine" wineboot --init >/dev/null 2>&1 || fail "wineboot failed"
echo "   fresh prefix ready ($SECONDS s)"
# Message boxes return at once without a display; their texts show in the relay trace.
timeout -k 5 "$limit" "$wine" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
    /d user32.MessageBoxW /f >/dev/null 2>&1 || fail "could not set up the relay trace"

windows_path() { echo "Z:${1//\//\\}"; }

game="$work/Game Folder"
mkdir -p "$game/runtime"
cp "$game_exe" "$importer_exe" "$game/"
cp "$helpers/stand_in_python.exe" "$game/runtime/python.exe"
empty="$work/No Runtime"
mkdir -p "$empty"
cp "$game_exe" "$empty/"
# A drive whose root holds the launcher.
drive="$work/drive-r"
mkdir -p "$drive/runtime"
cp "$game_exe" "$drive/"
cp "$helpers/stand_in_python.exe" "$drive/runtime/python.exe"
ln -s "$drive" "$WINEPREFIX/dosdevices/r:"

record="$work/record.txt"
log="$work/wine.log"
win_game="$(windows_path "$game")"
game_box='L"Vornik closed with an error. See the newest session under saves\\logs."'
game_start_box='L"Vornik could not start. Keep the complete extracted package together."'
importer_box='L"The importer closed with an error. See saves\\content\\last-kravo-result.json."'

# run NAME EXPECTED_EXIT CHILD_EXIT PROGRAM [ARGS...]; the launcher runs from $work, not its folder.
run() {
    local name="$1" expected="$2" child="$3" status=0
    shift 3
    rm -f "$record"
    (cd "$work" && VORNIK_TEST_RECORD="$(windows_path "$record")" VORNIK_TEST_EXIT="$child" \
        PYTHONDONTWRITEBYTECODE=0 WINEDEBUG=-all,+relay timeout -k 5 "$limit" "$wine" "$@") \
        >"$work/stdout" 2>"$log" || status=$?
    [ "$status" = "$expected" ] || fail "$name: exit code $status, expected $expected"
    echo "   $name: exit code $status ($SECONDS s)"
}
expect_record() {
    grep -qxF -- "$2" "$record" 2>/dev/null || {
        cat "$record" >&2 || true
        fail "$1: the runtime did not record: $2"
    }
}
expect_box() {
    grep -aF 'Call user32.MessageBoxW(' "$log" | grep -aF -- "$2," | grep -qaF -- " $3,00000010)" ||
        fail "$1: no message box $2 $3"
}
expect_no_box() {
    ! grep -qaF 'Call user32.MessageBoxW(' "$log" || fail "$1: unexpected message box"
}

run "arguments, folder and environment" 0 0 "$game/Vornik.exe" "two words" plain
expect_record args "cmdline=\"$win_game\\runtime\\python.exe\" \"$win_game\\run.py\" \"two words\" plain"
expect_record args "cwd=$win_game"
expect_record args "PYTHONDONTWRITEBYTECODE=1"
expect_no_box args

run "non-zero exit" 3 3 "$game/Vornik.exe"
expect_record exit3 "cmdline=\"$win_game\\runtime\\python.exe\" \"$win_game\\run.py\" "
expect_box exit3 "$game_box" 'L"Vornik"'

run "importer" 7 7 "$game/kravo-import-gui.exe" --file x
expect_record importer \
    "cmdline=\"$win_game\\runtime\\python.exe\" \"$win_game\\tools\\kravo\\tool.py\" --file x"
expect_box importer "$importer_box" 'L"kravo importer"'

run "missing runtime" 1 0 "$empty/Vornik.exe"
[ ! -e "$record" ] || fail "missing runtime: something ran"
expect_box missing "$game_start_box" 'L"Vornik"'

run "launcher in a drive root" 0 0 'R:\Vornik.exe'
expect_record root 'cmdline="R:\runtime\python.exe" "R:\run.py" '
expect_record root 'cwd=R:\'

# The spawner hands the launcher an inheritable pipe; the runtime must not get it. The control
# run starts the runtime directly with inheritance and must see it.
run "inheritance control" 0 0 "$helpers/handle_spawner.exe" "$win_game\\runtime\\python.exe"
tr -d '\r' <"$work/stdout" | grep -qx 'inherited=yes' || fail "inheritance control: the check sees nothing"
run "no inherited handle" 0 0 "$helpers/handle_spawner.exe" "$win_game\\Vornik.exe"
tr -d '\r' <"$work/stdout" | grep -qx 'inherited=no' || fail "the runtime inherited a handle of the launcher"
expect_record handles "PYTHONDONTWRITEBYTECODE=1"

# Five frames of a stream at offset 0 of a small file: 5 x 240 samples of two bytes each; an
# offset past the end is refused with 3 and no output.
head -c 64 /dev/zero >"$work/tiny.bin"
run "romsnd renders" 0 0 "$romsnd_exe" "$(windows_path "$work/tiny.bin")" 0 5 0
[ "$(wc -c <"$work/stdout")" = 2400 ] || fail "romsnd wrote $(wc -c <"$work/stdout") bytes"
run "romsnd refuses a short file" 3 0 "$romsnd_exe" "$(windows_path "$work/tiny.bin")" 60 5 0
[ ! -s "$work/stdout" ] || fail "romsnd wrote output for a refused file"
# Audible samples hold 0x0A bytes, which a text-mode standard output would expand.
bash scripts/make-sample-stream.sh "$work/sample.bin" 40
run "romsnd renders a sample stream" 0 0 "$romsnd_exe" "$(windows_path "$work/sample.bin")" 0 40 0
[ "$(wc -c <"$work/stdout")" = 19200 ] ||
    fail "romsnd wrote $(wc -c <"$work/stdout") bytes for the sample stream"
"$native/tools/romsnd/romsnd" "$work/sample.bin" 0 40 0 >"$work/native.raw"
cmp -s "$work/stdout" "$work/native.raw" ||
    fail "romsnd.exe and the native romsnd render different samples"
echo "   romsnd.exe output matches the native build"

# The video library's interface tests against the DLL in the package folder, which wine finds
# through WINEPATH: every validation message from its cause, the pictures and audio of the clips
# against the ffmpeg tool's conversions, the end and cancel sequences and open-close cycles.
win_package="$(windows_path "$package")"
video_log="$work/video-tests.log"
WINEPATH="$win_package" timeout -k 5 900 "$wine" "$video_tests_exe" --gtest_brief=1 \
    >"$video_log" 2>&1 || {
    tail -n 60 "$video_log" >&2
    fail "the video library's tests failed under wine"
}
tr -d '\r' <"$video_log" | grep -a -E '^\[  (PASSED|SKIPPED|FAILED) ' | sed 's/^/   /'
echo "   video tests under wine ($SECONDS s)"

# Every clip, valid or not, through the Linux library and through the DLL: the transcripts
# (results, messages, info, times and picture MD5s) must be equal, the audio samples equal or
# one step apart at most.
mapfile -t clip_files < <(ls "$clips"/*.mp4 tests/video/fixtures/*.mp4)
"$native_transcript" write "$work/linux-transcript" "${clip_files[@]}" >/dev/null 2>&1 ||
    fail "the Linux library's transcript failed"
win_clips=()
for clip in "${clip_files[@]}"; do win_clips+=("$(windows_path "$(realpath "$clip")")"); done
WINEPATH="$win_package" timeout -k 5 900 "$wine" "$video_transcript_exe" write \
    "$(windows_path "$work/windows-transcript")" "${win_clips[@]}" >"$work/transcript.log" 2>&1 ||
    { tail -n 20 "$work/transcript.log" >&2; fail "the DLL's transcript failed under wine"; }
"$native_transcript" compare "$work/linux-transcript" "$work/windows-transcript" |
    sed 's/^/   /' || fail "vornik_video.dll decodes differently from the Linux library"
echo "   vornik_video.dll matches the Linux library ($SECONDS s)"

echo "-- Windows checks passed"
