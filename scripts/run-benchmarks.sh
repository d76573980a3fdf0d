#!/usr/bin/env bash
# Runs every benchmark executable in the given folder (default
# build-release/bin), keeps each one's results as JSON in bench-results/
# beside it, then prints the budgets of bench/budgets.json as met or missed.
set -euo pipefail
bin="${1:-build-release/bin}"
here="$(cd "$(dirname "$0")/.." && pwd)"
results="$(dirname "$bin")/bench-results"
mkdir -p "$results"
shopt -s nullglob
found=0
for b in "$bin"/bench_*; do
  [ -x "$b" ] || continue
  found=1
  name="$(basename "$b")"
  echo "== $name"
  "$b" --benchmark_counters_tabular=true \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json
done
# The view again on a screen of two device pixels per control pixel.
if [ -x "$bin/bench_viewer_widget" ]; then
  echo "== bench_viewer_widget, QT_SCALE_FACTOR=2"
  QT_SCALE_FACTOR=2 "$bin/bench_viewer_widget" --benchmark_counters_tabular=true \
    --benchmark_out="$results/bench_viewer_widget@2.json" --benchmark_out_format=json
fi
if [ "$found" -eq 0 ]; then
  echo "no benchmarks found in $bin" >&2
  exit 1
fi
python3 "$here/scripts/bench-budgets.py" "$here/bench/budgets.json" "$results"
