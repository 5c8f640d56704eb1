#!/usr/bin/env bash
# The developer tool's pack and block commands, end to end.
set -u
tool="${1:?usage: devtool_gamedata.sh <varn-devtool>}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'not really a png' > "$work/apple.png"
"$tool" pack make "$work/out.pak" item/apple="$work/apple.png" > /dev/null || fail "pack make"
listed=$("$tool" pack list "$work/out.pak") || fail "pack list"
[ "$listed" = "1 entries: item/apple (16 bytes)" ] || fail "pack list printed: $listed"
"$tool" pack list "$work/apple.png" > /dev/null 2>&1 && fail "pack list took a file that is no container"
"$tool" pack make "$work/bad.pak" item/x="$work/missing.png" > /dev/null 2>&1 && fail "pack make took a missing file"
[ -e "$work/bad.pak" ] && fail "pack make left a file behind"

block=$("$tool" block minecraft:red_sandstone) || fail "block"
[ "$block" = "#7C7C80 Red Sandstone" ] || fail "block printed: $block"
block=$("$tool" block minecraft:diamond_ore) || fail "block"
[ "$block" = "#4DE8D8 钻石矿石" ] || fail "block printed: $block"

assets=$(XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" "$tool" assets) || fail "assets"
[ "$assets" = "ready=0 recipes=0 craftable=0 skins=0 error='缺少 data/recipes.json'" ] || fail "assets printed: $assets"
voxel=$("$tool" voxel --seed 114514 --dim 0 --at 0 0) || fail "voxel"
[ "$(echo "$voxel" | sed -n 1,3p)" = "$(printf '32×80×32, 890 blocks\norigin (-16, -64, -16)\nminecraft:deepslate_redstone_ore 126')" ] \
    || fail "voxel printed: $voxel"
voxel=$("$tool" voxel --seed 114514 --dim 1 --at 10 20) || fail "voxel in the end"
[ "$voxel" = "$(printf '32×80×32, 0 blocks\norigin (-6, -64, 4)')" ] || fail "voxel in the end printed: $voxel"
"$tool" voxel --seed 1 --dim 0 --at 40000000 0 > /dev/null 2>&1 && fail "voxel took a centre beyond the border"
"$tool" voxel --seed 1 --dim 0 --at 0 0 --view --script "jump:1,2" > /dev/null 2>&1
[ $? -eq 2 ] || fail "voxel --view took a script step it does not know"
surface=$(XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" "$tool" voxel --surface --type 4 --at 100 -50) \
    || fail "voxel --surface"
[ "$(echo "$surface" | sed -n '1p;3p')" = "$(printf 'procedural\norigin (80, 57, -70)')" ] \
    || fail "voxel --surface without game data printed: $surface"
echo "$surface" | grep -qx "minecraft:oak_trapdoor 1" || fail "voxel --surface built no igloo: $surface"
"$tool" voxel --surface --at 100 -50 > /dev/null 2>&1 && fail "voxel --surface ran without --type"
"$tool" voxel --surface --type 1 --dim x > /dev/null 2>&1 && fail "voxel --surface took a dimension that is no number"
stronghold=$("$tool" voxel --surface --type 1000) || fail "voxel --surface --type 1000"
[ "$(echo "$stronghold" | sed -n 1,3p)" = "$(printf 'procedural\n40×34×40, 12334 blocks\norigin (-20, 57, -20)')" ] \
    || fail "voxel --surface --type 1000 printed: $stronghold"
echo "$stronghold" | grep -qx "minecraft:end_portal 1" || fail "voxel --surface --type 1000 built no stronghold"
"$tool" voxel --surface --type 1 --view > /dev/null 2>&1; [ $? = 2 ] || fail "voxel --view ran without --png"
# The offscreen platform has no OpenGL: no picture, and no pretending there is one.
"$tool" voxel --surface --type 1 --view --png "$work/view.png" > /dev/null 2>&1 && fail "voxel --view drew without GL"
[ -e "$work/view.png" ] && fail "voxel --view wrote a picture without GL"
# Without game data every tile is generated: the 186 rows' tops and sides.
atlas=$(XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" "$tool" atlas --png "$work/atlas.png") || fail "atlas"
[ "$atlas" = "wrote $work/atlas.png (372 tiles)" ] || fail "atlas printed: $atlas"
[ -s "$work/atlas.png" ] || fail "atlas wrote no picture"
"$tool" atlas > /dev/null 2>&1 && fail "atlas ran without --png"
echo "devtool game-data commands: ok"
