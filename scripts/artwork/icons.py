"""16x16 toolbar and menu glyphs. Coordinates are pixel edges (0..16);
straight strokes sit on whole pixels so they stay sharp."""
import math

from canvas import SANS_BOLD, Art, rgb

INK = rgb("#2c3e50")
GREY = rgb("#8a99a8")
LIGHT = rgb("#dfe6ee")
PAPER = rgb("#ffffff")
BLUE = rgb("#2f74c0")
BLUE_D = rgb("#1c4f8a")
BLUE_L = rgb("#9cc6ee")
SKY = rgb("#bfe0f7")
GREEN = rgb("#2e9e4f")
GREEN_D = rgb("#1d6b34")
HILL = rgb("#4aa35a")
RED = rgb("#d23c3c")
RED_D = rgb("#8f2020")
AMBER = rgb("#f0b43c")
AMBER_D = rgb("#a8760f")
AMBER_L = rgb("#f9d98a")
NOTE = rgb("#fff0a0")
NOTE_D = rgb("#a88f22")
TEAL = rgb("#1f8a8f")
TEAL_D = rgb("#145e62")
VIOLET = rgb("#6a4aa6")

ICONS = {}


def icon(fn):
    ICONS[fn.__name__.replace("_", "-")] = fn
    return fn


# -- shared pieces -----------------------------------------------------------

def window(a, x0, y0, x1, y1, bar=3):
    """Outlined window with a blue title bar."""
    a.outlined(PAPER, INK, lambda L: L.rect(x0, y0, x1, y1))
    a.paint(BLUE, lambda L: L.rect(x0 + 1, y0 + 1, x1 - 1, y0 + bar))


def folder(a, x0, y0, x1, y1):
    tab = x0 + (x1 - x0) * 0.42
    a.outlined(AMBER, AMBER_D, lambda L: L.poly(
        [(x0, y0), (tab, y0), (tab + 1.5, y0 + 1.5), (x1, y0 + 1.5), (x1, y1), (x0, y1)]))
    a.paint(AMBER_L, lambda L: L.rect(x0 + 1, y0 + 3, x1 - 1, y0 + 4))


def page(a, x0, y0, x1, y1, lines=True):
    f = 3  # folded corner
    a.outlined(PAPER, INK, lambda L: L.poly(
        [(x0, y0), (x1 - f, y0), (x1, y0 + f), (x1, y1), (x0, y1)]))
    a.outlined(LIGHT, INK, lambda L: L.poly(
        [(x1 - f - 1, y0), (x1, y0 + f + 1), (x1 - f - 1, y0 + f + 1)]))
    if lines:
        def ls(L):
            for i, y in enumerate(range(int(y0) + 5, int(y1) - 1, 2)):
                L.px(x0 + 2, y, x1 - (3 if i % 3 == 2 else 2) - 1, y)
        a.paint(GREY, ls)


def badge_plus(a):
    a.paint(PAPER, lambda L: (L.rect(8, 11, 16, 15), L.rect(10, 9, 14, 16)))
    a.paint(GREEN, lambda L: (L.rect(9, 12, 15, 14), L.rect(11, 10, 13, 16)))


def badge_cross(a):
    p = [(10, 10), (15, 15)], [(15, 10), (10, 15)]
    a.paint(PAPER, lambda L: [L.line(q, 4.2) for q in p])
    a.paint(RED, lambda L: [L.line(q, 2.2) for q in p])


def badge_pencil(a):
    # Pencil along the 45 degree diagonal, tip at the lower left.
    def along(t, n):  # t along the pencil, n across it
        ux, uy = 1 / math.sqrt(2), -1 / math.sqrt(2)
        return (8.4 + ux * t - uy * n, 15.6 + uy * t + ux * n)
    body = [along(2.6, -1.6), along(9.6, -1.6), along(9.6, 1.6), along(2.6, 1.6)]
    tip = [along(0, 0), along(2.6, -1.6), along(2.6, 1.6)]
    a.paint(PAPER, lambda L: L.poly([along(-1, 0), along(2.6, -2.8), along(10.8, -2.8),
                                     along(10.8, 2.8), along(2.6, 2.8)]))
    a.outlined(AMBER, AMBER_D, lambda L: L.poly(body), w=0.8)
    a.outlined(AMBER_L, AMBER_D, lambda L: L.poly(tip), w=0.8)
    a.paint(INK, lambda L: L.poly([along(0, 0), along(1.0, -0.6), along(1.0, 0.6)]))


