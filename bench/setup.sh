# The start every benchmark script shares, sourced with the script's default run count:
#
#   source bench/setup.sh DEFAULT_RUNS "$@"
#
# Takes BUILD_DIR [RUNS] from the command line and sets build, zebsh and runs; makes a work
# directory that goes when the script ends, with the host queues and the user's data of the runs
# in it, apart from any zebsh the user has running. Then sources pairs.sh, the timing and the
# targets.
default_runs=$1
shift
if [[ $# -lt 1 ]]; then
  echo "usage: $0 BUILD_DIR [RUNS]" >&2
  exit 2
fi
build="$(cd "$1" && pwd)"
zebsh="$build/zebsh"
runs="${2:-$default_runs}"
[[ -x "$zebsh" ]] || { echo "no zebsh in $1" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
queues="$work/queues"
mkdir -p "$queues" "$work/home/data" "$work/home/run"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/home/run"

source "$(dirname "${BASH_SOURCE[0]}")/pairs.sh"
