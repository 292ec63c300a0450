#!/usr/bin/env python3
"""Writes the HUD's pictures into data/Menu/Texture/: the minimap's icons and map bar
(Minimap/), the sonar sweep (Submarine/sonar.tga), the seat dots of the occupied vehicle
(Icon_vehicledot_*.tga), the teams' flags and control points (flag_*, conp_*, baseflag_conp_*)
and the instrument icons of the HUD file (Hud/); and the sample level's minimap picture
Kv2031/Levels/Sample/Textures/InGameMap.tga, its height map seen from above, north up (and the
same for the level SampleRoam, which shares its height map); and the icons of the pictures the
HUD loads by name (the list in ui/menuhost/MenuHudTextures.cpp) that are not made above: the
weapons, ammunition, vehicles, kit classes, medals and ticket flags, each a plain shape of its
kind, so that no picture the HUD asks for is missing.

Run from the source root; the files it writes are kept in the repository. Running it twice
writes the same bytes."""
import importlib.util
import math
import os

TEXTURES = os.path.join("data", "Menu", "Texture")
LEVEL_MAPS = [os.path.join("data", "Kv2031", "Levels", level, "Textures", "InGameMap.tga")
              for level in ("Sample", "SampleRoam")]
HUD_NAMES = os.path.join("ui", "menuhost", "MenuHudTextures.cpp")


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


MENU_DATA = load("menu_data", os.path.join("scripts", "make-menu-data.py"))
targa = MENU_DATA.targa

CLEAR = (0.0, 0.0, 0.0, 0.0)
BLACK = (0.0, 0.0, 0.0, 1.0)
WHITE = (1.0, 1.0, 1.0, 1.0)
# The nations' colours: the red side's (team 1: north, coast) in reds, the blue side's (team 2:
# west, isle, east) in blues, as the score board, the tickets and the name tags show the teams.
NORTH, COAST = (0.95, 0.35, 0.30, 1.0), (0.95, 0.60, 0.25, 1.0)
WEST, ISLE, EAST = (0.35, 0.55, 1.0, 1.0), (0.30, 0.75, 0.85, 1.0), (0.55, 0.40, 0.95, 1.0)
NEUTRAL = (0.75, 0.75, 0.75, 1.0)


def centred(size, inside_at, fill=WHITE, outline=BLACK):
    """A shape in a square picture, outlined by one pixel; inside_at(u, v) with u, v in -1 .. 1."""
    def at(x, y):
        return inside_at((2 * x + 1) / size - 1, (2 * y + 1) / size - 1)
    step = 2.0 / size

    def colour_at(x, y):
        if at(x, y):
            near = [inside_at((2 * x + 1) / size - 1 + dx * step, (2 * y + 1) / size - 1 + dy * step)
                    for dx in (-1, 1) for dy in (-1, 1)]
            return fill if all(near) else outline
        return CLEAR
    return targa(size, size, colour_at)


def disc(r):
    return lambda u, v: u * u + v * v <= r * r


def ring(outer, inner):
    return lambda u, v: inner * inner <= u * u + v * v <= outer * outer


def box(w, h):
    return lambda u, v: abs(u) <= w and abs(v) <= h


def arrow(u, v):
    # Pointing up: the icons turn with the object's heading.
    t = (v + 0.9) / 1.7
    return 0.0 <= t <= 1.0 and abs(u) <= 0.75 * t


def plane(u, v):
    return (abs(u) <= 0.15 and abs(v) <= 0.9) or (abs(v + 0.1) <= 0.15 and abs(u) <= 0.9) or \
        (abs(v - 0.7) <= 0.1 and abs(u) <= 0.4)


def hull(length, width):
    # A ship seen from above, bow up.
    def inside(u, v):
        if abs(v) > length:
            return False
        taper = 1.0 if v > -length * 0.5 else (v + length) / (length * 0.5)
        return abs(u) <= width * max(0.0, taper)
    return inside



