"""Pictures of the memory optimizer and its tray companion.

tdmk_app.ico  the control panel (a memory module with a rising tide line)
tdmk_tray.ico the tray icon shown until the first memory figure is drawn
tdmk_busy.ico the tray icon while memory is being freed (a sweeping arc)
"""

import make_art as m

SIZES = (16, 32, 48)


def module_body(c, fam):
    tiny = m.small(c)
    board = m.rrect(4, 10, 44, 38, 4)
    m.drop_shadow(c, board)
    m.body(c, board, fam, 10, 38)
    # chips on the module
    for x in (9, 20, 31):
        c.fill(m.rrect(x, 15, x + 8, 27, 1.5), m.STEEL['lo'])
    # contact fingers
    if not tiny:
        for x in range(8, 41, 4):
            c.fill(m.rrect(x, 32, x + 2, 37, 0.5), m.AMBER['mid'])


def icon_panel(c):
    module_body(c, m.GREEN)
    wave = m.capsule(6, 28, 42, 20, 3.2)
    c.fill(wave, m.alpha(m.WHITE, 0.9))


def icon_tray(c):
    module_body(c, m.BLUE)


def icon_busy(c):
    module_body(c, m.AMBER)
    c.fill(m.arc(24, 24, 14, 20, 300, 5.0), m.RED['lo'])


def write_art(write):
    for name, draw in (('tdmk_app.ico', icon_panel), ('tdmk_tray.ico', icon_tray),
                       ('tdmk_busy.ico', icon_busy)):
        write(name, m.ico_bytes([m.render_icon(draw, s).rgba8() for s in SIZES]))
