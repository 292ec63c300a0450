#!/usr/bin/env python3
"""Writes the menus' data that is not a GUI file: the pictures of data/Menu/Texture/ (the
cursor "mouse_s2.tga", the background, panel, buttons and loading bar, the server list's row
icons), the lexicon
data/LexiconAll.dat from the text table data/Menu/source/Lexicon.txt (and the other locale
categories' data/Lexicon<Category>.dat from their tables), and the sample level's
menu files (Kv2031/Levels/Sample/Menu/thumbnail.tga, a view of its height map from above,
Menu/init.con and GameTypes/Conquest.con).

The GUI files themselves are compiled from data/Menu/source/*.guitext by
scripts/compile-gui-files.sh, the menu fonts rendered by scripts/make-sample-fonts.sh. Run
from the source root; the files it writes are kept in the repository. Running it twice
writes the same bytes."""
import importlib.util
import math
import os
import struct
import sys

MENU = os.path.join("data", "Menu")
TEXTURES = os.path.join(MENU, "Texture")
LEXICON_TABLE = os.path.join(MENU, "source", "Lexicon.txt")
LEXICON = os.path.join("data", "LexiconAll.dat")
LEVEL = os.path.join("data", "Kv2031", "Levels", "Sample")
# The locale categories the program loads beside "All", each from its own table
# (data/Menu/source/Lexicon<Category>.txt) into data/Lexicon<Category>.dat.
CATEGORY_LEXICONS = ("Character", "Numeric", "Time", "Monetary", "Sound")


def to_byte(c):
    return min(255, max(0, int(round(c * 255))))


