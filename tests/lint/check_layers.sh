#!/usr/bin/env bash
# Fails when a source file includes a subsystem that stands to its right in
# the dependency order, or when an engine file (a LOGIC source of its
# subsystem, or its header) includes widgets or the widget kit.
set -u
src="${1:?usage: check_layers.sh <src dir>}"
order=(app ui/kit download versions seedmap gamedata accounts mods launch online ui/window)
status=0

rank_of() {
    local i
    for i in "${!order[@]}"; do
        [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}

# Subsystem folder of an include path like "download/Foo.h" or "ui/kit/Bar.h".
subsystem_of_include() {
    case "$1" in
        ui/kit/*) echo ui/kit ;;
        ui/window/*) echo ui/window ;;
        */*) echo "${1%%/*}" ;;
        *) echo "" ;;
    esac
}

# The program's own sources (main, the command-line actions and developer
# modes) sit in app/ but may use every subsystem: they are listed in the
# add_executable(VarnLauncher …) block of app/CMakeLists.txt.
program_sources=" "
if [ -f "$src/app/CMakeLists.txt" ]; then
    for f in $(awk '/^add_executable\(VarnLauncher/{on=1;next} on && /^\)/{on=0} on{print $1}' "$src/app/CMakeLists.txt"); do
        program_sources+="$src/app/$f $src/app/${f%.cpp}.h "
    done
fi

for dir in "${order[@]}"; do
    [ -d "$src/$dir" ] || continue
    own=$(rank_of "$dir")
    while IFS= read -r -d '' file; do
        case "$program_sources" in *" $file "*) continue ;; esac
        while IFS= read -r inc; do
            sub=$(subsystem_of_include "$inc")
            [ -n "$sub" ] || continue
            r=$(rank_of "$sub")
            [ "$r" -ge 0 ] || continue
            if [ "$r" -gt "$own" ]; then
                echo "layering: ${file#$src/} includes $inc ($sub stands right of $dir)"
                status=1
            fi
        done < <(grep -oE '^#include "[^"]+"' "$file" | sed -E 's/#include "(.*)"/\1/')
    done < <(find "$src/$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

# Engine sources: the LOGIC lists of each subsystem's CMakeLists.txt, with the
# platform pairs (<base>_unix.cpp / <base>_win.cpp) of its PLATFORM list.
while IFS= read -r -d '' cm; do
    dir=$(dirname "$cm")
    logic=$(awk '/^[[:space:]]*LOGIC[[:space:]]*$/{on=1;next} /^[[:space:]]*(WIDGETS|LOGIC_LIBS|WIDGET_LIBS)[[:space:]]*$/{on=0} /^\)/{on=0} on{print $1}' "$cm")
    for f in $logic; do
        for candidate in "$dir/$f" "$dir/${f%.cpp}.h" "$dir/${f%.cpp}_unix.cpp" "$dir/${f%.cpp}_win.cpp"; do
            [ -f "$candidate" ] || continue
            if grep -nE '^#include [<"](QtWidgets/|QWidget|QApplication|QDialog|QLabel|QPushButton|QMainWindow|QMessageBox|ui/kit/|ui/window/)' "$candidate" >/dev/null; then
                echo "layering: engine file ${candidate#$src/} includes widgets:"
                grep -nE '^#include [<"](QtWidgets/|QWidget|QApplication|QDialog|QLabel|QPushButton|QMainWindow|QMessageBox|ui/kit/|ui/window/)' "$candidate"
                status=1
            fi
        done
    done
done < <(find "$src" -name CMakeLists.txt -print0)

[ $status -eq 0 ] && echo "layering: ok"
exit $status
