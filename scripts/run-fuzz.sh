#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan+UBSan) and runs each fuzz
# target for a given time or number of runs, seeded from the shared samples.
#
#   scripts/run-fuzz.sh [--time SECONDS | --runs N] [--max-len BYTES] [--timeout SECONDS] [--jobs N]
#                       [--build DIR] [target...]
#
# Targets: fuzz_png fuzz_tiff fuzz_gif fuzz_targa fuzz_pcx fuzz_ppm fuzz_sgi fuzz_psd
# fuzz_rla fuzz_autodesk fuzz_cut fuzz_pcd fuzz_eps fuzz_psp fuzz_metafile fuzz_probe (default:
# all, one after another). The growing corpus lives in <build>/corpus/<target>; anything
# found lands in <build>/artifacts/<target>/. Minimise a finding with
#   <build>/bin/<target> -minimize_crash=1 -runs=10000 <file>
# and keep it under tests/data/crashers/<format>/ once fixed.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
samples="$root/../shared/samples"
build="$root/build-fuzz"
time_limit=60
runs=""
max_len=""
# A unit slower than this is reported as a hang; raise it for runs at low
# priority beside builds, where a unit may wait seconds for the processor.
unit_timeout=10
jobs=1
targets=()

while [ $# -gt 0 ]; do
  case "$1" in
    --time) time_limit="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --max-len) max_len="$2"; shift 2 ;;
    --timeout) unit_timeout="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_png fuzz_tiff fuzz_gif fuzz_targa fuzz_pcx fuzz_ppm fuzz_sgi fuzz_psd fuzz_rla
  fuzz_autodesk fuzz_cut fuzz_pcd fuzz_eps fuzz_psp fuzz_metafile fuzz_probe)

if [ "$build" = "$root/build-fuzz" ]; then
  cmake --preset fuzz -S "$root" >/dev/null
else
  cmake --preset fuzz -S "$root" -B "$build" >/dev/null
fi
cmake --build "$build" --target "${targets[@]}"

crashers="$root/tests/data/crashers"
seeds_for() {
  case "$1" in
    fuzz_png) echo "$samples/png $crashers/png" ;;
    fuzz_tiff) echo "$samples/tiff $crashers/tiff" ;;
    fuzz_gif) echo "$samples/gif $crashers/gif" ;;
    fuzz_targa) echo "$samples/tga $crashers/targa" ;;
    fuzz_pcx) echo "$samples/pcx $crashers/pcx" ;;
    fuzz_ppm) echo "$samples/pnm $samples/generated/pnm $crashers/ppm" ;;
    fuzz_sgi) echo "$samples/sgi $crashers/sgi" ;;
    fuzz_psd) echo "$samples/psd $crashers/psd" ;;
    fuzz_rla) echo "$samples/rla $samples/generated/rla $crashers/rla" ;;
    fuzz_autodesk) echo "$samples/cel $samples/generated/cel $crashers/cel" ;;
    fuzz_cut) echo "$samples/cut $samples/generated/cut $crashers/cut" ;;
    fuzz_pcd) echo "$samples/pcd $samples/generated/pcd $crashers/pcd" ;;
    fuzz_eps) echo "$samples/eps $samples/generated/eps $crashers/eps" ;;
    fuzz_psp) echo "$samples/psp $crashers/psp" ;;
    fuzz_metafile) echo "$samples/wmf $samples/emf $crashers/metafile" ;;
    fuzz_probe) echo "$samples/png $samples/jpeg $samples/tiff $samples/gif $samples/tga $samples/pcx $samples/pnm $samples/sgi $samples/psd $samples/rla $samples/cel $samples/pcd $samples/eps $samples/psp $crashers/png $crashers/tiff $crashers/gif" ;;
  esac
}

dict_for() {
  case "$1" in
    fuzz_png) echo "$root/fuzz/dicts/png.dict" ;;
    fuzz_tiff) echo "$root/fuzz/dicts/tiff.dict" ;;
    fuzz_gif) echo "$root/fuzz/dicts/gif.dict" ;;
    fuzz_psd) echo "$root/fuzz/dicts/psd.dict" ;;
    fuzz_psp) echo "$root/fuzz/dicts/psp.dict" ;;
    fuzz_targa) echo "$root/fuzz/dicts/targa.dict" ;;
    fuzz_ppm) echo "$root/fuzz/dicts/ppm.dict" ;;
    fuzz_metafile) echo "$root/fuzz/dicts/metafile.dict" ;;
    *) echo "" ;;
  esac
}

for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  # The samples seed a fresh corpus; libFuzzer only reads the extra folders.
  seed_dirs=()
  for dir in $(seeds_for "$target"); do
    [ -d "$dir" ] && seed_dirs+=("$dir")
  done
  options=(-rss_limit_mb=2048 -malloc_limit_mb=256 -timeout="$unit_timeout" -artifact_prefix="$artifacts" -print_final_stats=1)
  dict="$(dict_for "$target")"
  [ -n "$dict" ] && options+=(-dict="$dict")
  if [ -n "$runs" ]; then
    options+=(-runs="$runs")
  else
    options+=(-max_total_time="$time_limit")
  fi
  # Bounds the inputs libFuzzer makes (and cuts longer seeds): small inputs
  # run many times faster and reach the same header and run-length paths.
  [ -n "$max_len" ] && options+=(-max_len="$max_len")
  if [ "$jobs" -gt 1 ]; then
    options+=(-jobs="$jobs" -workers="$jobs")
  fi
  echo "== $target (${runs:+$runs runs}${runs:-$time_limit s})"
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
    "$build/bin/$target" "${options[@]}" "$corpus" "${seed_dirs[@]}"
done
