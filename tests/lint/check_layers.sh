#!/usr/bin/env bash
# Fails when a source file includes a subsystem that stands to its right in
# the dependency order or anything of the program (src/program, which stands
# on top of everything and is not checked), or when an engine file (a LOGIC
# source of its subsystem, or its header) includes widgets or the widget kit.
set -u
src="${1:?usage: check_layers.sh <src dir>}"
order=(app kit download versions seedmap gamedata accounts mods launch online window)
status=0

# One pass per subsystem: every quoted include is mapped to the subsystem it
# names and compared with the including file's own place in the order.
for own in "${!order[@]}"; do
    dir="${order[$own]}"
    [ -d "$src/$dir" ] || continue
    mapfile -d '' files < <(find "$src/$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
    [ ${#files[@]} -gt 0 ] || continue
    grep -HoE '^#include "[^"]+"' "${files[@]}" |
        awk -v own="$own" -v dir="$dir" -v src="$src/" -v order="${order[*]}" '
            BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i - 1 }
            {
                file = $0; sub(/:#include ".*$/, "", file)
                inc = $0; sub(/^.*:#include "/, "", inc); sub(/"$/, "", inc)
                if (inc ~ /^program\//) {
                    f = file; sub("^" src, "", f)
                    printf "layering: %s includes %s (no library may include the program)\n", f, inc
                    bad = 1
                    next
                }
                if (index(inc, "/")) s = substr(inc, 1, index(inc, "/") - 1)
                else next
                if ((s in rank) && rank[s] > own) {
                    f = file; sub("^" src, "", f)
                    printf "layering: %s includes %s (%s stands right of %s)\n", f, inc, s, dir
                    bad = 1
                }
            }
            END { exit bad }' || status=1
done

# Engine sources: the LOGIC lists of each subsystem's CMakeLists.txt, with the
# platform pairs (<base>_unix.cpp / <base>_win.cpp) of its PLATFORM list. An
# engine file may include the headers of other engine files (the window's own
# logic sits under window/ too), but nothing else of the widget folders.
logic_lists=()
engine_headers=" "
while IFS= read -r -d '' cm; do
    dir=$(dirname "$cm")
    logic=$(awk '/^[[:space:]]*LOGIC[[:space:]]*$/{on=1;next} /^[[:space:]]*(WIDGETS|LOGIC_LIBS|WIDGET_LIBS)[[:space:]]*$/{on=0} /^\)/{on=0} on{print $1}' "$cm")
    for f in $logic; do
        logic_lists+=("$dir/$f")
        header="$dir/${f%.cpp}.h"
        engine_headers+="${header#$src/} "
    done
    # A PLATFORM base's header is an engine header too: its pair joins the logic library.
    platform=$(awk '/^[[:space:]]*PLATFORM[[:space:]]*$/{on=1;next} /^[[:space:]]*(LOGIC|WIDGETS|LOGIC_LIBS|WIDGET_LIBS)[[:space:]]*$/{on=0} /^\)/{on=0} on{print $1}' "$cm")
    for base in $platform; do
        header="$dir/$base.h"
        engine_headers+="${header#$src/} "
    done
done < <(find "$src" -name CMakeLists.txt -print0)

widget_include='^#include [<"](QtWidgets/|QWidget|QApplication|QDialog|QLabel|QPushButton|QMainWindow|QMessageBox|kit/|window/)'
for f in "${logic_lists[@]}"; do
    for candidate in "$f" "${f%.cpp}.h" "${f%.cpp}_unix.cpp" "${f%.cpp}_win.cpp"; do
        [ -f "$candidate" ] || continue
        bad=$(grep -nE "$widget_include" "$candidate" | while IFS= read -r line; do
            inc=${line#*\"}; inc=${inc%\"*}
            case "$engine_headers" in *" $inc "*) ;; *) echo "$line" ;; esac
        done)
        if [ -n "$bad" ]; then
            echo "layering: engine file ${candidate#$src/} includes widgets:"
            echo "$bad"
            status=1
        fi
    done
done

# The self-check program must run when Qt is what is broken: it includes only
# its own headers and the system's, never Qt or a launcher subsystem.
if [ -d "$src/selfcheck" ]; then
    bad=$(grep -rnE '^#include (<Q|")' "$src/selfcheck" | grep -v '#include "selfcheck/')
    if [ -n "$bad" ]; then
        echo "layering: the self-check program includes Qt or the launcher:"
        echo "$bad"
        status=1
    fi
fi

[ $status -eq 0 ] && echo "layering: ok"
exit $status
