"""The larger pictures: splash, about box, logo, program icons, maker strips
and the password picture. All share one palette and the frame-and-lens motif."""
from canvas import SANS, SANS_BOLD, Art, linear, radial, rgb

NAVY = rgb("#0e2233")
DEEP = rgb("#123449")
TEAL = rgb("#1b6b73")
TEAL_L = rgb("#2f9097")
MIST = rgb("#9fd3d3")
PALE = rgb("#d4ecec")
WHITE = rgb("#ffffff")
FRAME = rgb("#f3faf9")
AMBER = rgb("#f2b84b")
AMBER_D = rgb("#c98a1f")
SKY_TOP = rgb("#a9dfe0")
SKY_LOW = rgb("#f6e5c2")
HILL_FAR = rgb("#4a9ea0")
HILL_NEAR = rgb("#1d4e63")
LINK = rgb("#1a5fb4")
SHADOW = rgb("#000000")


def backdrop(a, glow=None):
    """Dark blue-teal diagonal gradient with a soft glow behind the motif."""
    a.paste(linear(a.w, a.h, (0, 0), (a.w, a.h), [(0, NAVY), (0.55, DEEP), (1, TEAL)]))
    if glow:
        cx, cy, r = glow
        a.paste(radial(a.w, a.h, (cx, cy), r, [(0, rgb("#3aa3a6", 110)), (1, rgb("#3aa3a6", 0))]))


def rings(a, cx, cy, radii, alpha=14):
    for r in radii:
        a.paint(rgb("#ffffff", alpha), lambda L, r=r: L.circle(cx, cy, r, w=1))


def motif(a, cx, cy, size, lens=True, shadow=True):
    """A picture frame holding a small landscape, with a lens over its corner."""
    fw, fh = size, size * 0.78
    x0, y0, x1, y1 = cx - fw / 2, cy - fh / 2, cx + fw / 2, cy + fh / 2
    t = max(1.0, size * 0.075)
    r = size * 0.09
    if shadow:
        d = size * 0.03
        a.paint(SHADOW, lambda L: L.rrect(x0 + d, y0 + 2 * d, x1 + d, y1 + 2 * d, r),
                blur=size * 0.035, opacity=0.45)
    ix0, iy0, ix1, iy1 = x0 + t, y0 + t, x1 - t, y1 - t
    iw, ih = ix1 - ix0, iy1 - iy0

    def clip(c):
        c.rrect(ix0, iy0, ix1, iy1, max(0.5, r - t))

    sky = linear(a.w, a.h, (0, iy0), (0, iy1), [(0, SKY_TOP), (1, SKY_LOW)])
    with a.layer(sky) as L:
        L.rect(ix0, iy0, ix1, iy1)
        L.clip_with(clip)
    a.paint(AMBER, lambda L: L.circle(ix0 + iw * 0.70, iy0 + ih * 0.34, ih * 0.15))
    with a.layer(HILL_FAR) as L:
        L.poly([(ix0, iy1), (ix0, iy0 + ih * 0.70), (ix0 + iw * 0.30, iy0 + ih * 0.40),
                (ix0 + iw * 0.55, iy0 + ih * 0.66), (ix0 + iw * 0.80, iy0 + ih * 0.50),
                (ix1, iy0 + ih * 0.64), (ix1, iy1)])
        L.clip_with(clip)
    with a.layer(HILL_NEAR) as L:
        L.poly([(ix0, iy1), (ix0, iy0 + ih * 0.86), (ix0 + iw * 0.42, iy0 + ih * 0.62),
                (ix0 + iw * 0.78, iy0 + ih * 0.92), (ix1, iy0 + ih * 0.82), (ix1, iy1)])
        L.clip_with(clip)
    a.paint(FRAME, lambda L: L.rrect(x0, y0, x1, y1, r, w=t))
    if not lens:
        return
    lr = size * 0.25
    lx, ly = x1 - size * 0.06, y1 - size * 0.02
    lw = max(1.0, size * 0.065)
    if shadow:
        d = size * 0.025
        a.paint(SHADOW, lambda L: L.circle(lx + d, ly + 2 * d, lr, w=lw), blur=size * 0.03, opacity=0.4)
    a.paint(rgb("#e8fbff", 90), lambda L: L.circle(lx, ly, lr))
    a.paint(WHITE, lambda L: L.arc(lx - lr * 0.72, ly - lr * 0.72, lx + lr * 0.72, ly + lr * 0.72,
                                    200, 260, max(0.8, size * 0.025)), opacity=0.8)
    a.paint(AMBER, lambda L: L.circle(lx, ly, lr, w=lw))
    a.paint(AMBER_D, lambda L: L.circle(lx, ly, lr - lw, w=max(0.6, lw * 0.3)), opacity=0.7)


