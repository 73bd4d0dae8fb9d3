"""Pictures of the Scan Registry page: the tab icon, the eleven category icons
of the found entries and the three icons of search hits (16 and 32 px)."""

import make_art as m

SIZES = (16, 32)
TEAL = dict(hi=m.hexc('#9fe6ee'), mid=m.hexc('#3fb6c9'), lo=m.hexc('#1d8197'), line=m.hexc('#0f5463'))
VIOLET = dict(hi=m.hexc('#d9c2ff'), mid=m.hexc('#8f63e0'), lo=m.hexc('#5d36a8'), line=m.hexc('#3a1f73'))


def sheet(c, fam):
    """A page with a folded corner and text lines, tinted by `fam`."""
    page = m.polygon((9, 5), (31, 5), (39, 13), (39, 43), (9, 43))
    m.drop_shadow(c, page)
    m.body(c, page, m.PAPER, 5, 43)
    c.fill(m.polygon((31, 5), (39, 13), (31, 13)), fam['mid'])
    for i, y in enumerate((18, 25, 32)):
        c.fill(m.rrect(14, y, 34 - (i % 2) * 6, y + 3.5, 1.5), fam['lo'])


def mark_missing(c):
    """The red cross badge at the bottom right: the target is gone."""
    m.badge(c, 35, 35, 11, m.RED)
    w = 2.6 if m.small(c) else 2.0
    c.fill(m.capsule(30, 30, 40, 40, w), m.WHITE)
    c.fill(m.capsule(40, 30, 30, 40, w), m.WHITE)


def cube(c, fam, cx=24, cy=5, w=15, h=16):
    faces = (m.linear(0, 0, 0, 48, fam['hi'], fam['mid']),
             m.linear(0, 0, 0, 48, fam['mid'], fam['lo']),
             m.linear(0, 0, 0, 48, fam['lo'], fam['line']))
    m.iso_box(c, cx, cy, w, h, faces, fam['line'])


def icon_tab(c):
    cube(c, TEAL, 20, 4, 14, 15)
    m.magnifier(c, 30, 30, 9)


def icon_names(c):
    sheet(c, m.BLUE)
    mark_missing(c)


def icon_data(c):
    sheet(c, m.AMBER)
    mark_missing(c)


def icon_curver(c):
    ring = m.arc(22, 22, 14, 20, 300, 6)
    m.drop_shadow(c, ring)
    m.body(c, ring, m.GREEN, 8, 36)
    c.fill(m.polygon((30, 2), (42, 12), (28, 18)), m.GREEN['mid'])
    mark_missing(c)


def icon_typelib(c):
    book = m.rrect(8, 6, 36, 42, 3)
    m.drop_shadow(c, book)
    m.body(c, book, m.STEEL, 6, 42)
    c.fill(m.rrect(13, 10, 33, 38, 1.5), m.PAPER['mid'])
    c.fill(m.rrect(16, 15, 30, 18, 1), m.STEEL['lo'])
    mark_missing(c)


def icon_progid(c):
    tag = m.polygon((6, 16), (16, 6), (40, 6), (40, 30), (30, 40), (6, 40))
    m.drop_shadow(c, tag)
    m.body(c, tag, VIOLET, 6, 40)
    c.fill(m.circle(15, 15, 3.5), m.WHITE)
    mark_missing(c)


def icon_clsid(c):
    hexagon = m.polygon((24, 4), (41, 14), (41, 34), (24, 44), (7, 34), (7, 14))
    m.drop_shadow(c, hexagon)
    m.body(c, hexagon, m.BLUE, 4, 44)
    c.fill(m.circle(24, 24, 7), m.WHITE)
    mark_missing(c)


def icon_extension(c):
    sheet(c, TEAL)
    c.fill(m.circle(14, 38, 4), TEAL['line'])
    mark_missing(c)


def icon_font(c):
    letter = m.polygon((6, 42), (20, 5), (28, 5), (42, 42), (33, 42), (30, 33), (18, 33), (15, 42))
    m.drop_shadow(c, letter)
    m.body(c, letter, m.STEEL, 5, 42)
    c.fill(m.polygon((20, 26), (24, 14), (28, 26)), m.WHITE)
    mark_missing(c)


def icon_uninstall(c):
    cube(c, m.AMBER, 22, 6, 15, 15)
    mark_missing(c)


def icon_classes_walk(c):
    cube(c, VIOLET, 20, 4, 14, 15)
    m.magnifier(c, 30, 30, 9)


def icon_vendor(c):
    folder = m.polygon((4, 12), (18, 12), (22, 16), (44, 16), (44, 40), (4, 40))
    m.drop_shadow(c, folder)
    m.body(c, folder, m.AMBER, 12, 40)
    c.fill(m.rrect(10, 22, 38, 35, 2), m.alpha(m.WHITE, 0.55))


def icon_hit_key(c):
    cube(c, m.BLUE, 24, 6, 16, 17)


def icon_hit_name(c):
    sheet(c, m.BLUE)


def icon_hit_data(c):
    sheet(c, m.AMBER)


# Icons 0 to 10 of the found-entries list, by category icon index.
CATEGORY_ICONS = (icon_names, icon_data, icon_curver, icon_typelib, icon_progid, icon_clsid,
                  icon_extension, icon_font, icon_uninstall, icon_classes_walk, icon_vendor)
HIT_ICONS = (icon_hit_key, icon_hit_name, icon_hit_data)


def write_art(write):
    def ico(draw):
        return m.ico_bytes([m.render_icon(draw, s).rgba8() for s in SIZES])
    write('scanreg_tab.ico', ico(icon_tab))
    for i, draw in enumerate(CATEGORY_ICONS):
        write('scanreg_cat%d.ico' % i, ico(draw))
    for i, draw in enumerate(HIT_ICONS):
        write('scanreg_hit%d.ico' % i, ico(draw))
