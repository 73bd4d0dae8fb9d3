#!/usr/bin/env python3
"""Draw kelvane's icons and bitmaps.

    python3 art/make_art.py OUTDIR

Writes app.ico, page_*.ico (16, 32 and 48 px, 32-bit with alpha and an AND
mask), splash.bmp (380x230, 8-bit palettized, bottom-up), splash_topdown.bmp
(the same pixels, 24-bit, top-down) and preview.png for looking at it all.

Every picture is built from geometric shapes described by signed distance
functions; a pixel's coverage comes from the distance at its centre, which
gives clean anti-aliased edges without supersampling.  Icons are designed on
a 48-unit grid and rendered at each size from the same description (with a
few details dropped at 16 px).  Standard library only, no randomness, so the
output is byte-identical on every run.
"""

import glob
import importlib
import math
import os
import struct
import sys
import zlib

# --------------------------------------------------------------------------
# Colours

def hexc(h, a=1.0):
    """'#rrggbb' -> (r, g, b, a) with components in 0..1."""
    h = h.lstrip('#')
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0,
            int(h[4:6], 16) / 255.0, a)


def alpha(c, a):
    return (c[0], c[1], c[2], a)


def mix(c0, c1, t):
    return tuple(c0[i] + (c1[i] - c0[i]) * t for i in range(4))


# Shared palette: every family has a highlight, a body, a shade and an
# outline tone so all pictures light and edge the same way.
BLUE = dict(hi=hexc('#8cc8f7'), mid=hexc('#3d8fe0'), lo=hexc('#1d5db5'),
            line=hexc('#143f7e'))
GREEN = dict(hi=hexc('#a4e46f'), mid=hexc('#4db334'), lo=hexc('#2b8a1f'),
             line=hexc('#1c5c14'))
RED = dict(hi=hexc('#ff9685'), mid=hexc('#e5483a'), lo=hexc('#b72a1f'),
           line=hexc('#7a1710'))
AMBER = dict(hi=hexc('#ffe395'), mid=hexc('#f4b93c'), lo=hexc('#d68f1a'),
             line=hexc('#87560b'))
PAPER = dict(hi=hexc('#ffffff'), mid=hexc('#eef2f7'), lo=hexc('#d3dbe6'),
             line=hexc('#6e7b8e'))
STEEL = dict(hi=hexc('#9aa6b6'), mid=hexc('#5d6878'), lo=hexc('#3a4350'),
             line=hexc('#232a33'))
WHITE = hexc('#ffffff')
INK = hexc('#4a5668')


def linear(x0, y0, x1, y1, *colours):
    """Linear gradient through evenly spaced colours from (x0,y0) to (x1,y1)."""
    dx, dy = x1 - x0, y1 - y0
    l2 = dx * dx + dy * dy or 1.0
    n = len(colours) - 1

    def paint(x, y):
        t = ((x - x0) * dx + (y - y0) * dy) / l2
        if t <= 0.0:
            return colours[0]
        if t >= 1.0:
            return colours[-1]
        t *= n
        i = int(t)
        return mix(colours[i], colours[i + 1], t - i)
    return paint


def radial(cx, cy, r, *colours):
    """Radial gradient through evenly spaced colours from the centre out to r."""
    n = len(colours) - 1

    def paint(x, y):
        t = math.hypot(x - cx, y - cy) / r
        if t >= 1.0:
            return colours[-1]
        t *= n
        i = int(t)
        return mix(colours[i], colours[i + 1], t - i)
    return paint


# --------------------------------------------------------------------------
# Shapes: a signed distance function (negative inside) plus a bounding box,
# both in design units.

class Shape:
    __slots__ = ('sd', 'box')

    def __init__(self, sd, box):
        self.sd = sd
        self.box = box

    def __or__(self, o):
        a, b = self.sd, o.sd
        return Shape(lambda x, y: min(a(x, y), b(x, y)),
                     (min(self.box[0], o.box[0]), min(self.box[1], o.box[1]),
                      max(self.box[2], o.box[2]), max(self.box[3], o.box[3])))

    def __and__(self, o):
        a, b = self.sd, o.sd
        return Shape(lambda x, y: max(a(x, y), b(x, y)),
                     (max(self.box[0], o.box[0]), max(self.box[1], o.box[1]),
                      min(self.box[2], o.box[2]), min(self.box[3], o.box[3])))

    def __sub__(self, o):
        a, b = self.sd, o.sd
        return Shape(lambda x, y: max(a(x, y), -b(x, y)), self.box)

    def grow(self, r):
        """Offset the outline outwards by r units (inwards if negative)."""
        a = self.sd
        x0, y0, x1, y1 = self.box
        return Shape(lambda x, y: a(x, y) - r, (x0 - r, y0 - r, x1 + r, y1 + r))

    def moved(self, dx, dy):
        a = self.sd
        x0, y0, x1, y1 = self.box
        return Shape(lambda x, y: a(x - dx, y - dy),
                     (x0 + dx, y0 + dy, x1 + dx, y1 + dy))


def circle(cx, cy, r):
    hyp = math.hypot
    return Shape(lambda x, y: hyp(x - cx, y - cy) - r,
                 (cx - r, cy - r, cx + r, cy + r))


def ring(cx, cy, r, w):
    """Circle outline of radius r (centre of the band) and width w."""
    hyp = math.hypot
    h = w / 2.0
    return Shape(lambda x, y: abs(hyp(x - cx, y - cy) - r) - h,
                 (cx - r - h, cy - r - h, cx + r + h, cy + r + h))


def ellipse(cx, cy, rx, ry):
    # Scaled circle distance: not exact, but smooth and good enough for
    # highlights and glows.
    m = min(rx, ry)
    hyp = math.hypot
    return Shape(lambda x, y: (hyp((x - cx) / rx, (y - cy) / ry) - 1.0) * m,
                 (cx - rx, cy - ry, cx + rx, cy + ry))


