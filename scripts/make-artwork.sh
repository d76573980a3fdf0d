#!/usr/bin/env bash
# Redraws every built-in picture (splash, about box, logo, icons) from
# primitives into resources/, and rewrites resources/vistrel.qrc; and the
# desktop icon theme's program icons into packaging/icons/.
# Deterministic: running it again gives byte-identical files.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/resources"

# Debian's interpreter, since Pillow comes from python3-pil.
python=/usr/bin/python3
if ! "$python" -c 'import PIL' 2>/dev/null; then
  echo "make-artwork: Pillow missing; run scripts/install-deps.sh" >&2
  exit 1
fi

# Start clean so renamed or dropped pictures do not linger.
rm -rf "$out/icons"
rm -f "$out"/*.png "$out"/*.jpg

PYTHONDONTWRITEBYTECODE=1 "$python" "$root/scripts/artwork/draw.py" "$out"

# The program icon for the desktop's icon theme, at its usual sizes and as SVG.
rm -rf "$root/packaging/icons"
PYTHONDONTWRITEBYTECODE=1 "$python" "$root/scripts/artwork/desktop_icons.py" "$root/packaging/icons"

# The logo must be progressive; stop here if the encoder ever disagrees.
if command -v identify >/dev/null; then
  interlace="$(identify -format '%[interlace]' "$out/logo.jpg")"
  if [ "$interlace" != "JPEG" ]; then
    echo "make-artwork: logo.jpg is not progressive ($interlace)" >&2
    exit 1
  fi
fi

echo "make-artwork: $(find "$out" -name '*.png' -o -name '*.jpg' | wc -l) pictures in $out"