def floppy(a, x0, y0, s):
    """Floppy disk in an s x s box."""
    k = s / 14
    a.outlined(BLUE, BLUE_D, lambda L: L.rrect(x0, y0, x0 + s, y0 + s, 1 * k))
    a.outlined(LIGHT, BLUE_D, lambda L: L.rect(x0 + round(3 * k), y0, x0 + s - round(3 * k), y0 + round(5 * k)))
    a.paint(BLUE_D, lambda L: L.rect(x0 + s - round(6 * k), y0 + 1, x0 + s - round(4 * k), y0 + round(4 * k)))
    a.paint(PAPER, lambda L: L.rect(x0 + round(2 * k), y0 + round(8 * k), x0 + s - round(2 * k), y0 + s))


def landscape(a, x0, y0, x1, y1, sun=True):
    """Sky, sun and a hill inside the given edges."""
    a.paint(SKY, lambda L: L.rect(x0, y0, x1, y1))
    w, h = x1 - x0, y1 - y0
    if sun:
        a.paint(AMBER, lambda L: L.circle(x0 + w * 0.72, y0 + h * 0.32, max(1.3, h * 0.17)))
    with a.layer(HILL) as L:
        L.poly([(x0, y1), (x0, y0 + h * 0.62), (x0 + w * 0.35, y0 + h * 0.3),
                (x0 + w * 0.7, y0 + h * 0.75), (x0 + w * 0.85, y0 + h * 0.6),
                (x1, y0 + h * 0.75), (x1, y1)])
        L.clip_with(lambda c: c.rect(x0, y0, x1, y1))


def picture(a, x0, y0, x1, y1):
    a.paint(INK, lambda L: L.frame(x0, y0, x1, y1))
    landscape(a, x0 + 1, y0 + 1, x1 - 1, y1 - 1)


def arrow_right(x0, x1, cy, head, shaft, half):
    """Block arrow polygon pointing right from x0 to x1."""
    return [(x0, cy - shaft), (head, cy - shaft), (head, cy - half), (x1, cy),
            (head, cy + half), (head, cy + shaft), (x0, cy + shaft)]


def mirror_x(pts):
    return [(16 - x, y) for x, y in pts]


def tri(a, colour, pts):
    a.paint(colour, lambda L: L.poly(pts))


# -- window modes ------------------------------------------------------------

@icon
def small_mode(a):
    # Dotted outline of the normal-size window behind the small one.
    a.paint(GREY, lambda L: [L.px(x, y, x, y) for x in range(1, 15, 2) for y in (2, 13)] +
            [L.px(x, y, x, y) for x in (1, 14) for y in range(2, 14, 2)])
    window(a, 1, 7, 10, 15, bar=2)


@icon
def normal_mode(a):
    window(a, 1, 2, 15, 14)


@icon
def full_screen(a):
    a.outlined(PAPER, INK, lambda L: L.rect(4, 5, 12, 12))
    for sx in (0, 1):
        for sy in (0, 1):
            def corner(L, sx=sx, sy=sy):
                fx = (lambda x: x) if sx == 0 else (lambda x: 16 - x)
                fy = (lambda y: y) if sy == 0 else (lambda y: 17 - y)
                L.poly([(fx(0.5), fy(0.5)), (fx(6), fy(0.5)), (fx(0.5), fy(6))])
                L.line([(fx(2), fy(2)), (fx(4.6), fy(4.6))], 1.6)
            a.paint(BLUE, corner)


# -- panels and tools ---------------------------------------------------------

@icon
def notes(a):
    a.outlined(NOTE, NOTE_D, lambda L: L.poly([(1, 1), (15, 1), (15, 11), (11, 15), (1, 15)]))
    a.outlined(rgb("#e6cf5c"), NOTE_D, lambda L: L.poly([(10, 15), (10, 10), (15, 10)]))
    a.paint(NOTE_D, lambda L: (L.px(3, 4, 12, 4), L.px(3, 7, 12, 7), L.px(3, 10, 7, 10)))