def union(*shapes):
    return lambda u, v: any(s(u, v) for s in shapes)


def flag(colour):
    def colour_at(x, y):
        if x <= 2:
            return (0.3, 0.25, 0.2, 1.0)
        if y < 18 and x < 30:
            return BLACK if y in (0, 17) or x == 29 else colour
        return CLEAR
    return targa(32, 32, colour_at)


def pennant(u, v):
    # A pole on the left and the cloth flying from its top.
    return (-0.9 <= u <= -0.7 and -0.95 <= v <= 0.95) or (-0.7 <= u <= 0.9 and -0.95 <= v <= 0.35)


def standing(u, v):
    # A figure from the side: head, body, legs.
    return u * u + (v + 0.72) ** 2 <= 0.04 or (abs(u) <= 0.16 and -0.5 <= v <= 0.25) or \
        (abs(u) <= 0.12 and 0.25 <= v <= 0.95)


def crouching(u, v):
    # Lower, bent forward, one knee down.
    return (u - 0.15) ** 2 + (v + 0.25) ** 2 <= 0.04 or (abs(u + 0.05) <= 0.16 and -0.05 <= v <= 0.5) or \
        (-0.05 <= u <= 0.45 and 0.5 <= v <= 0.66) or (0.3 <= u <= 0.45 and 0.5 <= v <= 0.95) or \
        (-0.2 <= u <= 0.0 and 0.5 <= v <= 0.95)


def lying(u, v):
    # Flat on the ground, head to the right.
    return (u - 0.75) ** 2 + (v - 0.62) ** 2 <= 0.03 or (-0.95 <= u <= 0.55 and 0.55 <= v <= 0.8)


def map_bar(size=128):
    # A frame round the corner map and clear inside.
    def colour_at(x, y):
        edge = min(x, y, size - 1 - x, size - 1 - y)
        if edge < 2:
            return (0.08, 0.10, 0.08, 1.0)
        if edge < 4:
            return (0.55, 0.62, 0.45, 1.0)
        return CLEAR
    return targa(size, size, colour_at)


def sonar(size=64):
    def colour_at(x, y):
        u, v = (2 * x + 1) / size - 1, (2 * y + 1) / size - 1
        r = math.hypot(u, v)
        if r > 1.0:
            return CLEAR
        angle = math.atan2(u, -v) % (2 * math.pi)
        trail = max(0.0, 1.0 - angle / 1.2)
        return (0.3, 1.0, 0.4, 0.6 * trail)
    return targa(size, size, colour_at)


def camera_view(size=64):
    # The artillery camera's view cone, pointing up.
    def colour_at(x, y):
        u, v = (2 * x + 1) / size - 1, (2 * y + 1) / size - 1
        if v > 0 or abs(u) > -v * 0.6:
            return CLEAR
        return (1.0, 0.9, 0.3, 0.5)
    return targa(size, size, colour_at)


