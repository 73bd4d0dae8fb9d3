"""Pictures of the Clean Uninstaller page: the drive images of its settings
list and the icons of the buttons beside its result lists."""

from make_art import (AMBER, BLUE, GREEN, PAPER, RED, STEEL, WHITE, INK, alpha, body, badge, circle,
                      drop_shadow, hexc, ico_bytes, linear, polygon, rrect, small, capsule, Raster)

SIZES = (16, 24, 32)


def render(draw, size):
    c = Raster(size, size, size / 48.0)
    draw(c)
    return c.rgba8()


def drive_case(c, fam):
    """A flat drive body with a status light, shared by every drive image."""
    case = rrect(4, 15, 44, 35, 4)
    drop_shadow(c, case)
    body(c, case, fam, 15, 35)
    c.fill(rrect(9, 27, 30, 30, 1), alpha(fam['line'], 0.55))
    c.fill(circle(37, 28.5, 2.6), GREEN['mid'])


def drive_removable(c):
    drive_case(c, PAPER)
    c.fill(rrect(10, 19, 38, 23, 1.5), STEEL['lo'])


def drive_fixed(c):
    drive_case(c, STEEL)


def drive_remote(c):
    drive_case(c, BLUE)
    c.fill(rrect(22, 35, 26, 42, 0), STEEL['line'])
    c.fill(rrect(10, 41, 38, 45, 1.5), STEEL['line'])


def drive_cdrom(c):
    drive_case(c, PAPER)
    disc = circle(24, 14, 11)
    body(c, disc, AMBER, 3, 25)
    c.fill(circle(24, 14, 3), WHITE)


def drive_ram(c):
    chip = rrect(6, 14, 42, 34, 2)
    drop_shadow(c, chip)
    body(c, chip, GREEN, 14, 34)
    for x in range(10, 40, 6):
        c.fill(rrect(x, 34, x + 3, 40, 0.5), AMBER['lo'])


def drive_unknown(c):
    drive_case(c, PAPER)
    c.fill(circle(24, 9, 7), BLUE['mid'])
    c.fill(rrect(22.5, 5, 25.5, 10, 1), WHITE)


def drive_noroot(c):
    drive_case(c, STEEL)
    bar = capsule(8, 8, 40, 42, 4)
    c.fill(bar, RED['mid'])


def button_delete(c):
    """A red disc with a white cross."""
    badge(c, 24, 24, 19, RED)
    c.fill(capsule(16, 16, 32, 32, 3.2), WHITE)
    c.fill(capsule(32, 16, 16, 32, 3.2), WHITE)


def button_drop(c):
    """A list sheet with a minus: the row leaves the record only."""
    sheet = rrect(7, 5, 33, 43, 2)
    drop_shadow(c, sheet)
    body(c, sheet, PAPER, 5, 43)
    for y in (13, 20, 27):
        c.fill(rrect(12, y, 28, y + 2.5, 1), alpha(INK, 0.7))
    badge(c, 34, 34, 11, AMBER)
    c.fill(rrect(28, 32.3, 40, 35.7, 1), WHITE)


def button_properties(c):
    """A sheet with an 'i' badge."""
    sheet = rrect(7, 5, 33, 43, 2)
    drop_shadow(c, sheet)
    body(c, sheet, PAPER, 5, 43)
    badge(c, 34, 34, 11, BLUE)
    c.fill(circle(34, 28.5, 1.9), WHITE)
    c.fill(rrect(32.4, 31.5, 35.6, 40, 1), WHITE)


def button_regedit(c):
    """Three stacked registry blocks."""
    for i, fam in enumerate((BLUE, GREEN, AMBER)):
        y = 8 + i * 12
        block = rrect(8 + i * 4, y, 28 + i * 4, y + 10, 2)
        drop_shadow(c, block)
        body(c, block, fam, y, y + 10)
    c.fill(capsule(30, 38, 42, 26, 3), STEEL['mid'])


PICTURES = (
    ('cu_drive_removable.ico', drive_removable),
    ('cu_drive_fixed.ico', drive_fixed),
    ('cu_drive_remote.ico', drive_remote),
    ('cu_drive_cdrom.ico', drive_cdrom),
    ('cu_drive_ram.ico', drive_ram),
    ('cu_drive_unknown.ico', drive_unknown),
    ('cu_drive_noroot.ico', drive_noroot),
    ('cu_delete.ico', button_delete),
    ('cu_drop.ico', button_drop),
    ('cu_properties.ico', button_properties),
    ('cu_regedit.ico', button_regedit),
)


def write_art(write):
    for name, draw in PICTURES:
        write(name, ico_bytes([render(draw, s) for s in SIZES]))
