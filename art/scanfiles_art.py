"""Drive images of the Scan Files page's drives list (16 and 32 px icons).

Each drive is a flat case seen from the front with a light strip, and a mark
for its type: a green lamp for a fixed disk, a plug for a removable drive, a
disc for a CD drive, a globe for a network drive, a chip for a RAM disk, a
question mark's dot-and-bar for an unknown type and a red bar for a drive
without a root folder.
"""
import make_art as m


def case(c, fam):
    shell = m.rrect(4, 14, 44, 36, 4)
    m.drop_shadow(c, shell)
    m.body(c, shell, fam, 14, 36)
    c.fill(m.rrect(8, 29, 40, 31.5, 1), m.alpha(m.WHITE, 0.5))


def lamp(c, fam):
    lit = m.circle(36, 22, 3.2)
    c.fill(lit, m.linear(0, 19, 0, 25, fam['hi'], fam['mid']))
    c.fill(lit, fam['line'], stroke=1.0)


def fixed(c):
    case(c, m.STEEL)
    lamp(c, m.GREEN)


def removable(c):
    case(c, m.STEEL)
    c.fill(m.rrect(10, 19, 28, 24, 1.5), m.INK)
    lamp(c, m.AMBER)


def cdrom(c):
    case(c, m.PAPER)
    disc = m.circle(24, 22, 11)
    c.fill(disc, m.linear(0, 11, 0, 33, m.BLUE['hi'], m.WHITE, m.BLUE['mid']))
    c.fill(disc, m.BLUE['line'], stroke=1.0)
    c.fill(m.circle(24, 22, 3), m.STEEL['mid'])


def remote(c):
    case(c, m.STEEL)
    globe = m.circle(24, 10, 8)
    m.body(c, globe, m.BLUE, 2, 18)
    c.fill(m.capsule(24, 18, 24, 24, 2.5), m.INK)


def ramdisk(c):
    case(c, m.GREEN)
    c.fill(m.rrect(14, 18, 34, 27, 1.5), m.INK)
    for x in (16, 21, 26, 31):
        c.fill(m.rrect(x, 27, x + 2, 31, 0.5), m.AMBER['mid'])


def unknown(c):
    case(c, m.PAPER)
    c.fill(m.capsule(24, 18, 24, 24, 3), m.STEEL['lo'])
    c.fill(m.circle(24, 29, 2), m.STEEL['lo'])


def noroot(c):
    case(c, m.STEEL)
    c.fill(m.capsule(14, 22, 34, 22, 5), m.RED['mid'])


DRIVES = (
    ('drive_removable.ico', removable),
    ('drive_fixed.ico', fixed),
    ('drive_remote.ico', remote),
    ('drive_cdrom.ico', cdrom),
    ('drive_ramdisk.ico', ramdisk),
    ('drive_unknown.ico', unknown),
    ('drive_noroot.ico', noroot),
)


def write_art(write):
    for name, draw in DRIVES:
        write(name, m.ico_bytes([m.render_icon(draw, s).rgba8() for s in (16, 32)]))