def rrect(x0, y0, x1, y1, r=0.0):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hw, hh = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r
    hyp = math.hypot

    def sd(x, y):
        qx = abs(x - cx) - hw
        qy = abs(y - cy) - hh
        if qx > 0.0:
            return (hyp(qx, qy) if qy > 0.0 else qx) - r
        if qy > 0.0:
            return qy - r
        return (qx if qx > qy else qy) - r
    return Shape(sd, (x0, y0, x1, y1))


def capsule(ax, ay, bx, by, w):
    """Line segment from a to b, w wide, with round caps."""
    ex, ey = bx - ax, by - ay
    l2 = ex * ex + ey * ey or 1.0
    h = w / 2.0
    hyp = math.hypot

    def sd(x, y):
        px, py = x - ax, y - ay
        t = (px * ex + py * ey) / l2
        t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
        return hyp(px - ex * t, py - ey * t) - h
    return Shape(sd, (min(ax, bx) - h, min(ay, by) - h,
                      max(ax, bx) + h, max(ay, by) + h))


def polygon(*pts):
    """Any simple polygon, given as (x, y) corner points."""
    n = len(pts)
    edges = [(pts[i][0], pts[i][1], pts[(i + 1) % n][0] - pts[i][0],
              pts[(i + 1) % n][1] - pts[i][1], pts[(i + 1) % n][1])
             for i in range(n)]
    edges = [(ax, ay, ex, ey, by, ex * ex + ey * ey or 1.0)
             for ax, ay, ex, ey, by in edges]
    sqrt = math.sqrt

    def sd(x, y):
        best = 1e30
        inside = False
        for ax, ay, ex, ey, by, l2 in edges:
            wx, wy = x - ax, y - ay
            t = (wx * ex + wy * ey) / l2
            t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
            dx, dy = wx - ex * t, wy - ey * t
            d = dx * dx + dy * dy
            if d < best:
                best = d
            if (ay <= y) != (by <= y):
                # crossing test for the even-odd rule
                xc = ax + ex * (y - ay) / ey
                if x < xc:
                    inside = not inside
        d = sqrt(best)
        return -d if inside else d
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(sd, (min(xs), min(ys), max(xs), max(ys)))


def arc(cx, cy, r, a0, a1, w):
    """Circular arc, w wide with round ends, running counter-clockwise from
    angle a0 to a1 (degrees, 0 = east, 90 = north)."""
    span = (a1 - a0) % 360.0
    p0 = (cx + r * math.cos(math.radians(a0)), cy - r * math.sin(math.radians(a0)))
    p1 = (cx + r * math.cos(math.radians(a1)), cy - r * math.sin(math.radians(a1)))
    h = w / 2.0
    hyp, atan2, deg = math.hypot, math.atan2, math.degrees

    def sd(x, y):
        dx, dy = x - cx, y - cy
        if (deg(atan2(-dy, dx)) - a0) % 360.0 <= span:
            return abs(hyp(dx, dy) - r) - h
        return min(hyp(x - p0[0], y - p0[1]), hyp(x - p1[0], y - p1[1])) - h
    return Shape(sd, (cx - r - h, cy - r - h, cx + r + h, cy + r + h))


# --------------------------------------------------------------------------
# Raster: premultiplied RGBA floats, drawn into through shapes.

class Raster:
    def __init__(self, w, h, scale=1.0):
        self.w, self.h, self.s = w, h, float(scale)
        n = w * h
        self.r = [0.0] * n
        self.g = [0.0] * n
        self.b = [0.0] * n
        self.a = [0.0] * n

    def px(self, n=1.0):
        """n pixels expressed in design units."""
        return n / self.s

    def fill(self, shape, paint, inset=0.0, feather=1.0, opacity=1.0,
             stroke=None):
        """Paint a shape.

        inset   shrink the shape by this many pixels (negative grows it)
        feather width of the edge ramp in pixels (1 = crisp anti-aliasing,
                larger values give soft glows and shadows)
        stroke  if set, paint only a band this many pixels wide just inside
                the (inset) edge: an outline that never spills outside
        paint   an (r, g, b, a) tuple or a function (x, y) -> tuple
        """
        s = self.s
        inv = 1.0 / s
        margin = feather + 1.0 - min(inset, 0.0)
        x0, y0, x1, y1 = shape.box
        px0 = max(0, int(math.floor(x0 * s - margin)))
        py0 = max(0, int(math.floor(y0 * s - margin)))
        px1 = min(self.w, int(math.ceil(x1 * s + margin)))
        py1 = min(self.h, int(math.ceil(y1 * s + margin)))
        const = not callable(paint)
        if const:
            pr, pg, pb, pa = paint
        sd = shape.sd
        R, G, B, A = self.r, self.g, self.b, self.a
        half = stroke / 2.0 if stroke else 0.0
        kf = 1.0 / feather
        for py in range(py0, py1):
            y = (py + 0.5) * inv
            row = py * self.w
            for px in range(px0, px1):
                x = (px + 0.5) * inv
                d = sd(x, y) * s + inset
                if stroke:
                    d = abs(d + half) - half
                c = 0.5 - d * kf
                if c <= 0.0:
                    continue
                if c > 1.0:
                    c = 1.0
                if not const:
                    pr, pg, pb, pa = paint(x, y)
                a = pa * c * opacity
                k = 1.0 - a
                i = row + px
                R[i] = pr * a + R[i] * k
                G[i] = pg * a + G[i] * k
                B[i] = pb * a + B[i] * k
                A[i] = a + A[i] * k

    def blit(self, src, ox, oy):
        """Composite another raster over this one at pixel offset (ox, oy)."""
        for y in range(src.h):
            ty = oy + y
            if not 0 <= ty < self.h:
                continue
            for x in range(src.w):
                tx = ox + x
                if not 0 <= tx < self.w:
                    continue
                j = y * src.w + x
                a = src.a[j]
                if a <= 0.0:
                    continue
                i = ty * self.w + tx
                k = 1.0 - a
                self.r[i] = src.r[j] + self.r[i] * k
                self.g[i] = src.g[j] + self.g[i] * k
                self.b[i] = src.b[j] + self.b[i] * k
                self.a[i] = a + self.a[i] * k

    def rgba8(self):
        """Rows top-down of straight-alpha (r, g, b, a) byte tuples."""
        out = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                i = y * self.w + x
                a = self.a[i]
                a8 = int(a * 255.0 + 0.5)
                if a8 <= 0:
                    row.append((0, 0, 0, 0))
                    continue
                k = 255.0 / a
                row.append((min(255, int(self.r[i] * k + 0.5)),
                            min(255, int(self.g[i] * k + 0.5)),
                            min(255, int(self.b[i] * k + 0.5)),
                            min(255, a8)))
            out.append(row)
        return out


