#!/usr/bin/env bash
# Writes cmake/link_order.txt: the functions that everyday runs of zebsh execute, the start of a
# run first, which the linker then places side by side at the front of the program (see
# CMakeLists.txt). The kernel maps a program's pages around each one a run touches, so the fewer
# pages the code of a run is spread over, the less is resident and the fewer faults it takes.
#
#   cmake/link_order.sh BUILD_DIR
#
# BUILD_DIR holds a zebsh built with -ffunction-sections (any build that uses the order file).
# Needs valgrind. A name the linker no longer finds is passed over, so a stale list costs only
# memory; run this again after large changes.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
zebsh="$(cd "$1" && pwd)/zebsh"
[[ -x "$zebsh" ]] || { echo "no zebsh in $1" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p c d q home
export HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_RUNTIME_DIR="$work/home"
for n in $(seq 1 40); do head -c $((n * 100)) /dev/urandom >"c/f$n.dat"; done
# Enough files that a run watches the image rather than look at it again each time.
mkdir -p many
for n in $(seq 1 600); do head -c $((n % 100 + 1)) /dev/urandom >"many/m$n.dat"; done
: >large.img
large="X=large.img,sector=1024,spt=32,tracks=1024,reserved=0,block=8192,entries=1024"
awk 'BEGIN { for (n = 1; n <= 200; n++) printf "line %d of a text\n", n }' >c/text.txt
printf '@echo off\r\nset n=\r\n:again\r\necho line\r\nset n=%%n%%x\r\nif not %%n%%==xxxx goto again\r\n' >c/job.bat
"$zebsh" --mkimage x.img --format hd-4m --label ORDER >/dev/null
printf '\r%.0s' $(seq 50) >answers

# run ARGS...: one run under callgrind, its functions appended to names (each once, in the
# order of the runs).
: >names
# valgrind cannot follow the child that retires the watches at the end of a run that watched
# (it shares the process's memory without being a thread): what the run did up to then is
# written out just before the child starts.
run() {
  rm -f profile profile.*
  valgrind --tool=callgrind --demangle=no --callgrind-out-file=profile \
    --dump-before='_ZN5zebsh8platform20startRetiringWatchesEv' "$zebsh" "$@" <answers >/dev/null 2>&1 || true
  cat profile profile.* 2>/dev/null | grep -oE '^c?fn=\([0-9]+\) [^ ]+$' | sed -E 's/^c?fn=\([0-9]+\) //' >>names
}
run --drive C=c --current C /C
run --host-dir q --drive C=c --current C /C
run --host-dir q --drive C=c --drive D=d --current C /C 'ver!dir!type text.txt > d:out.txt!type text.txt | more'
run --host-dir q --clock 2026-03-01T10:00 --drive C=c --drive D=d --current C /C 'copy *.* d:!del d:*.*'
run --host-dir q --clock 2026-03-01T10:00 --drive C=c --drive D=d --zeb X=x.img,format=hd-4m --current C /C 'copy *.* x:!dir x:!copy x:*.* d:!type x:text.txt'
run --host-dir q --drive C=c --zeb X=x.img --current C /C 'call job!x:!copy c:job.bat!call job'
run --host-dir q --clock 2026-03-01T10:00 --drive C=many --zeb "$large" --current C /C 'copy c:*.* x:'
run --host-dir q --clock 2026-03-01T10:00 --drive D=d --zeb "$large" --current D /C 'dir x:!copy x:*.* d:'
# Names callgrind gives code it has no symbol for are no names.
grep -vE '^(0x|\(below)' names | awk '!seen[$0]++' >"$here/link_order.txt"
echo "$(wc -l <"$here/link_order.txt") functions in $here/link_order.txt"