@icon
def folders(a):
    a.paint(INK, lambda L: (L.px(3, 6, 3, 12), L.px(3, 12, 6, 12), L.px(3, 8, 6, 8)))
    folder(a, 0, 0, 9, 7)
    folder(a, 7, 6, 16, 10.5)
    folder(a, 7, 10.5, 16, 15.5)


@icon
def save(a):
    floppy(a, 1, 1, 14)
    a.paint(GREY, lambda L: (L.px(5, 11, 10, 11), L.px(5, 13, 10, 13)))


@icon
def settings(a):
    def gear(L):
        for i in range(8):
            t = math.radians(i * 45 + 22.5)
            c, s = math.cos(t), math.sin(t)
            w, r0, r1 = 1.5, 0, 7.6
            cx, cy = 8, 8
            L.poly([(cx + c * r0 - s * w, cy + s * r0 + c * w), (cx + c * r1 - s * w, cy + s * r1 + c * w),
                    (cx + c * r1 + s * w, cy + s * r1 - c * w), (cx + c * r0 + s * w, cy + s * r0 - c * w)])
        L.circle(8, 8, 5.6)
        L.circle(8, 8, 2.2, v=0)
    a.outlined(rgb("#9aabbd"), INK, gear)


@icon
def tooltips(a):
    a.outlined(NOTE, NOTE_D, lambda L: L.rect(4, 6, 16, 15))
    a.paint(NOTE_D, lambda L: (L.px(6, 9, 13, 9), L.px(6, 11, 11, 11)))
    a.outlined(PAPER, INK, lambda L: L.poly(
        [(0.5, 0.5), (0.5, 9.5), (2.6, 7.6), (4.1, 10.8), (5.7, 10.1), (4.2, 7.0), (7, 6.8)]), w=0.9)


@icon
def mail(a):
    a.outlined(PAPER, INK, lambda L: L.rect(0, 3, 16, 14))
    a.paint(INK, lambda L: L.line([(1, 4), (8, 9.5), (15, 4)], 1.1, round_caps=False))
    a.paint(GREY, lambda L: (L.line([(1, 13), (6, 8.5)], 0.9, round_caps=False),
                             L.line([(15, 13), (10, 8.5)], 0.9, round_caps=False)))


@icon
def web(a):
    a.outlined(rgb("#7fb8ec"), BLUE_D, lambda L: L.circle(8, 8, 7.5))
    with a.layer(BLUE_D) as L:
        L.ellipse(4.5, 0.5, 11.5, 15.5, w=1)
        L.px(7.5, 1, 7.5, 14)
        L.rect(1, 7.5, 15, 8.5)
        L.arc(0.5, -5, 15.5, 9, 40, 140, 1)
        L.arc(0.5, 7, 15.5, 21, 220, 320, 1)
        L.clip_with(lambda c: c.circle(8, 8, 7.4))


@icon
def help(a):
    a.outlined(BLUE, BLUE_D, lambda L: L.circle(8, 8, 7.5))
    a.paint(PAPER, lambda L: L.text(8, 8.4, "?", SANS_BOLD, 12, anchor="mm", crisp=False))


@icon
def home(a):
    a.outlined(PAPER, INK, lambda L: L.rect(3, 7, 13, 15))
    a.paint(rgb("#8a5a2b"), lambda L: L.rect(7, 10, 9, 15))
    a.outlined(RED, RED_D, lambda L: L.poly([(0, 8.5), (8, 1), (16, 8.5), (14, 8.5), (8, 3.6), (2, 8.5)]),
               w=0.8)
    a.paint(INK, lambda L: L.rect(11, 2, 13, 5))


# -- folders and files --------------------------------------------------------

@icon
def add_folder(a):
    folder(a, 0, 1, 14, 13)
    badge_plus(a)


@icon
def rename_folder(a):
    folder(a, 0, 1, 14, 13)
    badge_pencil(a)


@icon
def delete_folder(a):
    folder(a, 0, 1, 14, 13)
    badge_cross(a)


@icon
def add_file(a):
    page(a, 1, 0, 12, 15)
    badge_plus(a)