def targa(width, height, colour_at):
    """A 32-bit Targa, rows top first; colour_at(x, y) gives (r, g, b, a) in 0 .. 1."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b, a = colour_at(x, y)
            pixels += bytes(to_byte(c) for c in (b, g, r, a))
    return header + bytes(pixels)


def load_script(name, file):
    """Another generator script of scripts/ as a module."""
    spec = importlib.util.spec_from_file_location(name, os.path.join("scripts", file))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def dds(width, height, colour_at):
    """An uncompressed 32-bit ARGB DDS of one level; colour_at as for targa."""
    module = load_script("sample_textures", "make-sample-textures.py")

    def pixel_at(x, y):
        r, g, b, a = colour_at(x, y)
        return bytes(to_byte(c) for c in (b, g, r, a))
    return module.dds(width, height, pixel_at)


def framed(width, height, fill, border, thickness):
    """A box of one colour with a border of another."""
    def colour_at(x, y):
        edge = min(x, y, width - 1 - x, height - 1 - y)
        return border if edge < thickness else fill
    return targa(width, height, colour_at)


def inside_polygon(points, x, y):
    inside = False
    for i, (x1, y1) in enumerate(points):
        x2, y2 = points[i - 1]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def cursor():
    """An arrow with its tip in the top-left corner: white, outlined in black."""
    arrow = [(0, 0), (0, 22), (6, 17), (10, 26), (14, 24), (10, 15.5), (17, 15.5)]

    def colour_at(x, y):
        cx, cy = x + 0.5, y + 0.5
        if not any(inside_polygon(arrow, cx + dx, cy + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
            return (0, 0, 0, 0)
        if all(inside_polygon(arrow, cx + dx, cy + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
            return (1, 1, 1, 1)
        return (0, 0, 0, 1)
    return targa(32, 32, colour_at)


def background():
    """A dark gradient under a faint map grid."""
    def colour_at(x, y):
        t = y / 127.0
        base = [0.12 - 0.08 * t, 0.15 - 0.10 * t, 0.13 - 0.09 * t]
        if x % 16 == 0 or y % 16 == 0:
            base = [c + 0.05 for c in base]
        return (*base, 1.0)
    return targa(128, 128, colour_at)


CLEAR = (0, 0, 0, 0)
ICON = (0.85, 0.88, 0.80, 1.0)


def player_icon(x, y):
    """A head and shoulders."""
    cx, cy = x + 0.5, y + 0.5
    head = (cx - 8) ** 2 + (cy - 5) ** 2 <= 9
    body = (cx - 8) ** 2 / 36 + (cy - 15) ** 2 / 36 <= 1 and cy <= 14.5
    return ICON if head or body else CLEAR


def password_icon(x, y):
    """A padlock: its shackle over its body."""
    cx, cy = x + 0.5, y + 0.5
    ring = 2.2 <= ((cx - 8) ** 2 + (cy - 7) ** 2) ** 0.5 <= 3.8 and cy <= 7.5
    body = 3 <= x <= 12 and 7 <= y <= 14
    return ICON if ring or body else CLEAR


def dedicated_icon(light):
    """A server box of three slots; its status light in the colour given (None: none)."""
    def colour_at(x, y):
        if light is not None and 10 <= x <= 12 and 11 <= y <= 12:
            return light
        if 2 <= x <= 13 and 1 <= y <= 14:
            return (0.10, 0.12, 0.10, 1.0) if y in (5, 9) and 3 <= x <= 12 else ICON
        return CLEAR
    return colour_at


# The icons of a server list row: its password and its kind, a dedicated server's light in
# the colour of its state.
def server_icons():
    return {
        "Debriefing/medals/empty_8x8.tga": targa(8, 8, lambda x, y: CLEAR),
        "Menu/serverinfo/menu_icon_password_16x16.tga": targa(16, 16, password_icon),
        "Menu/serverinfo/menu_icon_player_16x16.dds": dds(16, 16, player_icon),
        "Menu/serverinfo/menu_icon_dedicated_16x16.tga": targa(16, 16, dedicated_icon(None)),
        "Menu/serverinfo/menu_icon_dedicated_red_16x16.tga": targa(16, 16, dedicated_icon((0.9, 0.2, 0.15, 1.0))),
        "Menu/serverinfo/menu_icon_dedicated_yellow_16x16.tga": targa(16, 16, dedicated_icon((0.95, 0.8, 0.2, 1.0))),
        "Menu/serverinfo/menu_icon_dedicated_green_16x16.tga": targa(16, 16, dedicated_icon((0.3, 0.85, 0.3, 1.0))),
    }


def pictures():
    return {
        "mouse_s2.tga": cursor(),
        "menu_background.tga": background(),
        "menu_panel.tga": targa(8, 8, lambda x, y: (0.06, 0.08, 0.07, 1.0)),
        "menu_rule.tga": targa(8, 2, lambda x, y: (0.55, 0.62, 0.45, 1.0)),
        "list_back.tga": framed(64, 64, (0.02, 0.03, 0.02, 1.0), (0.35, 0.40, 0.30, 1.0), 1),
        "button.tga": framed(128, 32, (0.16, 0.20, 0.14, 0.95), (0.45, 0.52, 0.35, 1.0), 2),
        "button_over.tga": framed(128, 32, (0.38, 0.46, 0.26, 1.0), (0.85, 0.90, 0.60, 1.0), 2),
        "load_bar.tga": framed(128, 16, (0.06, 0.07, 0.06, 0.9), (0.55, 0.62, 0.45, 1.0), 1),
        "load_bar_fill.tga": framed(128, 16, (0.85, 0.62, 0.18, 1.0), (0.95, 0.80, 0.40, 1.0), 1),
        **server_icons(),
    }


def read_table(path):
    """The languages and the rows (key, texts...) of the tab-separated table."""
    languages, rows = None, []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cells = line.split("\t")
            if languages is None:
                languages = cells[1:]
                continue
            if len(cells) != len(languages) + 1 or not cells[0]:
                sys.exit(f"{path}:{number}: a key and {len(languages)} texts expected")
            rows.append(cells)
    if not languages:
        sys.exit(f"{path}: no heading line")
    return languages, rows


def utf16_units(text):
    return len(text.encode("utf-16-le")) // 2


def lexicon(languages, rows):
    """The localisation table file: R, C, the cells of every row (UTF-16LE, each ended by a
    0 unit), then per column the bytes its cells of rows 1.. take in memory (a key one byte
    a unit, a text two, terminators included)."""
    table = [[""] + languages] + rows
    columns = len(table[0])
    out = bytearray(struct.pack("<II", len(table), columns))
    for row in table:
        for cell in row:
            out += cell.encode("utf-16-le") + b"\0\0"
    for c in range(columns):
        unit = 1 if c == 0 else 2
        out += struct.pack("<I", sum((utf16_units(row[c]) + 1) * unit for row in rows))
    return bytes(out)


def sample_level_module():
    return load_script("sample_level", "make-sample-level.py")


def thumbnail(level):
    """The sample level from above, north up: lit ground, the lake below the water level."""
    hs = level.heights()
    size = 128

    def colour_at(x, y):
        fx = (x + 0.5) / size * (level.SIDE - 1)
        fz = (1.0 - (y + 0.5) / size) * (level.SIDE - 1)
        if level.sample(hs, fx, fz) < level.WATER_LEVEL:
            return (0.16, 0.30, 0.42, 1.0)
        n = level.ground_normal(hs, fx, fz)
        light = 0.35 + 0.65 * max(0.0, sum(a * b for a, b in zip(n, level.SUN)))
        return (*(c * light for c in level.ground_albedo(hs, fx, fz)), 1.0)
    return targa(size, size, colour_at)


LEVEL_SCRIPTS = {
    "Menu/init.con": """rem The sample level's texts and pictures in the menus.
