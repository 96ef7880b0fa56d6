# Timing in alternating pairs, the target lines, peak resident memory and the tally of targets,
# shared by the benchmark scripts (setup.sh sources it once build, zebsh, runs, work and queues
# are set).
#
# The machine is shared and its load shifts within seconds, so a workload (A) and its reference
# (B) are timed alternately, A, B, A, B, ...: the two runs of a pair saw nearly the same load,
# and the median of the pair ratios leaves out the pairs that did not. The range of the ratios
# shows how steady the run was.
# shellcheck shell=bash disable=SC2154  # build, zebsh, runs, work and queues are setup.sh's

load_average() { cut -d' ' -f1-3 /proc/loadavg; }

# zeb ARGS...: one zebsh process on this run's host directory. measure_peak runs it under
# /usr/bin/time by setting zeb_prefix.
zeb_prefix=()
zeb() { "${zeb_prefix[@]}" "$zebsh" --host-dir "$queues" "$@"; }

# timed SETUP CHECK COMMAND...: runs SETUP (a function name, or :), the command and CHECK (a
# function given the command's words, or :); only the command is timed. Leaves its time in
# microseconds in elapsed_us.
timed() {
  local setup=$1 check=$2 start stop
  shift 2
  "$setup"
  start=$EPOCHREALTIME
  "$@"
  stop=$EPOCHREALTIME
  "$check" "$@"
  # EPOCHREALTIME has six decimals; its decimal point follows the locale.
  elapsed_us=$((10#${stop//[.,]/} - 10#${start//[.,]/}))
}

# pair SETUP CHECK COMMAND... -- SETUP CHECK COMMAND...: RUNS pairs of a timed run of the first
# command (A) and then one of the second (B). Leaves the medians of A and B in milliseconds in
# pair_a and pair_b, the median of the pair ratios A/B in pair_ratio, and the least and the
# greatest of them in pair_low and pair_high.
pair() {
  local a=() times=() pass t_a
  while [[ $1 != -- ]]; do
    a+=("$1")
    shift
  done
  shift
  for ((pass = 0; pass < runs; pass++)); do
    timed "${a[@]}"
    t_a=$elapsed_us
    timed "$@"
    times+=("$t_a $elapsed_us")
  done
  read -r pair_a pair_b pair_ratio pair_low pair_high < <(printf '%s\n' "${times[@]}" | awk '
    function median(v, n,   i, j, t) {  # sorts v[1..n] in place
      for (i = 2; i <= n; i++)
        for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { a[NR] = $1 / 1000; b[NR] = $2 / 1000; r[NR] = $1 / ($2 > 0 ? $2 : 1) }
    END {
      printf "%.2f %.2f %.2f", median(a, NR), median(b, NR), median(r, NR)
      printf " %.2f %.2f\n", r[1], r[NR]
    }')
}

# Every target's verdict goes into the tally file, one "holds NAME" or "MISSED NAME" a line, so
# that the script that started the others can sum them up (BENCH_TALLY names its tally).
tally="${BENCH_TALLY:-$work/tally}"
: >>"$tally"
targets=()

target_row() {  # target_row NAME A UNIT REFERENCE B UNIT RATIO RANGE LIMIT VERDICT [NOTE]
  targets+=("$(printf '  %-48s %9s %-3s %-30s %9s %-3s %6s  %-11s %9s  %s' "${@:1:9}" "${10}${11:+ ${11}}")")
  echo "${10} $1" >>"$tally"
}

# target NAME REFERENCE LIMIT: the target line of the last pair, A being NAME and B REFERENCE;
# it holds when the median ratio is at most LIMIT.
target() {
  local verdict
  verdict=$(awk -v r="$pair_ratio" -v l="$3" 'BEGIN { print (r <= l ? "holds" : "MISSED") }')
  target_row "$1" "$pair_a" ms "$2" "$pair_b" ms "${pair_ratio}x" "$pair_low-$pair_high" "${3}x" "$verdict"
}

# Peak resident memory of zebsh, in KiB, over every run that measures it.
peak_kib=0
peak_where=""
measure_peak() {  # measure_peak WHAT SETUP COMMAND...: one more run of the command, its zebsh under /usr/bin/time
  local what=$1 setup=$2 kib
  shift 2
  "$setup"
  zeb_prefix=(/usr/bin/time -f %M -o "$work/rss")
  "$@"
  zeb_prefix=()
  kib=$(tail -1 "$work/rss")
  if ((kib > peak_kib)); then peak_kib=$kib peak_where=$what; fi
}

memory_target() {  # memory_target NAME LIMIT-KIB: the peak of measure_peak beside dash's
  local dash_kib
  dash_kib=$(/usr/bin/time -f %M dash -c : 2>&1 >/dev/null | tail -1)
  target_row "$1" "$peak_kib" KiB "dash -c :" "$dash_kib" KiB "" "" "$2 KiB" \
    "$( ((peak_kib <= $2)) && echo holds || echo MISSED)" "(most: $peak_where)"
}

report_targets() {
  printf '  %-48s %13s %-30s %13s %6s  %-11s %9s\n' "workload" "zebsh" "reference" "" "ratio" \
    "range" "limit"
  printf '%s\n' "${targets[@]}"
}

summary() {  # how many targets of the tally were missed, and which
  local total missed
  total=$(wc -l <"$tally")
  missed=$(grep -c '^MISSED ' "$tally" || true)
  echo "$missed of $total targets MISSED"
  grep '^MISSED ' "$tally" | sed 's/^MISSED /  missed: /' || true
}
