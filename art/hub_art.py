"""Pictures and sounds of the hub (ombrell).

hub_app.ico        the window icon (an umbrella over the suite)
hub_program<i>.ico the five program buttons
hub_page<i><j>.ico the five page buttons of each program (its picture with
                   the page number on a badge)
hub_banner.bmp     the main page's header, hub_options.bmp the options page's
hub_frame.bmp      the 90 x 97 highlight behind the chosen page button
hub_click.wav      the short click of a page change
hub_launch.wav     the rising chime of a launch
"""
import math
import struct

import make_art as m
from make_art import (Raster, alpha, capsule, circle, ellipse, hexc, linear, polygon, radial, rrect,
                      ring, WHITE, BLUE, GREEN, RED, AMBER, STEEL, PAPER)

TEAL = dict(hi=hexc('#9fe6ee'), mid=hexc('#3fb6c9'), lo=hexc('#1d8197'), line=hexc('#125a6a'))
PURPLE = dict(hi=hexc('#d6b4ff'), mid=hexc('#8a5ad8'), lo=hexc('#5b33a3'), line=hexc('#3a1d6e'))


def icon_umbrella(c):
    canopy = (circle(24, 26, 20) & rrect(0, 0, 48, 26))
    for x in (12, 24, 36):
        canopy = canopy - circle(x, 30, 6.2)
    m.drop_shadow(c, canopy)
    m.body(c, canopy, BLUE, 6, 26)
    if not m.small(c):
        for x in (16, 32):
            c.fill(capsule(24, 7, x, 24, 1.2), alpha(WHITE, 0.5))
    c.fill(capsule(24, 24, 24, 40, 3.2), STEEL['mid'])
    c.fill(m.arc(28, 40, 4, 180, 360, 3.2), STEEL['mid'])
    c.fill(circle(24, 5.5, 2.2), AMBER['mid'])


def icon_shield(c):
    shield = polygon((24, 3), (42, 9), (40, 28), (24, 45), (8, 28), (6, 9))
    m.drop_shadow(c, shield)
    m.body(c, shield, GREEN, 3, 45)
    c.fill(capsule(16, 24, 22, 31, 3.6), WHITE)
    c.fill(capsule(22, 31, 33, 16, 3.6), WHITE)


def icon_ramdrive(c):
    case = rrect(5, 12, 43, 38, 4)
    m.drop_shadow(c, case)
    m.body(c, case, AMBER, 12, 38)
    for i in range(4):
        x = 9 + i * 8.5
        c.fill(rrect(x, 16, x + 6, 27, 1), linear(0, 16, 0, 27, hexc('#4a4f57'), hexc('#1e2227')))
    for i in range(8):
        x = 8 + i * 4.4
        c.fill(rrect(x, 31, x + 2.4, 36), hexc('#8a5a0c'))
    m.badge(c, 38, 38, 8, BLUE)
    c.fill(polygon((38, 33), (42, 38.5), (39, 38.5), (39, 43), (37, 43), (37, 38.5), (34, 38.5)), WHITE)


def icon_tide(c):
    disc = circle(24, 24, 20)
    m.drop_shadow(c, disc)
    c.fill(disc, radial(20, 18, 26, TEAL['hi'], TEAL['mid'], TEAL['lo']))
    wave = (disc & rrect(0, 26, 48, 48))
    c.fill(wave, alpha(BLUE['lo'], 0.75))
    c.fill(m.arc(16, 30, 8, 20, 160, 3.0), alpha(WHITE, 0.85))
    c.fill(m.arc(32, 30, 8, 20, 160, 3.0), alpha(WHITE, 0.85))
    c.fill(disc, TEAL['line'], stroke=1.0)


def icon_lock(c):
    c.fill(m.arc(24, 20, 10, 0, 180, 5.0), STEEL['mid'])
    c.fill(rrect(13.5, 19, 18.5, 24), STEEL['mid'])
    c.fill(rrect(29.5, 19, 34.5, 24), STEEL['mid'])
    box = rrect(8, 22, 40, 44, 4)
    m.drop_shadow(c, box)
    m.body(c, box, PURPLE, 22, 44)
    c.fill(circle(24, 31, 3.5), PURPLE['line'])
    c.fill(capsule(24, 32, 24, 38, 2.6), PURPLE['line'])


PROGRAMS = (m.icon_app, icon_shield, icon_ramdrive, icon_tide, icon_lock)