def pictures():
    p = {
        "Minimap/Icon_mapbar_small.tga": map_bar(),
        "Minimap/map_dot.tga": centred(16, disc(0.55)),
        "Minimap/map_circle.tga": centred(16, ring(0.95, 0.5), fill=(1.0, 0.9, 0.3, 1.0)),
        "Minimap/minimap_icon_ring_32x32.tga": centred(32, ring(0.9, 0.65), fill=(1.0, 0.9, 0.3, 1.0)),
        "Minimap/minimap_icon_soldier_16x16.tga": centred(16, disc(0.5)),
        "Minimap/minimap_icon_tank_16x16.tga": centred(16, union(box(0.55, 0.7), box(0.12, 0.95))),
        "Minimap/minimap_icon_apc_16x16.tga": centred(16, box(0.55, 0.75)),
        "Minimap/minimap_icon_common_16x16.tga": centred(16, arrow),
        "Minimap/minimap_icon_plane_16x16.tga": centred(16, plane),
        "Minimap/minimap_icon_stationary_16x16.tga": centred(16, union(box(0.4, 0.4), box(0.1, 0.95))),
        "Minimap/minimap_icon_destoyer_32x32.tga": centred(32, hull(0.9, 0.25)),
        "Minimap/minimap_icon_submarine_32x32.tga": centred(32, hull(0.9, 0.18)),
        "Minimap/minimap_icon_battleship_64x64.tga": centred(64, hull(0.92, 0.32)),
        "Minimap/minimap_icon_aircraft_carrier_64x64.tga": centred(64, box(0.32, 0.92)),
        "Minimap/map_medic.tga": centred(16, union(box(0.25, 0.8), box(0.8, 0.25)), fill=(1.0, 0.3, 0.3, 1.0)),
        "Minimap/map_engineer.tga": centred(16, union(box(0.8, 0.25), ring(0.85, 0.5)),
                                             fill=(1.0, 0.8, 0.3, 1.0)),
        "Minimap/artillery_minimap_camview_128x128.tga": camera_view(),
        "Submarine/sonar.tga": sonar(),
        "Hud/icon_turret.tga": centred(32, union(box(0.5, 0.5), box(0.1, 0.95)), fill=(0.95, 0.93, 0.82, 1.0)),
        "Hud/icon_parachute.tga": centred(32, lambda u, v: (v < 0 and u * u + v * v <= 0.8) or
                                          (v >= 0 and abs(u) <= 0.15 and v <= 0.8),
                                          fill=(0.95, 0.93, 0.82, 1.0)),
        "conp_neutral.tga": centred(16, disc(0.8), fill=NEUTRAL),
        # White, for the HUD file to tint: a control point's flag in its holder's colour, and
        # the soldier's stance.
        "Hud/icon_controlpoint.tga": shaped(32, 16, pennant, WHITE),
        "Hud/icon_standing.tga": centred(32, standing),
        "Hud/icon_crouching.tga": centred(32, crouching),
        "Hud/icon_lying.tga": centred(32, lying),
    }
    seats = {"empty": (0.3, 0.3, 0.3, 0.8), "local": (1.0, 0.9, 0.3, 1.0), "friend": (0.35, 0.85, 0.35, 1.0),
             "enemy": (0.95, 0.3, 0.25, 1.0)}
    for name, colour in seats.items():
        p[f"Icon_vehicledot_{name}.tga"] = centred(16, disc(0.75), fill=colour)
    for nation, colour in (("north", NORTH), ("coast", COAST), ("west", WEST), ("isle", ISLE), ("east", EAST)):
        p[f"flag_{nation}.tga"] = flag(colour)
        p[f"conp_{nation}.tga"] = centred(16, disc(0.8), fill=colour)
        p[f"baseflag_conp_{nation}.tga"] = centred(32, union(disc(0.6), ring(0.95, 0.8)), fill=colour)
    return p


def shaped(width, height, inside_at, fill):
    """A shape in a picture of any size, outlined by one pixel; inside_at(u, v) in -1 .. 1."""
    def inside(x, y):
        return inside_at((2 * x + 1) / width - 1, (2 * y + 1) / height - 1)

    def colour_at(x, y):
        if not inside(x, y):
            return CLEAR
        edge = not all(0 <= x + dx < width and 0 <= y + dy < height and inside(x + dx, y + dy)
                       for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)))
        return BLACK if edge else fill
    return targa(width, height, colour_at)


def hud_names():
    """The pictures the HUD loads by name."""
    import re
    with open(HUD_NAMES, encoding="utf-8") as f:
        return re.findall(r'"([^"]+\.(?:tga|dds))"', f.read())


METAL = {"gold": (0.95, 0.78, 0.25, 1.0), "silver": (0.78, 0.8, 0.82, 1.0), "bronze": (0.72, 0.45, 0.22, 1.0)}
ICON_COLOUR = (0.95, 0.93, 0.82, 1.0)