# --------------------------------------------------------------------------
# Shared drawing helpers

def small(c):
    """True when drawing the 16-px image, where details are dropped."""
    return c.s <= 0.5


def body(c, shape, fam, y0, y1, gloss=True):
    """Fill a shape XP-style: vertical gradient, a faint light line just inside
    the edge, and a 1-px darker outline."""
    c.fill(shape, linear(0, y0, 0, y1, fam['hi'], fam['mid'], fam['lo']))
    if gloss:
        c.fill(shape, alpha(WHITE, 0.25 if small(c) else 0.45), inset=1.0, stroke=1.0)
    c.fill(shape, fam['line'], stroke=1.0)


def drop_shadow(c, shape, strength=0.28):
    """Soft shadow down and to the right; just a faint 1-px lip at 16 px."""
    if small(c):
        c.fill(shape.moved(0, c.px(1)), (0, 0, 0, strength * 0.45), feather=1.2)
    else:
        c.fill(shape.moved(c.px(0.5), c.px(1)), (0, 0, 0, strength), feather=2.0)


def badge(c, cx, cy, r, fam):
    """Round glossy badge, used for the action markers at bottom right."""
    disc = circle(cx, cy, r)
    drop_shadow(c, disc)
    body(c, disc, fam, cy - r, cy + r)
    # a soft glint across the upper half
    if not small(c):
        glint = ellipse(cx, cy - r * 0.45, r * 0.72, r * 0.45) & disc.grow(-c.px(1.5))
        c.fill(glint, linear(0, cy - r, 0, cy, alpha(WHITE, 0.55), alpha(WHITE, 0.0)))


def magnifier(c, cx, cy, r):
    """Magnifying glass with its lens centred at (cx, cy), handle to the
    bottom right."""
    tiny = small(c)
    rim = max(r * 0.3, c.px(1.6))
    k = 1.0 / math.sqrt(2.0)
    h0 = r + rim * 0.2
    h1 = r * 2.05
    hw = max(r * 0.55, c.px(2.2))
    handle = capsule(cx + h0 * k, cy + h0 * k, cx + h1 * k, cy + h1 * k, hw)
    lens = circle(cx, cy, r + rim / 2.0)
    drop_shadow(c, lens | handle)
    c.fill(handle, linear(cx + r * k - hw, cy + r * k, cx + r * k + hw, cy + r * k - hw,
                          STEEL['lo'], STEEL['hi'], STEEL['lo']))
    c.fill(handle, STEEL['line'], stroke=1.0)
    glass = circle(cx, cy, r - rim / 2.0)
    c.fill(glass, linear(cx - r, cy - r, cx + r, cy + r,
                         alpha(hexc('#e6f4ff'), 0.85), alpha(hexc('#9fd0f5'), 0.7)))
    if not tiny:
        shine = arc(cx, cy, r * 0.55, 105, 165, max(r * 0.22, c.px(1.2)))
        c.fill(shine, alpha(WHITE, 0.95))
    band = ring(cx, cy, r, rim)
    c.fill(band, linear(cx - r, cy - r, cx + r, cy + r,
                        hexc('#c9d2de'), hexc('#7d8898'), hexc('#4b5564')))
    c.fill(band, STEEL['line'], stroke=1.0)


def iso_box(c, cx, cy, w, h, faces, outline):
    """Axis-aligned box in isometric view.  (cx, cy) is the far top corner,
    w the half width, h the height; faces = (top, left, right) paints."""
    top = polygon((cx, cy), (cx + w, cy + w / 2.0), (cx, cy + w), (cx - w, cy + w / 2.0))
    left = polygon((cx - w, cy + w / 2.0), (cx, cy + w), (cx, cy + w + h),
                   (cx - w, cy + w / 2.0 + h))
    right = polygon((cx, cy + w), (cx + w, cy + w / 2.0), (cx + w, cy + w / 2.0 + h),
                    (cx, cy + w + h))
    outer = polygon((cx, cy), (cx + w, cy + w / 2.0), (cx + w, cy + w / 2.0 + h),
                    (cx, cy + w + h), (cx - w, cy + w / 2.0 + h), (cx - w, cy + w / 2.0))
    drop_shadow(c, outer)
    # Faces are grown by a hair so neighbours overlap and no seam shows.
    hair = c.px(0.35)
    c.fill(left.grow(hair), faces[1])
    c.fill(right.grow(hair), faces[2])
    c.fill(top.grow(hair), faces[0])
    if small(c):
        c.fill(outer, outline, stroke=1.0)
        return outer
    # light front edges, then the silhouette outline
    edge = alpha(WHITE, 0.55)
    c.fill(capsule(cx - w, cy + w / 2.0, cx, cy + w, c.px(1)), edge)
    c.fill(capsule(cx, cy + w, cx + w, cy + w / 2.0, c.px(1)), edge)
    c.fill(capsule(cx, cy + w, cx, cy + w + h, c.px(0.9)), alpha(outline, 0.5))
    c.fill(outer, outline, stroke=1.0)
    return outer


