"""Small drawing layer over Pillow: shapes are drawn supersampled into
coverage masks, so edges are antialiased and colours never bleed."""
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageOps

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SANS = "DejaVuSans.ttf"
SANS_BOLD = "DejaVuSans-Bold.ttf"
SERIF = "DejaVuSerif.ttf"
SERIF_BOLD = "DejaVuSerif-Bold.ttf"

_fonts = {}


def font(name, size):
    key = (name, size)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(os.path.join(FONT_DIR, name), size)
    return _fonts[key]


def rgb(hexstr, alpha=255):
    h = hexstr.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), alpha)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(4))


def _at(stops, t):
    t = min(1.0, max(0.0, t))
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, 0.0 if t1 == t0 else (t - t0) / (t1 - t0))
    return stops[-1][1]


def linear(w, h, p0, p1, stops):
    """Linear gradient along p0->p1; stops are (t, rgba)."""
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    n = dx * dx + dy * dy
    data = []
    for y in range(h):
        for x in range(w):
            t = ((x + 0.5 - p0[0]) * dx + (y + 0.5 - p0[1]) * dy) / n
            data.append(_at(stops, t))
    img = Image.new("RGBA", (w, h))
    img.putdata(data)
    return img


def radial(w, h, c, r, stops):
    data = []
    for y in range(h):
        for x in range(w):
            d = ((x + 0.5 - c[0]) ** 2 + (y + 0.5 - c[1]) ** 2) ** 0.5
            data.append(_at(stops, d / r))
    img = Image.new("RGBA", (w, h))
    img.putdata(data)
    return img


class Art:
    def __init__(self, w, h, ss=8, bg=(0, 0, 0, 0)):
        self.w, self.h, self.ss = w, h, ss
        self.img = Image.new("RGBA", (w, h), bg)

    def layer(self, paint, blur=0.0, opacity=1.0):
        return Layer(self, paint, blur, opacity)

    def paint(self, paint, fn, blur=0.0, opacity=1.0):
        with self.layer(paint, blur, opacity) as L:
            fn(L)

    def outlined(self, fill, line, fn, w=1):
        """Shape drawn by fn, filled with `fill` and edged `w` px in `line`."""
        with self.layer(line) as outer:
            fn(outer)
        S = self.ss
        inner = self.layer(fill)
        k = round(w * S)
        # Pad first so shapes touching the border get an edge there too.
        padded = ImageOps.expand(outer.hi, border=k, fill=0)
        eroded = padded.filter(ImageFilter.MinFilter(2 * k + 1))
        inner.hi = eroded.crop((k, k, k + outer.hi.width, k + outer.hi.height))
        inner.commit()

    def paste(self, img, xy=(0, 0)):
        self.img.alpha_composite(img, xy)


class Layer:
    """One colour (or picture) painted through a coverage mask."""

    def __init__(self, art, paint, blur, opacity):
        self.art, self.paint, self.blur, self.opacity = art, paint, blur, opacity
        S = art.ss
        self.hi = Image.new("L", (art.w * S, art.h * S), 0)
        self.d = ImageDraw.Draw(self.hi)
        self.lo = None
        self.clip = None

    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        if kind is None:
            self.commit()

    # -- coordinates are output pixels; shapes use pixel edges ------------
    def _s(self, v):
        return round(v * self.art.ss)

    def _pts(self, pts):
        return [(x * self.art.ss, y * self.art.ss) for x, y in pts]

    def _box(self, x0, y0, x1, y1):
        return [self._s(x0), self._s(y0), self._s(x1) - 1, self._s(y1) - 1]

    def rect(self, x0, y0, x1, y1, v=255):
        self.d.rectangle(self._box(x0, y0, x1, y1), fill=v)

    def px(self, x0, y0, x1, y1, v=255):
        """Inclusive pixel indices."""
        self.rect(x0, y0, x1 + 1, y1 + 1, v)

    def frame(self, x0, y0, x1, y1, w=1, v=255):
        """Rectangle outline inside the edges x0..x1, y0..y1."""
        self.rect(x0, y0, x1, y0 + w, v)
        self.rect(x0, y1 - w, x1, y1, v)
        self.rect(x0, y0, x0 + w, y1, v)
        self.rect(x1 - w, y0, x1, y1, v)

    def rrect(self, x0, y0, x1, y1, r, v=255, w=0):
        if w:
            self.d.rounded_rectangle(self._box(x0, y0, x1, y1), radius=self._s(r),
                                     outline=v, width=self._s(w))
        else:
            self.d.rounded_rectangle(self._box(x0, y0, x1, y1), radius=self._s(r), fill=v)

    def ellipse(self, x0, y0, x1, y1, v=255, w=0):
        if w:
            self.d.ellipse(self._box(x0, y0, x1, y1), outline=v, width=self._s(w))
        else:
            self.d.ellipse(self._box(x0, y0, x1, y1), fill=v)

    def circle(self, cx, cy, r, v=255, w=0):
        self.ellipse(cx - r, cy - r, cx + r, cy + r, v, w)

    def arc(self, x0, y0, x1, y1, start, end, w, v=255):
        self.d.arc(self._box(x0, y0, x1, y1), start, end, fill=v, width=self._s(w))

    def poly(self, pts, v=255):
        self.d.polygon(self._pts(pts), fill=v)

    def line(self, pts, w, v=255, round_caps=True):
        self.d.line(self._pts(pts), fill=v, width=self._s(w), joint="curve")
        if round_caps:
            for x, y in (pts[0], pts[-1]):
                self.circle(x, y, w / 2, v)

    def text(self, x, y, s, face, size, anchor="la", v=255, spacing=0.0, crisp=True):
        """Text at 1x (hinted, crisp) or supersampled (smooth, exact size)."""
        if crisp:
            if self.lo is None:
                self.lo = Image.new("L", (self.art.w, self.art.h), 0)
            d, f, k = ImageDraw.Draw(self.lo), font(face, size), 1
        else:
            d, f, k = self.d, font(face, size * self.art.ss), self.art.ss
        if not spacing:
            d.text((x * k, y * k), s, font=f, fill=v, anchor=anchor)
            return
        # Letter-spaced: place glyph by glyph from the left of the whole run.
        total = sum(f.getlength(c) for c in s) + spacing * k * (len(s) - 1)
        cx = x * k - {"l": 0, "m": total / 2, "r": total}[anchor[0]]
        for c in s:
            d.text((cx, y * k), c, font=f, fill=v, anchor="l" + anchor[1])
            cx += f.getlength(c) + spacing * k

    def clip_with(self, fn):
        """Only what fn draws (in a fresh mask) stays visible."""
        m = Layer(self.art, None, 0, 1)
        fn(m)
        self.clip = m.hi

    def commit(self):
        art = self.art
        mask = self.hi
        if self.clip is not None:
            mask = ImageChops.multiply(mask, self.clip)
        if art.ss > 1:
            mask = mask.reduce(art.ss)
        if self.lo is not None:
            mask = ImageChops.lighter(mask, self.lo)
        if self.blur:
            mask = mask.filter(ImageFilter.GaussianBlur(self.blur))
        if isinstance(self.paint, Image.Image):
            src = self.paint.copy()
        else:
            src = Image.new("RGBA", (art.w, art.h), self.paint)
        alpha = ImageChops.multiply(mask, src.getchannel("A"))
        if self.opacity < 1:
            alpha = alpha.point(lambda a: round(a * self.opacity))
        src.putalpha(alpha)
        art.img.alpha_composite(src)
