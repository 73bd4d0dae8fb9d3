"""Pictures of the control panel's tabs and its system list.

tdmk_tabs.bmp  nine 17 x 17 pictures side by side, one per tab: monitor,
               free, speed test, processes, boost, freeing options, general
               options, system, about
tdmk_info.bmp  the 25 x 25 picture of a row of the system list

Both are 24-bit bitmaps on a magenta key (255, 0, 255) that the image lists
take as transparent; edges are blended over the light face colour of the
tabs and lists so they stay smooth without an alpha channel.
"""

import math

import make_art as m

TAB = 17
KEY = (255, 0, 255)
FACE = (240, 240, 240)


def monitor(c):
    # a pie of free memory
    c.fill(m.circle(8.5, 8.5, 7.2), m.RED['mid'])
    c.fill(m.polygon((8.5, 8.5), (8.5, 0.8), (0.8, 0.8), (0.8, 16.2), (16.2, 16.2), (16.2, 8.5))
           & m.circle(8.5, 8.5, 7.2), m.BLUE['mid'])
    c.fill(m.circle(8.5, 8.5, 7.2), m.BLUE['line'], stroke=1.0)


def free(c):
    # a memory module with an arrow pointing out of it
    board = m.rrect(1, 8, 16, 15, 1.2)
    m.body(c, board, m.GREEN, 8, 15, gloss=False)
    for x in (3, 7, 11):
        c.fill(m.rrect(x, 10, x + 3, 13, 0.4), m.STEEL['lo'])
    c.fill(m.polygon((8.5, 0.5), (13.5, 5), (10.3, 5), (10.3, 7.5), (6.7, 7.5), (6.7, 5), (3.5, 5)),
           m.AMBER['lo'])


def speed(c):
    # a speedometer with its needle far to the right
    c.fill(m.arc(8.5, 10.5, 6.5, 0, 180, 2.4), m.linear(2, 0, 15, 0, m.GREEN['mid'], m.AMBER['mid'], m.RED['mid']))
    c.fill(m.capsule(8.5, 10.5, 13.2, 5.6, 1.6), m.STEEL['line'])
    c.fill(m.circle(8.5, 10.5, 1.8), m.STEEL['mid'])
    c.fill(m.rrect(2, 13.5, 15, 15, 0.5), m.STEEL['hi'])


def processes(c):
    # a window with a list of rows
    frame = m.rrect(1, 2, 16, 15, 1.0)
    c.fill(frame, m.PAPER['hi'])
    c.fill(m.rrect(1, 2, 16, 5, 1.0), m.BLUE['mid'])
    for y in (7, 10, 13):
        c.fill(m.rrect(3, y, 5, y + 1.4), m.GREEN['mid'])
        c.fill(m.rrect(6, y, 14, y + 1.4), m.INK)
    c.fill(frame, m.BLUE['line'], stroke=1.0)


def boost(c):
    # a lightning bolt
    bolt = m.polygon((10, 0.5), (3, 9.5), (8, 9.5), (6.5, 16.5), (14, 6.5), (9, 6.5), (11.5, 0.5))
    m.body(c, bolt, m.AMBER, 0.5, 16.5, gloss=False)


def gear(c, cx, cy, r, fam):
    teeth = m.circle(cx, cy, r - 1.6)
    for k in range(8):
        a = math.radians(k * 45.0)
        teeth = teeth | m.capsule(cx, cy, cx + r * math.cos(a), cy + r * math.sin(a), 1.4)
    shape = teeth - m.circle(cx, cy, r * 0.35)
    m.body(c, shape, fam, cy - r, cy + r, gloss=False)


def freeing_options(c):
    board = m.rrect(1, 10, 11, 15.5, 1.0)
    m.body(c, board, m.GREEN, 10, 15.5, gloss=False)
    gear(c, 11.5, 5.5, 5.0, m.STEEL)


def general_options(c):
    # two check boxes, one ticked
    for y in (1.5, 9.5):
        box = m.rrect(1.5, y, 7.5, y + 6, 0.8)
        c.fill(box, m.PAPER['hi'])
        c.fill(box, m.STEEL['line'], stroke=1.0)
        c.fill(m.rrect(9.5, y + 2.3, 16, y + 3.7, 0.5), m.INK)
    c.fill(m.capsule(2.8, 4.6, 4.3, 6.2, 1.3) | m.capsule(4.3, 6.2, 7.6, 1.2, 1.3), m.GREEN['lo'])


def system(c):
    # a computer screen on a stand
    screen = m.rrect(1, 1.5, 16, 12, 1.0)
    c.fill(screen, m.STEEL['mid'])
    c.fill(m.rrect(2.5, 3, 14.5, 10.5), m.linear(0, 3, 0, 10.5, m.BLUE['hi'], m.BLUE['lo']))
    c.fill(m.polygon((7, 12), (10, 12), (11, 14.5), (6, 14.5)), m.STEEL['lo'])
    c.fill(m.rrect(4, 14.5, 13, 16, 0.6), m.STEEL['mid'])


def about(c):
    disc = m.circle(8.5, 8.5, 7.5)
    m.body(c, disc, m.BLUE, 1, 16, gloss=False)
    c.fill(m.circle(8.5, 4.8, 1.3), m.WHITE)
    c.fill(m.rrect(7.4, 7.2, 9.6, 13.2, 0.5), m.WHITE)


TABS = (monitor, free, speed, processes, boost, freeing_options, general_options, system, about)


def info_row(c):
    # the system list's row picture: a small chip with its pins
    chip = m.rrect(5, 5, 20, 20, 1.5)
    for k in range(4):
        p = 7 + k * 3.6
        for shape in (m.rrect(p, 2, p + 1.6, 5), m.rrect(p, 20, p + 1.6, 23),
                      m.rrect(2, p, 5, p + 1.6), m.rrect(20, p, 23, p + 1.6)):
            c.fill(shape, m.STEEL['hi'])
    m.body(c, chip, m.STEEL, 5, 20, gloss=False)
    c.fill(m.rrect(9, 9, 16, 16, 0.8), m.GREEN['mid'])


def keyed(rows):
    """Straight-alpha rows -> RGB rows: faint pixels become the key colour,
    the rest are blended over the face colour."""
    out = []
    for row in rows:
        line = []
        for r, g, b, a in row:
            if a < 90:
                line.append(KEY)
                continue
            k = a / 255.0
            line.append(tuple(int(v * k + f * (1.0 - k) + 0.5) for v, f in zip((r, g, b), FACE)))
        out.append(line)
    return out


def picture(draw, size):
    c = m.Raster(size, size, 1.0)
    draw(c)
    return keyed(c.rgba8())


def write_art(write):
    pictures = [picture(draw, TAB) for draw in TABS]
    strip = [sum((p[y] for p in pictures), []) for y in range(TAB)]
    write('tdmk_tabs.bmp', m.bmp24_bytes(strip))
    write('tdmk_info.bmp', m.bmp24_bytes(picture(info_row, 25)))