# --------------------------------------------------------------------------
# Icons (48-unit design grid)

def icon_app(c):
    tiny = small(c)
    tile = rrect(3, 3, 45, 45, 9 if tiny else 10)
    drop_shadow(c, tile)
    body(c, tile, BLUE, 3, 45)
    if not tiny:
        gloss = ellipse(24, 9, 30, 17) & tile.grow(-c.px(1.5))
        c.fill(gloss, linear(0, 3, 0, 24, alpha(WHITE, 0.42), alpha(WHITE, 0.05)))
    # gauge: open dial, scale marks, needle and hub
    cx, cy, r = 24, 27, 13.5
    if tiny:
        cx, cy, r = 24, 25.5, 12
    shade = alpha(BLUE['line'], 0.55)
    dial = arc(cx, cy, r, -35, 215, 6.0 if tiny else 4.5)
    a = math.radians(50)
    needle = capsule(cx, cy, cx + (r - 3) * math.cos(a), cy - (r - 3) * math.sin(a),
                     4.5 if tiny else 3.4)
    hub = circle(cx, cy, 4.5 if tiny else 4.2)
    if not tiny:
        c.fill(dial.moved(0, c.px(1)), shade)
        c.fill((needle | hub).moved(0, c.px(1)), shade)
    c.fill(dial, WHITE)
    if not tiny:
        for ang in (30, 90, 150):
            t = math.radians(ang)
            tick = capsule(cx + (r - 5.5) * math.cos(t), cy - (r - 5.5) * math.sin(t),
                           cx + (r - 7.5) * math.cos(t), cy - (r - 7.5) * math.sin(t), 2.2)
            c.fill(tick, alpha(WHITE, 0.8))
        # a warm accent at the top end of the scale
        c.fill(arc(cx, cy, r, -35, 5, 4.5), AMBER['mid'])
    c.fill(needle, WHITE)
    c.fill(hub, WHITE)
    if not tiny:
        c.fill(circle(cx, cy, 1.7), BLUE['mid'])


def icon_clean(c):
    tiny = small(c)
    cw = AMBER
    iso_box(c, 21, 5, 17, 19,
            (linear(0, 5, 0, 22, cw['hi'], cw['mid']),
             linear(0, 13, 0, 41, hexc('#f0b24a'), hexc('#d8901f')),
             linear(0, 13, 0, 41, hexc('#c98320'), hexc('#a86612'))),
            cw['line'])
    # packing tape across the lid
    if not tiny:
        tape = polygon((29.5, 9.25), (33.5, 11.25), (16.5, 19.75), (12.5, 17.75))
        c.fill(tape, alpha(hexc('#fff4d6'), 0.85))
    # remove marker
    bx, by, br = 34.5, 34.5, 12
    badge(c, bx, by, br, RED)
    bar = rrect(bx - 7.5, by - 1.5, bx + 7.5, by + 1.5, 0.0) if tiny else \
        rrect(bx - 6.5, by - 2.1, bx + 6.5, by + 2.1, 1.0)
    if not tiny:
        c.fill(bar.moved(0, c.px(1)), alpha(RED['line'], 0.6))
    c.fill(bar, WHITE)


def icon_files(c):
    tiny = small(c)
    sheet = polygon((6, 3), (28.5, 3), (39, 13.5), (39, 45), (6, 45))
    drop_shadow(c, sheet)
    c.fill(sheet, linear(6, 3, 39, 45, PAPER['hi'], PAPER['mid'], PAPER['lo']))
    c.fill(sheet, alpha(WHITE, 0.9), inset=1.0, stroke=1.0)
    c.fill(sheet, PAPER['line'], stroke=1.0)
    fold = polygon((28.5, 3), (28.5, 13.5), (39, 13.5))
    c.fill(fold, linear(28.5, 13.5, 33, 8, PAPER['lo'], hexc('#f7f9fc')))
    c.fill(fold, PAPER['line'], stroke=1.0)
    # lines of text: three bold ones at 16 px, finer ones above that
    if tiny:
        for y, xb in ((9, 24), (15, 30), (21, 18)):
            c.fill(rrect(12, y, xb, y + 3), hexc('#8d9bb0'))
    else:
        for i, xb in enumerate((24, 32, 33, 27, 22)):
            y = 10.5 + i * 6
            c.fill(rrect(12, y, xb, y + 2.2, 1.1), hexc('#a7b3c3'))
    magnifier(c, 28.5, 28.5, 10.5)


def icon_registry(c):
    tiny = small(c)
    teal = dict(hi=hexc('#9fe6ee'), mid=hexc('#3fb6c9'), lo=hexc('#1d8197'),
                line=hexc('#0f5463'))

    def faces(f):
        return (linear(0, 0, 0, 48, f['hi'], f['mid']),
                linear(0, 0, 0, 48, f['mid'], f['lo']),
                linear(0, 0, 0, 48, f['lo'], f['line']))
    if tiny:
        # no room for the glass at 16 px: bigger blocks read better
        w, h = 10.5, 9
        iso_box(c, 13.5, 21, w, h, faces(BLUE), BLUE['line'])
        iso_box(c, 34.5, 21, w, h, faces(teal), teal['line'])
        iso_box(c, 24, 6, w, h, faces(RED), RED['line'])
    else:
        w, h = 9.5, 10
        iso_box(c, 12, 19, w, h, faces(BLUE), BLUE['line'])
        iso_box(c, 31, 19, w, h, faces(teal), teal['line'])
        iso_box(c, 21.5, 4, w, h, faces(RED), RED['line'])
        magnifier(c, 31, 31, 9.5)