@icon
def rename_file(a):
    page(a, 1, 0, 12, 15)
    badge_pencil(a)


@icon
def delete_file(a):
    page(a, 1, 0, 12, 15)
    badge_cross(a)


# -- picture changes ----------------------------------------------------------

@icon
def flip_horizontal(a):
    a.outlined(BLUE, BLUE_D, lambda L: L.poly([(7, 2), (7, 14), (0, 14)]))
    a.outlined(PAPER, BLUE_D, lambda L: L.poly([(9, 2), (9, 14), (16, 14)]))
    a.paint(INK, lambda L: [L.px(7.5, y, 7.5, y + 1) for y in range(0, 16, 3)])


@icon
def flip_vertical(a):
    a.outlined(BLUE, BLUE_D, lambda L: L.poly([(2, 7), (14, 7), (14, 0)]))
    a.outlined(PAPER, BLUE_D, lambda L: L.poly([(2, 9), (14, 9), (14, 16)]))
    a.paint(INK, lambda L: [L.px(x, 7.5, x + 1, 7.5) for x in range(0, 16, 3)])


def circular_arrow(a, colour, start, end, r=5.6, cx=8, cy=8.5, w=2.2, head=3.4):
    def draw(L):
        L.arc(cx - r - w / 2, cy - r - w / 2, cx + r + w / 2, cy + r + w / 2, start, end, w)
        t = math.radians(end)
        px, py = cx + r * math.cos(t), cy + r * math.sin(t)
        tx, ty = -math.sin(t), math.cos(t)       # clockwise tangent
        nx, ny = math.cos(t), math.sin(t)        # outward normal
        L.poly([(px + tx * head, py + ty * head),
                (px + nx * head - tx * 0.6, py + ny * head - ty * 0.6),
                (px - nx * head - tx * 0.6, py - ny * head - ty * 0.6)])
    a.paint(colour, draw)


@icon
def rotate(a):
    circular_arrow(a, BLUE, 330, 245)


# -- moving through pictures --------------------------------------------------

NEXT = arrow_right(2, 14.5, 8.5, 8, 2.5, 6)


@icon
def next(a):
    a.outlined(BLUE, BLUE_D, lambda L: L.poly(NEXT))


@icon
def previous(a):
    a.outlined(BLUE, BLUE_D, lambda L: L.poly(mirror_x(NEXT)))


LAST = arrow_right(0.5, 11.5, 8.5, 5.5, 2.5, 6)


@icon
def last(a):
    a.outlined(BLUE, BLUE_D, lambda L: (L.poly(LAST), L.rect(12.5, 2, 15.5, 15)))


@icon
def first(a):
    a.outlined(BLUE, BLUE_D, lambda L: (L.poly(mirror_x(LAST)), L.rect(0.5, 2, 3.5, 15)))


# -- zoom ---------------------------------------------------------------------

def magnifier(a):
    a.paint(INK, lambda L: L.line([(10, 10), (14.5, 14.5)], 2.8))
    a.paint(rgb("#e4f1fc"), lambda L: L.circle(6.5, 6.5, 5))
    a.paint(INK, lambda L: L.circle(6.5, 6.5, 6, w=1.5))


@icon
def zoom_in(a):
    magnifier(a)
    a.paint(BLUE_D, lambda L: (L.rect(3.5, 5.5, 9.5, 7.5), L.rect(5.5, 3.5, 7.5, 9.5)))


@icon
def zoom_out(a):
    magnifier(a)
    a.paint(BLUE_D, lambda L: L.rect(3.5, 5.5, 9.5, 7.5))


@icon
def original_size(a):
    a.outlined(PAPER, INK, lambda L: L.rect(0, 2, 16, 15))

    def one(L, x):
        L.px(x + 1, 5, x + 2, 11)
        L.px(x, 6, x, 6)
        L.px(x, 11, x + 3, 11)
    a.paint(BLUE_D, lambda L: (one(L, 2), one(L, 10), L.px(7, 6, 8, 7), L.px(7, 9, 8, 10)))