def rifle(u, v):
    # Side view, muzzle to the right: stock, body, barrel, grip and magazine.
    return (abs(v) <= 0.2 and -0.95 <= u <= 0.95) or (-0.95 <= u <= -0.6 and -0.2 <= v <= 0.45) or \
        (-0.2 <= u <= -0.05 and 0.2 <= v <= 0.75) or (0.1 <= u <= 0.25 and 0.2 <= v <= 0.8)


def rounds(u, v):
    # Three cartridges standing side by side.
    for c in (-0.55, 0.0, 0.55):
        if abs(u - c) <= 0.16 and (-0.4 <= v <= 0.85 or (v < -0.4 and (u - c) ** 2 + ((v + 0.4) * 0.5) ** 2 <= 0.025)):
            return True
    return False


def tracked(u, v):
    # A vehicle from the side: hull, turret and gun, and its wheels.
    return (abs(u) <= 0.85 and -0.1 <= v <= 0.45) or (abs(u + 0.1) <= 0.35 and -0.5 <= v <= -0.1) or \
        (0.2 <= u <= 0.95 and -0.38 <= v <= -0.25) or any((u - c) ** 2 + ((v - 0.6) * 1.5) ** 2 <= 0.04
                                                          for c in (-0.6, -0.2, 0.2, 0.6))


def soldier_figure(u, v):
    return u * u + (v + 0.6) ** 2 <= 0.09 or (abs(u) <= 0.3 and -0.3 <= v <= 0.3) or \
        (abs(abs(u) - 0.15) <= 0.12 and 0.3 <= v <= 0.95)


def hud_icon(name):
    """A plain icon of the kind the file name tells, at the size its name gives."""
    import re
    base = os.path.splitext(os.path.basename(name))[0].strip()
    size = re.search(r"_(\d+)x(\d+)$", base)
    folder = name.split("/")[0]
    if size:
        width, height = int(size.group(1)), int(size.group(2))
    elif folder == "Vehicle" or base.startswith("flag_ticket"):
        width, height = (64, 32) if folder == "Vehicle" else (32, 32)
    else:
        width, height = 64, 32
    if folder == "Debriefing" and "medals" in name:
        metal = next((m for m in METAL if m in base), None)
        if metal is None:
            return shaped(width, height, ring(0.9, 0.6), (0.4, 0.4, 0.4, 1.0))
        return shaped(width, height, disc(0.85), METAL[metal])
    if folder == "Debriefing":
        fill = (0.6, 0.6, 0.6, 1.0) if "dead" in base else ICON_COLOUR
        return shaped(width, height, soldier_figure, fill)
    if base.startswith("flag_ticket"):
        nation = base[len("flag_ticket_"):]
        colours = {"north": NORTH, "coast": COAST, "west": WEST, "isle": ISLE, "east": EAST}
        return flag(colours.get(nation, NEUTRAL))
    if folder == "Vehicle":
        return shaped(width, height, tracked, ICON_COLOUR)
    if folder == "Ammo":
        return shaped(width, height, rounds, ICON_COLOUR)
    if folder == "Weapon":
        return shaped(width, height, rifle, ICON_COLOUR)
    return None


def hud_icons(made):
    """The HUD's named pictures that neither this script nor another one of scripts/ makes."""
    icons = {}
    for name in hud_names():
        if name in made or os.path.exists(os.path.join(TEXTURES, name)):
            continue
        icon = hud_icon(name)
        if icon is not None:
            icons[name] = icon
    return icons


def main():
    made = pictures()
    for name, data in made.items():
        MENU_DATA.write(os.path.join(TEXTURES, name), data)
    for name, data in hud_icons(made).items():
        MENU_DATA.write(os.path.join(TEXTURES, name), data)
    level_map = MENU_DATA.thumbnail(MENU_DATA.sample_level_module())
    for path in LEVEL_MAPS:
        MENU_DATA.write(path, level_map)
    print("make-hud-textures: wrote the HUD's pictures into data/Menu/Texture and the sample levels' "
          "Textures/InGameMap.tga")


if __name__ == "__main__":
    main()