def icon_startup(c):
    tiny = small(c)
    cx, cy, r = 21, 21, 18
    face = circle(cx, cy, r)
    drop_shadow(c, face)
    c.fill(face, linear(0, cy - r, 0, cy + r, BLUE['hi'], BLUE['mid'], BLUE['lo']))
    c.fill(face, BLUE['line'], stroke=1.0)
    dial = circle(cx, cy, r - (3.5 if tiny else 4.2))
    c.fill(dial, radial(cx - 4, cy - 5, r, WHITE, PAPER['mid'], PAPER['lo']))
    if not tiny:
        c.fill(dial, alpha(BLUE['line'], 0.8), stroke=1.0)
        for k in range(12):
            a = math.radians(k * 30)
            r0 = r - 6.5
            r1 = r - (9.0 if k % 3 == 0 else 7.6)
            c.fill(capsule(cx + r0 * math.cos(a), cy - r0 * math.sin(a),
                           cx + r1 * math.cos(a), cy - r1 * math.sin(a),
                           1.8 if k % 3 == 0 else 1.2), INK)
        hands = capsule(cx, cy, cx, cy - (r - 8.5), 2.6) | \
            capsule(cx, cy, cx - 6.5, cy - 3.0, 2.6)
    else:
        hands = rrect(19.5, 10.5, 22.5, 22.5) | rrect(13.5, 19.5, 22.5, 22.5)
    c.fill(hands, INK)
    if not tiny:
        c.fill(circle(cx, cy, 2.0), INK)
    # go marker
    bx, by, br = (34.5, 34.5, 12.5) if tiny else (34, 34, 12)
    badge(c, bx, by, br, GREEN)
    if tiny:
        tri = polygon((bx - 4, by - 6.5), (bx + 6.5, by), (bx - 4, by + 6.5))
    else:
        tri = polygon((bx - 3.6, by - 6.6), (bx + 6.6, by), (bx - 3.6, by + 6.6))
        c.fill(tri.moved(0, c.px(1)), alpha(GREEN['line'], 0.6))
    c.fill(tri, WHITE)


def icon_tweak(c):
    tiny = small(c)
    panel = rrect(3, 6, 45, 42, 6) if not tiny else rrect(3, 3, 45, 45, 4.5)
    drop_shadow(c, panel)
    c.fill(panel, linear(0, 6, 0, 42, PAPER['hi'], PAPER['mid'], PAPER['lo']))
    c.fill(panel, alpha(WHITE, 0.9), inset=1.0, stroke=1.0)
    c.fill(panel, PAPER['line'], stroke=1.0)
    if tiny:
        # one-pixel grooves and 3x3 knobs, all on whole pixels
        for y, kx, fam in ((12, 28.5, BLUE), (24, 16.5, AMBER), (33, 34.5, GREEN)):
            c.fill(rrect(9, y, 39, y + 3), hexc('#8a95a5'))
            c.fill(rrect(9, y, kx, y + 3), fam['mid'])
            knob = rrect(kx - 4.5, y - 3, kx + 4.5, y + 6)
            c.fill(knob, fam['mid'])
            c.fill(knob, fam['line'], stroke=1.0)
        return
    knobs = ((15, 30, BLUE), (24, 16, AMBER), (33, 33, GREEN))
    for y, kx, fam in knobs:
        groove = rrect(9, y - 1.5, 39, y + 1.5, 1.5)
        c.fill(groove, hexc('#7f8a9a'))
        c.fill(rrect(9, y - 1.5, kx, y + 1.5, 1.5), fam['mid'])
        c.fill(groove, alpha(STEEL['line'], 0.6), stroke=1.0)
    for y, kx, fam in knobs:
        knob = rrect(kx - 3.5, y - 5, kx + 3.5, y + 5, 2.2)
        drop_shadow(c, knob, strength=0.25)
        body(c, knob, fam, y - 5, y + 5)


ICONS = (
    ('app.ico', icon_app),
    ('page_clean.ico', icon_clean),
    ('page_files.ico', icon_files),
    ('page_registry.ico', icon_registry),
    ('page_startup.ico', icon_startup),
    ('page_tweak.ico', icon_tweak),
)
ICON_SIZES = (16, 32, 48)


def render_icon(draw, size):
    c = Raster(size, size, size / 48.0)
    draw(c)
    return c


# --------------------------------------------------------------------------
# Splash

SPLASH_W, SPLASH_H = 380, 230


def draw_splash():
    w, h = SPLASH_W, SPLASH_H
    c = Raster(w, h)
    band = 152  # the lower third stays plain for the status text
    top0, top1 = hexc('#1b4f9c'), hexc('#3d8fe0')
    low0, low1 = hexc('#f5f8fc'), hexc('#e2e9f2')
    # Background: a diagonal blue gradient above, a pale panel below.
    R, G, B, A = c.r, c.g, c.b, c.a
    for y in range(h):
        row = y * w
        for x in range(w):
            if y < band:
                t = (x * 0.55 + (band - y) * 1.0) / (w * 0.55 + band)
                col = mix(top1, top0, t)
            else:
                col = mix(low0, low1, (y - band) / (h - band))
            i = row + x
            R[i], G[i], B[i], A[i] = col[0], col[1], col[2], 1.0
    # a soft light behind the emblem
    c.fill(circle(96, 76, 60), alpha(hexc('#9fd0ff'), 0.35), feather=90)
    # sweeping arcs echoing the dial, fading out to the right
    for r, wdt, op in ((150, 2.0, 0.16), (178, 1.2, 0.12),
                       (206, 3.0, 0.08), (236, 1.0, 0.10)):
        c.fill(arc(96, 250, r, 12, 150, wdt) & rrect(0, 0, w, band, 0),
               alpha(WHITE, op))
    # the emblem: the program's dial on a large tile
    ex, ey, es = 52, 30, 90.0
    emb = Raster(int(es), int(es), es / 48.0)
    icon_app(emb)
    c.blit(emb, ex, ey)
    # edge between the picture and the text panel
    c.fill(rrect(0, band - 1, w, band, 0), hexc('#0f3b78'))
    c.fill(rrect(0, band, w, band + 1, 0), alpha(WHITE, 0.9))
    c.fill(rrect(0, band + 1, w, band + 3, 0), linear(0, band + 1, 0, band + 3,
                                                      alpha(hexc('#9fb1c8'), 0.45),
                                                      alpha(hexc('#9fb1c8'), 0.0)))
    # to the right: a fine rule and a row of beads in the tool colours
    c.fill(rrect(168, 74, 336, 76, 1.0), linear(168, 0, 336, 0, alpha(WHITE, 0.75),
                                                alpha(WHITE, 0.0)))
    for i, fam in enumerate((AMBER, BLUE, dict(BLUE, hi=hexc('#9fe6ee'),
                                                mid=hexc('#3fb6c9'),
                                                lo=hexc('#1d8197')),
                             GREEN, RED)):
        bead = circle(178 + i * 26, 98, 8)
        drop_shadow(c, bead, strength=0.35)
        c.fill(bead, linear(0, 90, 0, 106, fam['hi'], fam['mid'], fam['lo']))
        c.fill(bead, alpha(WHITE, 0.5), inset=1.0, stroke=1.0)
        c.fill(bead, alpha(BLUE['line'], 0.9), stroke=1.0)
    return c


