"""Row icons of the StartUp Manager list, one per kind of place: a Startup
folder, a key of the current user, a key of the machine, a line of win.ini.
Drawn on the 48-unit grid of make_art and written at 16 and 32 pixels."""

import make_art as m


def icon_folder(c):
    """A yellow folder."""
    back = m.rrect(5, 10, 43, 40, 3)
    tab = m.rrect(5, 7, 21, 14, 2)
    m.drop_shadow(c, back)
    m.body(c, tab | back, m.AMBER, 7, 40)


def key_icon(fam):
    def draw(c):
        """A registry key: a round bow and a shaft with two bits."""
        bow = m.ring(15, 24, 10, 5) if not m.small(c) else m.circle(15, 24, 10)
        shaft = m.rrect(22, 21, 44, 27, 1.5)
        bits = m.rrect(34, 27, 38, 34, 1) | m.rrect(40, 27, 44, 32, 1)
        shape = bow | shaft | bits
        m.drop_shadow(c, shape)
        m.body(c, shape, fam, 14, 34)
    return draw


def icon_winini(c):
    """A white page with blue text lines."""
    page = m.rrect(9, 4, 39, 44, 2.5)
    m.drop_shadow(c, page)
    m.body(c, page, m.PAPER, 4, 44, gloss=False)
    for y in (13, 21, 29, 37):
        c.fill(m.rrect(14, y - 1.5, 34, y + 1.5, 1), m.hexc('#3d8fe0'))


def write_art(write):
    for name, draw in (('su_folder.ico', icon_folder), ('su_userkey.ico', key_icon(m.GREEN)),
                       ('su_machinekey.ico', key_icon(m.BLUE)), ('su_winini.ico', icon_winini)):
        write(name, m.ico_bytes([m.render_icon(draw, s).rgba8() for s in (16, 32)]))