# Seven-segment digits on a 10 x 16 box: segments a b c d e f g.
SEGMENTS = {1: 'bc', 2: 'abged', 3: 'abgcd', 4: 'fgbc', 5: 'afgcd'}
SEG = {'a': ((0, 0), (10, 0)), 'b': ((10, 0), (10, 8)), 'c': ((10, 8), (10, 16)),
       'd': ((0, 16), (10, 16)), 'e': ((0, 8), (0, 16)), 'f': ((0, 0), (0, 8)),
       'g': ((0, 8), (10, 8))}


def digit(c, n, x0, y0, scale, colour):
    for s in SEGMENTS[n]:
        (ax, ay), (bx, by) = SEG[s]
        c.fill(capsule(x0 + ax * scale, y0 + ay * scale, x0 + bx * scale, y0 + by * scale, 2.8), colour)


def page_icon(draw, page):
    def paint(c):
        inner = Raster(c.w, c.h, c.s * 0.82)
        draw(inner)
        c.blit(inner, 0, 0)
        m.badge(c, 36, 36, 11, RED)
        digit(c, page, 32.5, 30.5, 0.7, WHITE)
    return paint


def frame_bitmap():
    c = Raster(90, 97)
    c.fill(rrect(0, 0, 90, 97), hexc('#007ee6'), feather=0.5)
    c.fill(rrect(3, 3, 87, 94, 6), alpha(WHITE, 0.95), stroke=2.0)
    return [[p[:3] for p in row] for row in c.rgba8()]


def banner(w, h, title_icon):
    c = Raster(w, h)
    c.fill(rrect(-2, -2, w + 2, h + 2), linear(0, 0, 0, h, hexc('#4a9ae6'), hexc('#2f78cf'), hexc('#1b4f9c')),
           feather=0.5)
    c.fill(circle(60, h / 2, h), alpha(hexc('#9fd0ff'), 0.25), feather=h * 0.8)
    c.fill(rrect(-2, h - 2, w + 2, h), hexc('#0f3b78'), feather=0.5)
    size = h - 16
    emb = Raster(size, size, size / 48.0)
    title_icon(emb)
    c.blit(emb, 14, 8)
    if h >= 80:
        for i, draw in enumerate(PROGRAMS):
            pic = Raster(40, 40, 40 / 48.0)
            draw(pic)
            c.blit(pic, w - 5 * 52 + i * 52 - 10, (h - 40) // 2)
    c.fill(rrect(size + 30, h / 2 - 1, w - 5 * 52 - 30 if h >= 80 else w - 20, h / 2 + 1, 1.0),
           linear(size + 30, 0, w - 200, 0, alpha(WHITE, 0.6), alpha(WHITE, 0.0)))
    return [[p[:3] for p in row] for row in c.rgba8()]


def wav(samples, rate=22050):
    data = bytes(max(0, min(255, int(128 + s * 127))) for s in samples)
    fmt = struct.pack('<HHIIHH', 1, 1, rate, rate, 1, 8)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
    return b'RIFF' + struct.pack('<I', len(body)) + body


def click():
    rate, n = 22050, 900
    return wav([math.sin(2 * math.pi * 1800 * i / rate) * math.exp(-i / 120.0) * 0.8 for i in range(n)])


def chime():
    rate = 22050
    out = []
    for k, f in enumerate((660, 880, 1320)):
        for i in range(2600):
            env = math.exp(-i / 900.0) * min(1.0, i / 60.0)
            out.append(0.45 * env * (math.sin(2 * math.pi * f * i / rate) + 0.3 * math.sin(4 * math.pi * f * i / rate)))
    return wav(out)


def write_art(write):
    write('hub_app.ico', m.ico_bytes([m.render_icon(icon_umbrella, s).rgba8() for s in (16, 32, 48)]))
    for i, draw in enumerate(PROGRAMS):
        write('hub_program%d.ico' % i, m.ico_bytes([m.render_icon(draw, s).rgba8() for s in (32, 48)]))
        for j in range(5):
            write('hub_page%d%d.ico' % (i, j), m.ico_bytes([m.render_icon(page_icon(draw, j + 1), 48).rgba8()]))
    write('hub_banner.bmp', m.bmp24_bytes(banner(560, 90, icon_umbrella)))
    write('hub_options.bmp', m.bmp24_bytes(banner(560, 56, icon_umbrella)))
    write('hub_frame.bmp', m.bmp24_bytes(frame_bitmap()))
    write('hub_click.wav', click())
    write('hub_launch.wav', chime())