def quantize(rows, ncolours=256):
    """Median-cut palette for a list of rows of (r, g, b).  Returns
    (palette, index rows).  Deterministic: ties resolve by sorted order."""
    counts = {}
    for row in rows:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    boxes = [sorted(counts)]

    def spread(box):
        best = (-1, 0)
        for ch in range(3):
            lo = min(p[ch] for p in box)
            hi = max(p[ch] for p in box)
            if hi - lo > best[0]:
                best = (hi - lo, ch)
        return best

    info = [spread(boxes[0]) + (sum(counts[p] for p in boxes[0]),)]
    while len(boxes) < ncolours:
        # split the box with the widest channel range, weighted by population
        pick, score = -1, 0.0
        for i, (rng, ch, pop) in enumerate(info):
            if len(boxes[i]) < 2 or rng == 0:
                continue
            sc = rng * math.sqrt(pop)
            if sc > score:
                pick, score = i, sc
        if pick < 0:
            break
        box = boxes[pick]
        ch = info[pick][1]
        box.sort(key=lambda p: (p[ch], p))
        half = info[pick][2] / 2.0
        acc, cut = 0, 1
        for j, p in enumerate(box):
            acc += counts[p]
            if acc >= half:
                cut = j + 1
                break
        cut = min(max(cut, 1), len(box) - 1)
        a, b = box[:cut], box[cut:]
        boxes[pick] = a
        boxes.append(b)
        info[pick] = spread(a) + (sum(counts[p] for p in a),)
        info.append(spread(b) + (sum(counts[p] for p in b),))
    palette, lookup = [], {}
    for i, box in enumerate(boxes):
        n = sum(counts[p] for p in box)
        palette.append(tuple(int(sum(p[ch] * counts[p] for p in box) / n + 0.5)
                             for ch in range(3)))
        for p in box:
            lookup[p] = i
    while len(palette) < ncolours:
        palette.append((0, 0, 0))
    return palette, [[lookup[p] for p in row] for row in rows]


# --------------------------------------------------------------------------
# File writers