def text_width(face, size, s, spacing=0.0):
    from canvas import font
    f = font(face, size)
    return sum(f.getlength(c) for c in s) + spacing * (len(s) - 1) if spacing else f.getlength(s)


def splash():
    a = Art(341, 311, ss=4)
    cx = 170.5
    backdrop(a, glow=(cx, 96, 150))
    rings(a, cx, 96, (78, 104, 132, 162), alpha=12)
    motif(a, cx - 8, 92, 124)
    a.paint(MIST, lambda L: L.text(cx, 186, "TORVENNA", SANS, 12, anchor="ms", spacing=4.5))
    a.paint(SHADOW, lambda L: L.text(cx + 1, 233, "Vistrel", SANS_BOLD, 46, anchor="ms", crisp=False),
            blur=2, opacity=0.5)
    a.paint(WHITE, lambda L: L.text(cx, 231, "Vistrel", SANS_BOLD, 46, anchor="ms", crisp=False))
    a.paint(PALE, lambda L: L.text(cx, 254, "picture browser and viewer", SANS, 13, anchor="ms"))
    a.paint(AMBER, lambda L: L.rect(cx - 18, 268, cx + 18, 270))
    a.paint(MIST, lambda L: L.text(cx, 293, "Version 1.00", SANS, 11, anchor="ms"))
    a.paint(rgb("#ffffff", 40), lambda L: L.frame(0, 0, 341, 311))
    return a.img


LINK_BOX = (72, 200, 273, 213)  # the clickable web-site line of the about box


def about():
    a = Art(341, 276, ss=4)
    band = 132
    backdrop(a, glow=(74, 66, 110))
    rings(a, 74, 66, (60, 84, 110), alpha=12)
    motif(a, 68, 64, 86)
    a.paint(MIST, lambda L: L.text(140, 46, "TORVENNA", SANS, 11, anchor="ls", spacing=4))
    a.paint(WHITE, lambda L: L.text(138, 88, "Vistrel", SANS_BOLD, 40, anchor="ls", crisp=False))
    a.paint(PALE, lambda L: L.text(140, 108, "picture browser and viewer", SANS, 11, anchor="ls"))
    # Light lower panel: plain text reads best there and the link looks like a link.
    a.paint(linear(a.w, a.h, (0, band), (0, a.h), [(0, rgb("#f7fbfb")), (1, rgb("#e3eff0"))]),
            lambda L: L.rect(0, band, 341, 276))
    a.paint(AMBER, lambda L: L.rect(0, band, 341, band + 2))
    cx = 170.5
    a.paint(NAVY, lambda L: L.text(cx, 157, "Torvenna Vistrel", SANS_BOLD, 14, anchor="ms"))
    a.paint(rgb("#3c5566"), lambda L: L.text(cx, 175, "Version 1.00", SANS, 11, anchor="ms"))
    a.paint(rgb("#3c5566"), lambda L: L.text(cx, 191, "\u00a9 2026 Torvenna", SANS, 11, anchor="ms"))
    link(a, "www.torvenna.example/vistrel", LINK_BOX)
    a.paint(TEAL, lambda L: L.rect(0, 272, 341, 276))
    return a.img


def link(a, s, box):
    """Underlined link text centred in box, ink kept strictly inside it."""
    x0, y0, x1, y1 = box
    size = 11
    from canvas import font
    f = font(SANS, size)
    l, t, r, b = f.getbbox(s, anchor="ls")
    w = f.getlength(s)
    x = round(x0 + (x1 - x0 - w) / 2)
    base = y0 - t  # ascenders touch the top row of the box
    under = base + 2
    assert b + base <= y1 and under < y1 and x + l >= x0 and x + r <= x1, (s, box)
    a.paint(LINK, lambda L: (L.text(x, base, s, SANS, size, anchor="ls"),
                             L.px(x, under, x + round(w) - 1, under)))


def logo():
    a = Art(178, 123, ss=4)
    backdrop(a, glow=(89, 46, 80))
    rings(a, 89, 46, (46, 64, 84), alpha=14)
    motif(a, 85, 42, 70)
    a.paint(WHITE, lambda L: L.text(89, 102, "Vistrel", SANS_BOLD, 24, anchor="ms", crisp=False))
    a.paint(MIST, lambda L: L.text(89, 116, "picture browser and viewer", SANS, 9, anchor="ms"))
    return a.img.convert("RGB")