@icon
def fit(a):
    a.outlined(PAPER, INK, lambda L: L.rect(0, 1, 16, 16))

    def arrows(L):
        L.px(4, 8, 12, 8)
        L.px(8, 4, 8, 12)
        L.poly([(2, 8.5), (5, 5.5), (5, 11.5)])
        L.poly([(15, 8.5), (12, 5.5), (12, 11.5)])
        L.poly([(8.5, 3), (5.5, 6), (11.5, 6)])
        L.poly([(8.5, 15), (5.5, 12), (11.5, 12)])
    a.paint(BLUE, arrows)


@icon
def close(a):
    p = [(3.5, 3.5), (12.5, 12.5)], [(12.5, 3.5), (3.5, 12.5)]
    a.paint(RED_D, lambda L: [L.line(q, 3.6) for q in p])
    a.paint(RED, lambda L: [L.line(q, 2.2) for q in p])


# -- what the browser shows ---------------------------------------------------

@icon
def show_images(a):
    picture(a, 0, 2, 16, 15)


@icon
def show_movies(a):
    a.paint(INK, lambda L: L.rect(0, 2, 16, 15))

    def holes(L):
        for x in range(1, 16, 3):
            L.px(x, 3, x + 1, 3)
            L.px(x, 13, x + 1, 13)
    a.paint(PAPER, holes)
    landscape(a, 1, 5, 7.5, 12, sun=False)
    landscape(a, 8.5, 5, 15, 12)


@icon
def show_sounds(a):
    def note(L):
        L.ellipse(0.5, 10.5, 6.5, 15, )
        L.ellipse(8.5, 9, 14.5, 13.5)
        L.rect(5, 3, 6.5, 13)
        L.rect(13, 1.5, 14.5, 11.5)
        L.poly([(5, 3), (14.5, 0.5), (14.5, 3.5), (5, 6)])
    a.paint(VIOLET, note)


# -- slide shows and scripts --------------------------------------------------

@icon
def add_text(a):
    def letter(L):
        L.rect(1, 1, 12, 4)
        L.rect(5, 1, 8, 14)
        L.rect(3, 12, 10, 14)
        L.rect(1, 1, 2.5, 6)
        L.rect(10.5, 1, 12, 6)
    a.paint(INK, letter)
    badge_plus(a)


@icon
def batch(a):
    a.outlined(PAPER, INK, lambda L: L.rect(6, 0, 16, 8))
    a.outlined(PAPER, INK, lambda L: L.rect(3, 3, 13, 11))
    picture(a, 0, 6, 10, 15)


@icon
def hot_spots(a):
    def dashes(L):
        for x in range(0, 13, 3):
            L.px(x, 1, x + 1, 1)
            L.px(x, 10, x + 1, 10)
        for y in range(1, 11, 3):
            L.px(0, y, 0, y + 1)
            L.px(13, y, 13, y + 1)
    a.paint(BLUE, dashes)
    a.paint(rgb("#cfe5fa"), lambda L: L.rect(1, 2, 13, 10))
    a.outlined(PAPER, INK, lambda L: L.poly(
        [(6, 5), (6, 15.5), (8.4, 13.2), (10.1, 16.5), (11.8, 15.7), (10.2, 12.6), (13.6, 12.3)]), w=0.9)


@icon
def save_script(a):
    page(a, 0, 0, 11, 15)
    floppy(a, 8, 8, 8)


@icon
def clips(a):
    a.outlined(rgb("#3d5166"), INK, lambda L: L.rect(1, 7, 15, 15))
    a.paint(LIGHT, lambda L: L.px(3, 10, 12, 10))
    a.paint(GREY, lambda L: L.px(3, 12, 9, 12))
    top = [(1, 4.5), (14, 0.8), (15, 3.8), (2, 7.5)]
    a.paint(INK, lambda L: L.poly(top))
    with a.layer(PAPER) as L:
        for i in range(4):
            x = 2.8 + i * 3.2
            L.poly([(x, 6), (x + 1.6, 6), (x + 3.2, 0), (x + 1.6, 0)])
        L.clip_with(lambda c: c.poly([(1.9, 4.9), (13.7, 1.6), (14.2, 3.4), (2.4, 6.7)]))
    a.paint(INK, lambda L: L.circle(2, 6, 1.3))


@icon
def captions(a):
    picture(a, 0, 1, 16, 15)
    a.paint(rgb("#1b2733", 220), lambda L: L.rect(1, 9, 15, 14))
    a.paint(PAPER, lambda L: (L.px(3, 10, 12, 10), L.px(5, 12, 10, 12)))