def ico_bytes(images):
    """Icon file from straight-alpha RGBA rows, one entry per size.  Each
    image is the classic DIB form: BITMAPINFOHEADER with doubled height,
    bottom-up 32-bit BGRA colour rows, then the 1-bpp AND mask."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for rows in images:
        h, w = len(rows), len(rows[0])
        xor = bytearray()
        mask = bytearray()
        mask_stride = ((w + 31) // 32) * 4
        for row in reversed(rows):
            bits = bytearray(mask_stride)
            for x, (r, g, b, a) in enumerate(row):
                xor += bytes((b, g, r, a))
                if a < 128:
                    bits[x >> 3] |= 0x80 >> (x & 7)
            mask += bits
        header = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0,
                             len(xor) + len(mask), 0, 0, 0, 0)
        blob = header + bytes(xor) + bytes(mask)
        entries.append(struct.pack('<BBBBHHII', w % 256, h % 256, 0, 0, 1, 32,
                                   len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack('<HHH', 0, 1, len(images)) + b''.join(entries) + b''.join(blobs)


def bmp8_bytes(palette, index_rows):
    h, w = len(index_rows), len(index_rows[0])
    stride = (w + 3) & ~3
    pixels = bytearray()
    for row in reversed(index_rows):
        pixels += bytes(row) + bytes(stride - w)
    pal = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    off = 14 + 40 + len(pal)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(pixels),
                       2835, 2835, len(palette), 0)
    head = struct.pack('<2sIHHI', b'BM', off + len(pixels), 0, 0, off)
    return head + info + pal + bytes(pixels)


def bmp24_topdown_bytes(rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in rows:
        for r, g, b in row:
            pixels += bytes((b, g, r))
        pixels += bytes(stride - w * 3)
    info = struct.pack('<IiiHHIIiiII', 40, w, -h, 1, 24, 0, len(pixels),
                       2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    return head + info + bytes(pixels)


def png_bytes(rows):
    """RGB PNG from top-down rows of (r, g, b)."""
    h, w = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for p in row:
            raw += bytes(p[:3])

    def chunk(tag, data):
        return (struct.pack('>I', len(data)) + tag + data +
                struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff))
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))


# --------------------------------------------------------------------------
# Preview sheet

def preview(icons, splash_rows):
    """All icons at 48, 32 and 16 px on a light and a dark strip, splash below."""
    pad = 12
    cell = 48 + pad
    strip_w = pad + cell * len(icons)
    strip_h = pad + 48 + pad + 32 + pad + 16 + pad
    w = max(strip_w, SPLASH_W + 2 * pad)
    h = strip_h * 2 + SPLASH_H + pad * 2
    sheet = Raster(w, h)
    sheet.fill(rrect(0, 0, w, strip_h), hexc('#f3f4f6'))
    sheet.fill(rrect(0, strip_h, w, 2 * strip_h), hexc('#2b2f36'))
    sheet.fill(rrect(0, 2 * strip_h, w, h), hexc('#c8ccd2'))
    for s, base in enumerate((0, strip_h)):
        for i, sizes in enumerate(icons):
            x = pad + i * cell
            y = base + pad
            for size in ICON_SIZES[::-1]:
                sheet.blit(sizes[size], x + (48 - size) // 2, y)
                y += size + pad
    sy = 2 * strip_h + pad
    sx = (w - SPLASH_W) // 2
    for y, row in enumerate(splash_rows):
        for x, p in enumerate(row):
            i = (sy + y) * w + sx + x
            sheet.r[i], sheet.g[i], sheet.b[i] = p[0] / 255.0, p[1] / 255.0, p[2] / 255.0
    return [[p[:3] for p in row] for row in sheet.rgba8()]


# --------------------------------------------------------------------------
# Main Info page: page icon, list-row icon, header band, picture column

def icon_maininfo(c):
    """A monitor showing system facts: a bar chart and an info badge."""
    tiny = small(c)
    bezel = rrect(3, 5, 45, 35, 4 if not tiny else 3)
    stand = polygon((19, 34), (29, 34), (32, 42), (16, 42))
    foot = rrect(11, 41, 37, 45, 2)
    drop_shadow(c, bezel | stand | foot)
    body(c, stand | foot, STEEL, 34, 45, gloss=False)
    body(c, bezel, STEEL, 5, 35)
    screen = rrect(7, 9, 41, 31, 1.5)
    c.fill(screen, linear(0, 9, 0, 31, hexc('#5fb0f0'), BLUE['mid'], BLUE['lo']))
    c.fill(screen, BLUE['line'], stroke=1.0)
    bars = ((11, 23), (17, 17), (23, 20), (29, 13))
    for x, top in (bars if not tiny else bars[::2]):
        w = 4 if not tiny else 6
        c.fill(rrect(x, top, x + w, 28, 0.5), alpha(WHITE, 0.9))
    if not tiny:
        c.fill(ellipse(24, 11, 17, 4) & screen, alpha(WHITE, 0.18))
    bx, by, br = 36, 34, 9.5 if not tiny else 11
    badge(c, bx, by, br, GREEN)
    c.fill(circle(bx, by - 4.5, 1.6 if not tiny else 2.2), WHITE)
    c.fill(rrect(bx - 1.4, by - 1.5, bx + 1.4, by + 6, 0.8) if not tiny else
           rrect(bx - 2, by - 1.5, bx + 2, by + 7), WHITE)


def icon_inforow(c):
    """The list's row marker: a small blue disc with a white 'i'."""
    tiny = small(c)
    cx, cy, r = 24, 24, 19 if tiny else 18
    disc = circle(cx, cy, r)
    drop_shadow(c, disc)
    body(c, disc, BLUE, cy - r, cy + r)
    if tiny:
        c.fill(rrect(21, 9, 27, 15), WHITE)
        c.fill(rrect(21, 18, 27, 39), WHITE)
    else:
        c.fill(circle(cx, cy - 9.5, 3.2), WHITE)
        c.fill(rrect(cx - 3, cy - 3.5, cx + 3, cy + 12, 1.5), WHITE)


MAININFO_ICONS = (
    ('maininfo.ico', icon_maininfo),
    ('maininfo_row.ico', icon_inforow),
)

BAND_H = 52


def band(w):
    """The header band: a vertical gradient only, so that the three pieces
    meet without a seam and the middle one may be stretched sideways."""
    c = Raster(w, BAND_H)
    top, mid, low = hexc('#4a9ae6'), hexc('#2f78cf'), hexc('#1b4f9c')
    c.fill(rrect(-2, 0, w + 2, BAND_H), linear(0, 0, 0, BAND_H, top, mid, low), feather=0.5)
    c.fill(rrect(-2, 0, w + 2, 1), alpha(WHITE, 0.45), feather=0.5)
    c.fill(rrect(-2, BAND_H - 1, w + 2, BAND_H), hexc('#0f3b78'), feather=0.5)
    return c


def draw_top1():
    c = band(180)
    c.fill(circle(34, 26, 30), alpha(hexc('#9fd0ff'), 0.30), feather=30)
    emb = Raster(44, 44, 44 / 48.0)
    icon_app(emb)
    c.blit(emb, 12, 4)
    c.fill(rrect(66, 25, 180, 27, 1.0), linear(66, 0, 180, 0, alpha(WHITE, 0.0), alpha(WHITE, 0.55)))
    return c


def draw_top2():
    c = band(156)
    c.fill(rrect(-2, 25, 158, 27), alpha(WHITE, 0.55), feather=0.5)
    return c


def draw_top3():
    c = band(120)
    c.fill(rrect(0, 25, 28, 27, 1.0), linear(0, 0, 28, 0, alpha(WHITE, 0.55), alpha(WHITE, 0.0)))
    teal = dict(BLUE, hi=hexc('#9fe6ee'), mid=hexc('#3fb6c9'), lo=hexc('#1d8197'))
    for i, fam in enumerate((AMBER, BLUE, teal, GREEN, RED)):
        bead = circle(34 + i * 18, 26, 6.5)
        drop_shadow(c, bead, strength=0.35)
        c.fill(bead, linear(0, 19, 0, 33, fam['hi'], fam['mid'], fam['lo']))
        c.fill(bead, alpha(WHITE, 0.5), inset=1.0, stroke=1.0)
        c.fill(bead, alpha(BLUE['line'], 0.9), stroke=1.0)
    return c


SIDE_W, SIDE_H = 116, 62