def app_icon(size):
    a = Art(size, size, ss=8 if size < 100 else 4)
    u = size / 256
    m = 12 * u if size > 64 else 2
    a.paint(SHADOW, lambda L: L.rrect(m, m + 4 * u, size - m, size - m + 4 * u, 50 * u),
            blur=max(0.6, 5 * u), opacity=0.35)
    bg = linear(size, size, (0, 0), (size, size), [(0, rgb("#15405a")), (1, TEAL_L)])
    a.paint(bg, lambda L: L.rrect(m, m, size - m, size - m, 50 * u))
    a.paint(rgb("#ffffff", 40), lambda L: L.rrect(m, m, size - m, size - m, 50 * u, w=max(1, 3 * u)))
    motif(a, size / 2 - 10 * u, size / 2 - 6 * u, 160 * u, shadow=size > 32)
    return a.img


def tray():
    # Too small for the lens: just the framed landscape on the tile.
    a = Art(22, 22, ss=8)
    bg = linear(22, 22, (0, 0), (22, 22), [(0, rgb("#15405a")), (1, TEAL_L)])
    a.paint(bg, lambda L: L.rrect(0, 0, 22, 22, 4.5))
    a.paint(FRAME, lambda L: L.rect(3, 5, 19, 18))
    a.paint(SKY_TOP, lambda L: L.rect(5, 7, 17, 16))
    a.paint(AMBER, lambda L: L.circle(13.8, 9.8, 1.8))
    with a.layer(HILL_NEAR) as L:
        L.poly([(5, 16), (5, 13), (9, 9.5), (13, 14), (15, 12.5), (17, 14), (17, 16)])
        L.clip_with(lambda c: c.rect(5, 7, 17, 16))
    return a.img


def maker_logo():
    a = Art(213, 40, ss=4)
    a.paste(linear(213, 40, (0, 0), (213, 40), [(0, NAVY), (0.6, DEEP), (1, TEAL)]))
    a.paint(AMBER, lambda L: L.circle(21, 20, 12.5, w=2.6))
    a.paint(WHITE, lambda L: (L.rect(14, 13, 28, 16.5), L.rect(19.2, 13, 22.8, 28)))
    a.paint(WHITE, lambda L: L.text(44, 27, "TORVENNA", SANS_BOLD, 17, anchor="ls", spacing=3.2))
    a.paint(AMBER, lambda L: L.rect(0, 38, 213, 40))
    return a.img


def maker_link():
    s = "torvenna.example"
    a = Art(110, 21, ss=8)
    a.paint(AMBER_D, lambda L: L.circle(6, 10.5, 4.4, w=1.5))
    a.paint(TEAL, lambda L: (L.rect(3.8, 8.2, 8.2, 9.6), L.rect(5.3, 8.2, 6.7, 13.6)))
    assert 14 + text_width(SANS, 10, s) <= 108
    a.paint(LINK, lambda L: L.text(14, 14, s, SANS, 10, anchor="ls"))
    return a.img


def password():
    a = Art(87, 125, ss=4)
    backdrop(a, glow=(43.5, 70, 70))
    rings(a, 43.5, 72, (34, 48), alpha=12)
    # Shackle, then body over it.
    a.paint(SHADOW, lambda L: L.rrect(16, 60, 73, 110, 7), blur=3, opacity=0.45)
    a.paint(rgb("#7e93a3"), lambda L: L.arc(22, 22, 65, 76, 180, 360, 8))
    a.paint(rgb("#7e93a3"), lambda L: (L.rect(22, 48, 30, 62), L.rect(57, 48, 65, 62)))
    a.paint(rgb("#dbe5ea"), lambda L: L.arc(24, 24, 63, 74, 180, 360, 3))
    a.paint(rgb("#dbe5ea"), lambda L: (L.rect(24, 48, 27, 62), L.rect(60, 48, 63, 62)))
    body = linear(87, 125, (0, 58), (0, 108), [(0, rgb("#f6cd68")), (1, rgb("#d8962a"))])
    a.paint(body, lambda L: L.rrect(14, 57, 73, 107, 7))
    a.paint(rgb("#ffffff", 90), lambda L: L.rrect(17, 60, 70, 64, 2))
    a.paint(rgb("#8a5a12"), lambda L: L.rrect(14, 57, 73, 107, 7, w=1.2))
    a.paint(NAVY, lambda L: (L.circle(43.5, 77, 5.5), L.poly([(40, 79), (47, 79), (45.5, 94), (41.5, 94)])))
    a.paint(rgb("#ffffff", 60), lambda L: L.frame(0, 0, 87, 125))
    return a.img