game.setRidezurezirBriefingObjectives "Hold the control point in the yard."
game.setRidezurezirBriefingMapType "Conquest"
game.setLoadPicture "../../Kv2031/Levels/Sample/Menu/thumbnail.tga"
rem What the debriefing says to each side at the end of a round.
game.setRedDebriefingMajorVictory "The yard is ours and the enemy is beaten."
game.setRedDebriefingMinorVictory "We took the round, but it was close."
game.setRedDebriefingMajorDefeat "The enemy holds the yard: we were driven back to our base."
game.setRedDebriefingMinorDefeat "The enemy took the round by a narrow margin."
game.setBlueDebriefingMajorVictory "The yard is ours and the enemy is beaten."
game.setBlueDebriefingMinorVictory "We took the round, but it was close."
game.setBlueDebriefingMajorDefeat "The enemy holds the yard: we were driven back to our base."
game.setBlueDebriefingMinorDefeat "The enemy took the round by a narrow margin."
""",
    "GameTypes/Conquest.con": """rem Conquest on the sample level: the teams take and hold its control point. The host
rem page lists the game types of a level by the scripts in this folder.
""",
}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def main():
    for name, data in pictures().items():
        write(os.path.join(TEXTURES, name), data)
    write(LEXICON, lexicon(*read_table(LEXICON_TABLE)))
    for category in CATEGORY_LEXICONS:
        write(os.path.join("data", "Lexicon%s.dat" % category),
              lexicon(*read_table(os.path.join(MENU, "source", "Lexicon%s.txt" % category))))
    # SampleRoam, the terrain editor's level, stands on the same ground as shipped.
    sample = sample_level_module()
    for level in (LEVEL, os.path.join("data", "Kv2031", "Levels", "SampleRoam")):
        write(os.path.join(level, "Menu", "thumbnail.tga"), thumbnail(sample))
    for name, text in LEVEL_SCRIPTS.items():
        write(os.path.join(LEVEL, name), text)
    print("make-menu-data: wrote data/Menu/Texture, data/Lexicon*.dat and the sample level's menu files")


if __name__ == "__main__":
    main()
