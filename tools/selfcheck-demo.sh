#!/usr/bin/env bash
# Shows VarnLauncher-Setup at work: both programs copied into a temporary
# folder with a manifest written by sha256sum, the check run once on the
# intact folder, then again after one listed file was damaged. Prints the
# verdict, the exit code and the report of each run.
#
#   tools/selfcheck-demo.sh [build dir]      (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
programs="$build/src/program"
for program in VarnLauncher VarnLauncher-Setup; do
    [ -x "$programs/$program" ] || { echo "missing $programs/$program: run scripts/build first" >&2; exit 2; }
done

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
cp "$programs/VarnLauncher" "$programs/VarnLauncher-Setup" "$folder/"
(cd "$folder" && sha256sum --binary VarnLauncher VarnLauncher-Setup > SHA256SUMS.txt)

check() {
    echo "== $1"
    set +e
    verdict="$("$folder/VarnLauncher-Setup" 2>&1 >/dev/null)"
    code=$?
    set -e
    echo "$verdict"
    echo "exit $code"
    echo "-- 启动诊断.txt"
    # Shown without the byte-order mark and the CRs of its CR LF line ends.
    sed -e '1s/^\xEF\xBB\xBF//' -e 's/\r$//' "$folder/启动诊断.txt"
    echo
}

check "intact folder: $folder"
printf 'x' >> "$folder/VarnLauncher"
check "VarnLauncher damaged (one byte appended)"
