#!/usr/bin/env bash
# Times whole varnex64 processes side by side (not run by CI): start-up to exit on a trivial
# script, and loading a 557,000- and a 5,000,000-point .VXM by script and reading its ADEV, HDEV,
# MDEV, TDEV and MTIE tables (MTIE over every point), against a plain reference that reads and
# parses the same file in a minimal C++ loop. Prints the median processor time (user + system, which
# a busy machine disturbs far less than the wall clock), wall time and peak memory of each, the load
# times after start-up, their ratio, and the peak memory per point over the trivial run.
#
#   bench/startup_and_load.sh [VARNEX64] [BASELINE_VARNEX64]
#
# With a second program, every row is measured for both, in turns, and their ratios are printed.
# Needs /usr/bin/time, python3, bc and g++; RUNS (default 5) sets the runs per row, and STARTUP_ONLY=1
# times the trivial script alone.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/src/varnex64}
baseline=${2:-}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# White phase noise on a random walk, 1 s apart: the files the loads read.
make_vxm() {
  python3 - "$1" "$2" <<'PY'
import random, sys
path, n = sys.argv[1], int(sys.argv[2])
rng = random.Random(12345)
walk = 0.0
with open(path, "w") as f:
    f.write(';\n;Benchmark record\n;\n\nDBL 0x32200040 "Sample Interval" 1\nS32 0x00000000 "Data Type" 0\n')
    f.write('BLN 0x00000000 "Unwrapped" True\nS32 0x50000000 "Trace History" 1\n')
    f.write('S32 0x5A000000 "Bin Density" 4\n\nTIC %d 1\n' % n)
    lines = []
    for _ in range(n):
        walk += rng.gauss(0, 1e-12)
        lines.append("   %.16E\n" % (walk + rng.gauss(0, 1e-11)))
    f.writelines(lines)
PY
}

cat > "$work/reference.cpp" <<'CPP'
// Reads a .VXM's phase block into one array: the least any loader must do.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
int main(int argc, char** argv) {
  FILE* f = std::fopen(argv[1], "r");
  if (!f) return 1;
  char line[256];
  std::vector<double> x;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "TIC ", 4) == 0) {
      x.reserve(std::strtoull(line + 4, nullptr, 10));
      continue;
    }
    if (x.capacity() > 0) x.push_back(std::strtod(line, nullptr));
  }
  std::fclose(f);
  std::printf("%zu\n", x.size());
  return x.empty();
}
CPP
g++ -O2 -o "$work/reference" "$work/reference.cpp"

cat > "$work/trivial.js" <<'JS'
function EventRunScript() { FileExitApplication(); }
JS
make_script() {
  cat > "$work/tables_$1.js" <<JS
function EventRunScript()
{
   FileLoad("$work", "points_$1.vxm");
   var kinds = ["a", "h", "m", "t", "M"];
   for (var k = 0; k < kinds.length; ++k) {
      var taus = [];
      var sigmas = [];
      AcqGetXDEVBins(kinds[k], taus, sigmas);
   }
   FileExitApplication();
}
JS
}

sizes=(557000 5000000)
if [[ ${STARTUP_ONLY:-0} == 1 ]]; then
  sizes=()
fi
for n in "${sizes[@]}"; do
  make_vxm "$work/points_$n.vxm" "$n"
  make_script "$n"
done

# Every program gets its own settings folder: MTIE over every point, no saved window state.
settings_for() {
  local dir=$work/config_$1
  mkdir -p "$dir/varnex"
  printf '"INI_MTIE_10K" False\n' > "$dir/varnex/varnex.ini"
  echo "$dir"
}

# One run: prints "cpu_seconds wall_seconds peak_kib"; a run that fails ends the script.
run_once() {
  local config=$1
  shift
  XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=offscreen /usr/bin/time -f '%U %S %e %M' -o "$work/time" "$@" \
    >/dev/null 2>&1 </dev/null || {
    echo "startup_and_load: $* ended with status $?, its time is no measurement" >&2
    exit 1
  }
  awk '{print $1 + $2, $3, $4}' "$work/time"
}

# Median of the runs, by processor time: prints "cpu_seconds wall_seconds peak_kib".
measure() {
  local config=$1
  shift
  for ((r = 0; r < runs; ++r)); do run_once "$config" "$@"; done |
    sort -n | awk '{l[NR] = $0} END {print l[int((NR + 1) / 2)]}'
}

# The trivial script's runs of every program, taken in turns so that a change in the machine's load
# falls on all alike: writes "label cpu_seconds wall_seconds peak_kib" per program to trivial_rows.
measure_trivial() {
  local label
  for ((r = 0; r < runs; ++r)); do
    for label in "$@"; do
      run_once "${config[$label]}" "${exe[$label]}" "$work/trivial.js" >> "$work/trivial_$label"
    done
  done
  for label in "$@"; do
    echo "$label $(sort -n "$work/trivial_$label" | awk '{l[NR] = $0} END {print l[int((NR + 1) / 2)]}')" \
      >> "$work/trivial_rows"
  done
}

report() {
  local label=$1
  local trivial
  trivial=$(awk -v who="$label" '$1 == who {print $2, $3, $4}' "$work/trivial_rows")
  printf '%-34s %7.3f s cpu %7.3f s wall %9d KiB\n' "$label: trivial script" $trivial
  for n in "${sizes[@]}"; do
    local loaded
    loaded=$(measure "${config[$label]}" "${exe[$label]}" "$work/tables_$n.js")
    read -r tc tw tm <<<"$trivial"
    read -r lc lw lm <<<"$loaded"
    printf '%-34s %7.3f s cpu %7.3f s wall %9d KiB  after start-up %.3f s cpu, %.1f bytes a point\n' \
      "$label: $n points, five tables" "$lc" "$lw" "$lm" "$(echo "$lc - $tc" | bc -l)" \
      "$(echo "($lm - $tm) * 1024 / $n" | bc -l)"
    echo "$label $n $tc $lc" >> "$work/rows"
  done
}

for n in "${sizes[@]}"; do
  printf '%-34s %7.3f s cpu %7.3f s wall %9d KiB\n' "reference: $n points read" \
    $(measure "$work" "$work/reference" "$work/points_$n.vxm")
done
declare -A config exe
labels=(program)
config[program]=$(settings_for program)
exe[program]=$program
if [[ -n $baseline ]]; then
  labels+=(baseline)
  config[baseline]=$(settings_for baseline)
  exe[baseline]=$baseline
fi
measure_trivial "${labels[@]}"
for label in "${labels[@]}"; do report "$label"; done
if [[ -n $baseline ]]; then
  awk '{cpu[$1] = $2; wall[$1] = $3}
    END {printf "program / baseline on the trivial script: processor time %.2f, wall time %.2f\n",
      cpu["program"] / cpu["baseline"], wall["program"] / wall["baseline"]}' "$work/trivial_rows"
fi
if [[ ! -s $work/rows ]]; then
  exit 0
fi
awk -v big="${sizes[1]}" -v small="${sizes[0]}" '
  { after[$1, $2] = $4 - $3; trivial[$1] = $3 }
  END {
    for (who in trivial) {
      printf "%s: loading %.2f times the points takes %.2f times the processor time (after start-up)\n", who,
        big / small, after[who, big] / after[who, small]
    }
    if (("baseline" in trivial) && ("program" in trivial)) {
      printf "program / baseline processor time: trivial %.2f, %d points %.2f, %d points %.2f (after start-up)\n",
        trivial["program"] / trivial["baseline"], small,
        after["program", small] / after["baseline", small], big, after["program", big] / after["baseline", big]
    }
  }' "$work/rows"