# -- playing movies and sounds ------------------------------------------------

MEDIA = rgb("#34495e")


@icon
def play(a):
    a.outlined(GREEN, GREEN_D, lambda L: L.poly([(3, 1.5), (14.5, 8.5), (3, 15.5)]))


@icon
def pause(a):
    a.paint(MEDIA, lambda L: (L.rect(3, 2, 7, 15), L.rect(9, 2, 13, 15)))


@icon
def stop(a):
    a.outlined(RED, RED_D, lambda L: L.rrect(2.5, 3, 13.5, 14, 1.2))


@icon
def forward(a):
    tri(a, MEDIA, [(0.5, 3), (8, 8.5), (0.5, 14)])
    tri(a, MEDIA, [(8, 3), (15.5, 8.5), (8, 14)])


@icon
def rewind(a):
    tri(a, MEDIA, mirror_x([(0.5, 3), (8, 8.5), (0.5, 14)]))
    tri(a, MEDIA, mirror_x([(8, 3), (15.5, 8.5), (8, 14)]))


@icon
def frame_forward(a):
    tri(a, MEDIA, [(2, 3), (10, 8.5), (2, 14)])
    a.paint(MEDIA, lambda L: L.rect(11, 3, 14, 14))


@icon
def frame_back(a):
    tri(a, MEDIA, mirror_x([(2, 3), (10, 8.5), (2, 14)]))
    a.paint(MEDIA, lambda L: L.rect(2, 3, 5, 14))


@icon
def loop(a):
    circular_arrow(a, TEAL, 195, 330, r=5.4)
    circular_arrow(a, TEAL, 15, 150, r=5.4)


# -- where a panel is shown ---------------------------------------------------

def placement(a, panel):
    a.outlined(PAPER, INK, lambda L: L.rect(0, 1, 16, 15))
    x0, y0, x1, y1, side = panel
    a.paint(BLUE_L, lambda L: L.rect(x0, y0, x1, y1))
    a.paint(BLUE, lambda L: L.rect(*{"l": (x1, y0, x1 + 1, y1), "r": (x0 - 1, y0, x0, y1),
                                     "t": (x0, y1, x1, y1 + 1), "b": (x0, y0 - 1, x1, y0)}[side]))


@icon
def left(a):
    placement(a, (1, 2, 6, 14, "l"))


@icon
def right(a):
    placement(a, (10, 2, 15, 14, "r"))


@icon
def top(a):
    placement(a, (1, 2, 15, 6, "t"))


@icon
def bottom(a):
    placement(a, (1, 10, 15, 14, "b"))


# -- keyframes and play points of a hot spot ----------------------------------

def diamond(a, colour, dark, cx):
    a.outlined(colour, dark, lambda L: L.poly([(cx, 3), (cx + 5, 8.5), (cx, 14), (cx - 5, 8.5)]))


@icon
def keyframe_start(a):
    a.paint(INK, lambda L: L.rect(1, 2, 3, 15))
    diamond(a, AMBER, AMBER_D, 9.5)


@icon
def keyframe_end(a):
    diamond(a, AMBER, AMBER_D, 6.5)
    a.paint(INK, lambda L: L.rect(13, 2, 15, 15))


@icon
def play_point_start(a):
    a.paint(INK, lambda L: L.rect(1, 2, 3, 15))
    a.outlined(GREEN, GREEN_D, lambda L: L.poly([(5, 3), (14.5, 8.5), (5, 14)]))


@icon
def play_point_stop(a):
    a.outlined(RED, RED_D, lambda L: L.rrect(2, 3.5, 11.5, 13.5, 1))
    a.paint(INK, lambda L: L.rect(13, 2, 15, 15))


@icon
def hot_shot(a):
    a.outlined(PAPER, INK, lambda L: L.rect(1, 3, 15, 14))
    a.paint(TEAL, lambda L: (L.rect(3, 5, 6, 12), L.rect(7, 5, 10, 12), L.rect(11, 5, 13, 12)))


def render(name):
    a = Art(16, 16, ss=8)
    ICONS[name](a)
    return a.img