def card():
    """Background of the pictures at the right of the list: a pale panel."""
    c = Raster(SIDE_W, SIDE_H)
    panel = rrect(0, 0, SIDE_W, SIDE_H)
    c.fill(panel, linear(0, 0, 0, SIDE_H, PAPER['hi'], PAPER['mid'], PAPER['lo']), feather=0.5)
    c.fill(panel, alpha(WHITE, 0.9), inset=1.0, stroke=1.0)
    c.fill(panel, PAPER['line'], stroke=1.0)
    return c


def draw_side_cpu():
    """A processor: a square package with pins on every side."""
    c = card()
    cx, cy, h = 58, 31, 19
    for k in range(7):
        t = -h + 5 + k * (2 * h - 10) / 6.0
        for pin in (capsule(cx + t, cy - h - 5, cx + t, cy - h, 2.2),
                    capsule(cx + t, cy + h, cx + t, cy + h + 5, 2.2),
                    capsule(cx - h - 5, cy + t, cx - h, cy + t, 2.2),
                    capsule(cx + h, cy + t, cx + h + 5, cy + t, 2.2)):
            c.fill(pin, linear(0, cy - h - 5, 0, cy + h + 5, hexc('#f2d98c'), hexc('#c9a23b')))
    chip = rrect(cx - h, cy - h, cx + h, cy + h, 3)
    drop_shadow(c, chip)
    body(c, chip, STEEL, cy - h, cy + h)
    die = rrect(cx - 10, cy - 10, cx + 10, cy + 10, 2)
    c.fill(die, linear(cx - 10, cy - 10, cx + 10, cy + 10, hexc('#c9d2de'), hexc('#8d99aa')))
    c.fill(die, STEEL['line'], stroke=1.0)
    c.fill(circle(cx - 13, cy + 13, 1.6), alpha(WHITE, 0.7))
    return c


def draw_side_memory():
    """A memory module: a green board with black chips and gold contacts."""
    c = card()
    x0, x1, y0, y1 = 10, 106, 16, 44
    board = rrect(x0, y0, x1, y1, 1.5) - rrect(55, y1 - 6, 59, y1 + 1, 1.0)
    drop_shadow(c, board)
    body(c, board, GREEN, y0, y1, gloss=False)
    for i in range(8):
        x = x0 + 7 + i * 11
        if 52 <= x <= 58:
            continue
        c.fill(rrect(x, y0 + 4, x + 8, y0 + 16, 1.0), linear(0, y0 + 4, 0, y0 + 16, hexc('#4a4f57'), hexc('#1e2227')))
    for i in range(22):
        x = x0 + 4 + i * 4.1
        if 54 <= x <= 60:
            continue
        c.fill(rrect(x, y1 - 6, x + 2.4, y1 - 1), hexc('#e0b94a'))
    return c


def draw_side_disk():
    """A hard disk drive seen from above: case, platter and arm."""
    c = card()
    case = rrect(30, 6, 86, 56, 4)
    drop_shadow(c, case)
    body(c, case, STEEL, 6, 56)
    platter = circle(58, 27, 17)
    c.fill(platter, radial(52, 21, 22, hexc('#f4f7fb'), hexc('#b9c3d0'), hexc('#8893a3')))
    c.fill(platter, STEEL['line'], stroke=1.0)
    c.fill(ring(58, 27, 11, 0.8), alpha(WHITE, 0.6))
    c.fill(circle(58, 27, 3.5), STEEL['mid'])
    c.fill(capsule(79, 48, 64, 33, 3.2), hexc('#d6dbe2'))
    c.fill(circle(79, 48, 3.5), STEEL['lo'])
    c.fill(circle(75, 51, 1.4), GREEN['hi'])
    return c


def bmp24_bytes(rows):
    """24-bit bottom-up BMP from top-down rows of (r, g, b)."""
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b in row:
            pixels += bytes((b, g, r))
        pixels += bytes(stride - w * 3)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
    return head + info + bytes(pixels)


def write_maininfo_art(write):
    for name, draw in MAININFO_ICONS:
        write(name, ico_bytes([render_icon(draw, s).rgba8() for s in ICON_SIZES]))
    for name, draw in (('maininfo_top1.bmp', draw_top1), ('maininfo_top2.bmp', draw_top2),
                       ('maininfo_top3.bmp', draw_top3), ('maininfo_side1.bmp', draw_side_cpu),
                       ('maininfo_side2.bmp', draw_side_memory), ('maininfo_side3.bmp', draw_side_disk)):
        write(name, bmp24_bytes([[p[:3] for p in row] for row in draw().rgba8()]))


# --------------------------------------------------------------------------

def main(argv):
    if len(argv) != 2:
        sys.stderr.write('usage: make_art.py OUTDIR\n')
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)

    def write(name, data):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)

    rendered = []
    for name, draw in ICONS:
        sizes = {s: render_icon(draw, s) for s in ICON_SIZES}
        rendered.append(sizes)
        write(name, ico_bytes([sizes[s].rgba8() for s in ICON_SIZES]))

    splash = draw_splash()
    rgb = [[p[:3] for p in row] for row in splash.rgba8()]
    palette, index_rows = quantize(rgb)
    write('splash.bmp', bmp8_bytes(palette, index_rows))
    # the 24-bit copy carries exactly the palettized pixels
    flat = [[palette[i] for i in row] for row in index_rows]
    write('splash_topdown.bmp', bmp24_topdown_bytes(flat))

    write('preview.png', png_bytes(preview(rendered, flat)))
    write_maininfo_art(write)

    # Each page or program keeps its pictures in a script of its own,
    # art/<area>_art.py, with a function write_art(write) that may use the
    # drawing helpers of this module (import make_art).
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    for script in sorted(glob.glob(os.path.join(here, '*_art.py'))):
        if os.path.basename(script) == 'make_art.py':
            continue
        module = importlib.import_module(os.path.splitext(os.path.basename(script))[0])
        module.write_art(write)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
