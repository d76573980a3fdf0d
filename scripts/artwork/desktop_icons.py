"""Writes the program icon for the desktop's icon theme into the folder given
as argument: <size>x<size>/vistrel.png at the theme's usual sizes, drawn like
resources/vistrel.png, and scalable/vistrel.svg, the same drawing in vector
form (without the soft shadows)."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pictures  # noqa: E402
from draw import save_png  # noqa: E402

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def hexa(c):
    return "#%02x%02x%02x" % c[:3], c[3] / 255 if len(c) > 3 else 1.0


def svg_icon():
    P = pictures
    n = lambda v: f"{v:.2f}".rstrip("0").rstrip(".")  # noqa: E731
    col = lambda c: hexa(c)[0]  # noqa: E731
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           "<defs>",
           f'<linearGradient id="tile" x1="0" y1="0" x2="256" y2="256" gradientUnits="userSpaceOnUse">'
           f'<stop offset="0" stop-color="#15405a"/><stop offset="1" stop-color="{col(P.TEAL_L)}"/>'
           "</linearGradient>"]
    # The motif of app_icon(256): a framed landscape with a lens on its corner.
    size, cx, cy = 160, 118, 122
    fw, fh = size, size * 0.78
    x0, y0, x1, y1 = cx - fw / 2, cy - fh / 2, cx + fw / 2, cy + fh / 2
    t, r = size * 0.075, size * 0.09
    ix0, iy0, ix1, iy1 = x0 + t, y0 + t, x1 - t, y1 - t
    iw, ih = ix1 - ix0, iy1 - iy0
    out += [f'<linearGradient id="sky" x1="0" y1="{n(iy0)}" x2="0" y2="{n(iy1)}" gradientUnits="userSpaceOnUse">'
            f'<stop offset="0" stop-color="{col(P.SKY_TOP)}"/><stop offset="1" stop-color="{col(P.SKY_LOW)}"/>'
            "</linearGradient>",
            f'<clipPath id="inside"><rect x="{n(ix0)}" y="{n(iy0)}" width="{n(iw)}" height="{n(ih)}" '
            f'rx="{n(r - t)}"/></clipPath>',
            "</defs>"]
    out.append('<rect x="12" y="12" width="232" height="232" rx="50" fill="url(#tile)"/>')
    out.append('<rect x="13.5" y="13.5" width="229" height="229" rx="48.5" fill="none" '
               'stroke="#ffffff" stroke-opacity="0.16" stroke-width="3"/>')

    def poly(points, colour):
        pts = " ".join(f"{n(ix0 + iw * a)},{n(iy0 + ih * b)}" for a, b in points)
        return f'<polygon points="{pts}" fill="{col(colour)}"/>'

    out.append('<g clip-path="url(#inside)">')
    out.append(f'<rect x="{n(ix0)}" y="{n(iy0)}" width="{n(iw)}" height="{n(ih)}" fill="url(#sky)"/>')
    out.append(f'<circle cx="{n(ix0 + iw * 0.70)}" cy="{n(iy0 + ih * 0.34)}" r="{n(ih * 0.15)}" '
               f'fill="{col(P.AMBER)}"/>')
    out.append(poly([(0, 1), (0, 0.70), (0.30, 0.40), (0.55, 0.66), (0.80, 0.50), (1, 0.64), (1, 1)],
                    P.HILL_FAR))
    out.append(poly([(0, 1), (0, 0.86), (0.42, 0.62), (0.78, 0.92), (1, 0.82), (1, 1)], P.HILL_NEAR))
    out.append("</g>")
    out.append(f'<rect x="{n(x0 + t / 2)}" y="{n(y0 + t / 2)}" width="{n(fw - t)}" height="{n(fh - t)}" '
               f'rx="{n(r - t / 2)}" fill="none" stroke="{col(P.FRAME)}" stroke-width="{n(t)}"/>')
    lr = size * 0.25
    lx, ly = x1 - size * 0.06, y1 - size * 0.02
    lw = size * 0.065
    out.append(f'<circle cx="{n(lx)}" cy="{n(ly)}" r="{n(lr)}" fill="#e8fbff" fill-opacity="0.35"/>')
    # The glint: 200 to 260 degrees, clockwise from three o'clock as Pillow draws arcs.
    gr, gw = lr * 0.72 - size * 0.0125, size * 0.025
    a0, a1 = math.radians(200), math.radians(260)
    out.append(f'<path d="M {n(lx + gr * math.cos(a0))} {n(ly + gr * math.sin(a0))} A {n(gr)} {n(gr)} 0 0 1 '
               f'{n(lx + gr * math.cos(a1))} {n(ly + gr * math.sin(a1))}" fill="none" stroke="#ffffff" '
               f'stroke-opacity="0.8" stroke-width="{n(gw)}" stroke-linecap="round"/>')
    out.append(f'<circle cx="{n(lx)}" cy="{n(ly)}" r="{n(lr - lw / 2)}" fill="none" stroke="{col(P.AMBER)}" '
               f'stroke-width="{n(lw)}"/>')
    out.append(f'<circle cx="{n(lx)}" cy="{n(ly)}" r="{n(lr - lw - lw * 0.15)}" fill="none" '
               f'stroke="{col(P.AMBER_D)}" stroke-opacity="0.7" stroke-width="{n(lw * 0.3)}"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main(out):
    for size in SIZES:
        folder = os.path.join(out, f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        save_png(pictures.app_icon(size), os.path.join(folder, "vistrel.png"), (size, size))
    os.makedirs(os.path.join(out, "scalable"), exist_ok=True)
    with open(os.path.join(out, "scalable", "vistrel.svg"), "w", encoding="utf-8") as f:
        f.write(svg_icon())


if __name__ == "__main__":
    main(sys.argv[1])
