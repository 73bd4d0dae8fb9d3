"""Icons of the Tweak UI page: the row markers of its five lists and the
small pictures on its six section buttons.  Drawn with the shapes and
palette of make_art on its 48-unit grid, rendered at 16 and 32 px."""

import make_art as m

SIZES = (16, 32)


def sheet(c, fam_corner=None):
    """A sheet of paper with a folded corner."""
    page = m.polygon((9, 3), (31, 3), (40, 12), (40, 45), (9, 45))
    m.drop_shadow(c, page)
    c.fill(page, m.linear(0, 3, 0, 45, m.PAPER['hi'], m.PAPER['mid'], m.PAPER['lo']))
    c.fill(page, m.PAPER['line'], stroke=1.0)
    fold = m.polygon((31, 3), (40, 12), (31, 12))
    c.fill(fold, m.PAPER['lo'])
    c.fill(fold, m.PAPER['line'], stroke=1.0)
    if not m.small(c):
        for y in (18, 24, 30):
            c.fill(m.rrect(14, y, 34, y + 2, 1), m.alpha(m.INK, 0.35))


def icon_applet(c):
    """A control-panel applet: a small window with a slider."""
    frame = m.rrect(3, 7, 45, 41, 4)
    m.drop_shadow(c, frame)
    m.body(c, frame, m.STEEL, 7, 41)
    client = m.rrect(7, 16, 41, 37, 1.5)
    c.fill(client, m.linear(0, 16, 0, 37, m.PAPER['hi'], m.PAPER['lo']))
    c.fill(m.rrect(11, 25, 37, 28, 1.5), m.hexc('#8a95a5'))
    knob = m.rrect(20, 20, 27, 33, 2)
    m.body(c, knob, m.BLUE, 20, 33)


def icon_newmenu(c):
    """A new document: a sheet with a green plus badge."""
    sheet(c)
    m.badge(c, 34, 34, 11 if not m.small(c) else 12, m.GREEN)
    w = 2.2 if not m.small(c) else 3
    c.fill(m.rrect(34 - w, 27, 34 + w, 41, 1), m.WHITE)
    c.fill(m.rrect(27, 34 - w, 41, 34 + w, 1), m.WHITE)


def icon_filetype(c):
    """A file type's action: a sheet with a blue arrow badge."""
    sheet(c)
    m.badge(c, 34, 34, 11 if not m.small(c) else 12, m.BLUE)
    c.fill(m.polygon((30, 27), (41, 34), (30, 41)), m.WHITE)


def icon_screensaver(c):
    """A monitor with a night sky and a moon."""
    bezel = m.rrect(3, 6, 45, 36, 4)
    stand = m.rrect(17, 35, 31, 43, 1) | m.rrect(11, 41, 37, 45, 2)
    m.drop_shadow(c, bezel | stand)
    m.body(c, stand, m.STEEL, 35, 45, gloss=False)
    m.body(c, bezel, m.STEEL, 6, 36)
    screen = m.rrect(7, 10, 41, 32, 1.5)
    c.fill(screen, m.linear(0, 10, 0, 32, m.hexc('#1d3f7e'), m.hexc('#3d8fe0')))
    moon = m.circle(30, 19, 6) - m.circle(33, 17, 5)
    c.fill(moon, m.AMBER['hi'])
    for x, y in ((13, 15), (19, 25), (24, 13)):
        c.fill(m.circle(x, y, 1.3 if not m.small(c) else 1.8), m.WHITE)


def icon_driver(c):
    """A driver package: a chip with pins."""
    for k in range(4):
        x = 13 + k * 7.3
        for pin in (m.rrect(x, 5, x + 3, 12), m.rrect(x, 36, x + 3, 43)):
            c.fill(pin, m.hexc('#d9b34a'))
    chip = m.rrect(7, 10, 41, 38, 3)
    m.drop_shadow(c, chip)
    m.body(c, chip, m.STEEL, 10, 38)
    c.fill(m.circle(14, 17, 2.2), m.alpha(m.WHITE, 0.7))


def icon_registration(c):
    """A card with a photo and text lines."""
    card = m.rrect(3, 9, 45, 39, 3)
    m.drop_shadow(c, card)
    m.body(c, card, m.PAPER, 9, 39)
    c.fill(m.rrect(8, 15, 20, 33, 1.5), m.linear(0, 15, 0, 33, m.BLUE['hi'], m.BLUE['lo']))
    for y in (17, 23, 29):
        c.fill(m.rrect(24, y, 40, y + 3, 1), m.alpha(m.INK, 0.7))


def icon_folder(c):
    """A folder, for the desktop and Explorer section."""
    back = m.rrect(4, 8, 22, 16, 2) | m.rrect(4, 12, 44, 40, 3)
    m.drop_shadow(c, back)
    m.body(c, back, m.AMBER, 8, 40, gloss=False)
    front = m.polygon((4, 40), (9, 19), (46, 19), (44, 40))
    m.body(c, front, m.AMBER, 19, 40)


def icon_gear(c):
    """A gear, for the system section."""
    teeth = m.circle(24, 24, 14)
    for k in range(8):
        import math
        a = k * math.pi / 4
        x, y = 24 + 16 * math.cos(a), 24 + 16 * math.sin(a)
        teeth = teeth | m.capsule(24, 24, x, y, 4.5)
    wheel = teeth - m.circle(24, 24, 6)
    m.drop_shadow(c, wheel)
    m.body(c, wheel, m.STEEL, 6, 42)


def icon_startmenu(c):
    """A start menu: a green button with a menu panel above it."""
    panel = m.rrect(6, 4, 36, 32, 3)
    m.drop_shadow(c, panel)
    m.body(c, panel, m.PAPER, 4, 32)
    for y in (10, 17, 24):
        c.fill(m.rrect(11, y, 31, y + 3, 1), m.alpha(m.BLUE['mid'], 0.8))
    button = m.rrect(3, 34, 27, 45, 5)
    m.body(c, button, m.GREEN, 34, 45)


def icon_restrictions(c):
    """A no-entry sign, for the restrictions section."""
    disc = m.circle(24, 24, 19)
    m.drop_shadow(c, disc)
    m.body(c, disc, m.RED, 5, 43)
    c.fill(m.rrect(12, 20, 36, 28, 1.5), m.WHITE)


LIST_ICONS = (
    ('tweaks_applet.ico', icon_applet),
    ('tweaks_newmenu.ico', icon_newmenu),
    ('tweaks_filetype.ico', icon_filetype),
    ('tweaks_screensaver.ico', icon_screensaver),
    ('tweaks_driver.ico', icon_driver),
    ('tweaks_section1.ico', icon_registration),
    ('tweaks_section2.ico', icon_folder),
    ('tweaks_section3.ico', icon_gear),
    ('tweaks_section4.ico', icon_startmenu),
    ('tweaks_section5.ico', icon_restrictions),
    ('tweaks_section6.ico', icon_applet),
)


def write_art(write):
    for name, draw in LIST_ICONS:
        write(name, m.ico_bytes([m.render_icon(draw, s).rgba8() for s in SIZES]))
