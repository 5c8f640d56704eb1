#!/usr/bin/env bash
# The developer tool's "section" command, end to end.
set -u
tool="${1:?usage: devtool_section.sh <varn-devtool>}"
# The world-generation test data: VARN_WORLDGEN_TESTDATA, else shared/worldgen-data above this folder.
testdata="${VARN_WORLDGEN_TESTDATA:-}"
if [ -z "$testdata" ]; then
    dir=$(cd "$(dirname "$0")" && pwd)
    while [ "$dir" != / ]; do
        dir=$(dirname "$dir")
        if [ -d "$dir/shared/worldgen-data" ]; then
            testdata="$dir/shared/worldgen-data"
            break
        fi
    done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"

# 1.16.5's rules are built in: trimmed above its ground, down to y -64.
out=$("$tool" section --seed 123456789 --mc 20 --dim 0 --x0 -320 --z 0 --png "$work/s.png") || fail "section"
echo "$out" | grep -Eqx 'yTop [0-9]+ rows [0-9]+ veins [1-9][0-9]*' || fail "section printed: $out"
top=$(echo "$out" | cut -d' ' -f2)
rows=$(echo "$out" | cut -d' ' -f4)
[ "$rows" -eq $((top + 65)) ] || fail "section's rows do not reach -64: $out"
[ -s "$work/s.png" ] || fail "section wrote no picture"
out=$("$tool" section --seed 123456789 --mc 20 --dim -1 --x0 0 --z 5 --png "$work/n.png") || fail "nether section"
echo "$out" | grep -Eqx 'yTop 52 rows 117 veins [0-9]+' || fail "nether section printed: $out"

"$tool" section --seed 1 --mc 20 --dim 0 --x0 0 --z 0 > /dev/null 2>&1
[ $? -eq 2 ] || fail "section ran without --png"
"$tool" section --seed 1 --mc 20 --dim 0 --x0 9999999999 --z 0 --png "$work/x.png" > /dev/null 2>&1
[ $? -eq 2 ] || fail "section took an X beyond an int"
"$tool" section --seed 1 --mc 20 --dim 0 --x0 1073741500 --z 0 --png "$work/far.png" > /dev/null 2>&1
[ $? -eq 1 ] || fail "section cut beyond the blocks it can show"
[ -e "$work/far.png" ] && fail "section wrote a picture it did not cut"
err=$("$tool" section --seed 1 --mc 28 --dim 0 --x0 0 --z 0 --png "$work/m.png" 2>&1 > /dev/null)
[ $? -eq 1 ] || fail "section ran without the release's data"
echo "$err" | grep -q "no world data for version 28" || fail "section without data said: $err"

if [ -f "$testdata/1.21.4.tar.gz" ]; then
    mkdir -p "$work/1.21.4" && tar -xzf "$testdata/1.21.4.tar.gz" -C "$work/1.21.4" || fail "unpacking 1.21.4"
    out=$("$tool" section --seed 123456789 --mc 28 --dim 0 --x0 -320 --z 0 --png "$work/d.png" --data "$work/1.21.4") \
        || fail "section over --data"
    echo "$out" | grep -Eqx 'yTop [0-9]+ rows [0-9]+ veins [1-9][0-9]*' || fail "section over --data printed: $out"
else
    echo "worldgen test data not found in '$testdata': the --data case is left out"
fi
echo "ok"
