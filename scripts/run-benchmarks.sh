#!/usr/bin/env bash
# Runs every benchmark executable in the given folder (default build-release/bin).
set -euo pipefail
bin="${1:-build-release/bin}"
shopt -s nullglob
found=0
for b in "$bin"/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
if [ "$found" -eq 0 ]; then
  echo "no benchmarks found in $bin" >&2
  exit 1
fi
