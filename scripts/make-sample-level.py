#!/usr/bin/env python3
"""Writes the sample level "Sample" into data/Kv2031/Levels/Sample/: the height map, the terrain's
light maps (Textures/lightmaps/, over Textures/TerrainPalette.act) and tile textures, the
palette of the object light maps (ObjectLightmaps/Palette.act), the
textures of the sample meshes, the sky and the level's console scripts, and the shaders of
the level's meshes and sky (data/StandardMesh/Sample/Materials.rs).

The tiles are made as the level editor makes them: unlit colour tiles (Textures/Tile*.tga)
and light maps are written, the built program merges them headless
(GeometryTemplate.mergeLightmaps) into the per-user folder of its run, which also takes the
shadow bits the objects are lit by (Textures/LightmapShadowBits.lsb, copied back), and the
merged tiles become the compressed tile textures (Textures/Tile*.dds, which the terrain
draws). The unlit tiles stay beside them: they are what a later merge of the level reads. So
the program must be built first
(./run.sh builds build/KV2031; --program names another). The meshes themselves (.sm, under
data/StandardMesh/Sample/) come from tools/meshgen (scripts/make-sample-meshes.sh). Run from
the source root; the files it writes are kept in the repository. Running it twice writes
the same bytes.

It also writes the level "SampleRoam" (data/Kv2031/Levels/SampleRoam/): the same ground as a
RoamTerrain over its own copy of the height map, which the terrain editor can reshape, with
the editor's brush "brush8" and its marker template; the rest runs from the first level's
folder. --roam-only writes just that level (no program needed)."""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

LEVEL = "Kv2031/Levels/Sample"
ROOT = os.path.join("data", LEVEL)
# The same ground as a RoamTerrain, which the terrain editor reshapes; the rest is run from
# the first level's folder.
ROAM_LEVEL = "Kv2031/Levels/SampleRoam"
ROAM_ROOT = os.path.join("data", ROAM_LEVEL)

SIDE = 256  # height samples per side
WORLD_SIZE = 512  # metres per side: two metres between samples
Y_SCALE = 0.25  # metres per 256 sample units: 65535 is 64 m
WATER_LEVEL = 13.0
SHADOW_THRESHOLD = 0.45  # light at or below this counts as shadow for the objects
TILES = 4  # tiles per side (64 samples each)
TILE_TEXELS = 128
LIGHTMAP_TEXELS = 32  # light-map texels per tile side: one per 4 x 4 colour texels
SUN = (0.55, 0.62, 0.56)  # towards the sun, normalised below
GREY_PALETTE = bytes(b for i in range(256) for b in (i, i, i))


def normalised(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


SUN = normalised(SUN)


# The plane's strip: x and z ranges in metres (300 m long, heading north) and its height.
STRIP_X = (164.0, 180.0)
STRIP_Z = (200.0, 500.0)
STRIP_HEIGHT = 21.6
STRIP_BLEND = 12.0


def ground_height(x, z):
    """Metres above zero at sample (x, z): rolling hills, a lake in the south-west, a flat
    yard in the middle where the objects stand."""
    u, v = x / SIDE, z / SIDE
    h = 22.0
    h += 9.0 * math.sin(u * 2 * math.pi * 1.5) * math.cos(v * 2 * math.pi * 1.0)
    h += 4.0 * math.sin(u * 2 * math.pi * 4.0 + 1.0) * math.sin(v * 2 * math.pi * 3.0 + 0.5)
    h += 14.0 * math.exp(-((u - 0.82) ** 2 + (v - 0.78) ** 2) / 0.02)  # a hill in the north-east
    h -= 18.0 * math.exp(-((u - 0.28) ** 2 + (v - 0.3) ** 2) / 0.012)  # the lake
    # The yard: blend towards a flat 20 m around the centre.
    d = math.sqrt((u - 0.5) ** 2 + (v - 0.5) ** 2)
    w = min(1.0, max(0.0, (d - 0.06) / 0.08))
    h = 20.0 * (1.0 - w) + h * w
    # The plane's strip west of the yard: level along its length and across it, blending into
    # the hills over STRIP_BLEND metres on every side.
    sx, sz = x * WORLD_SIZE / SIDE, z * WORLD_SIZE / SIDE
    outside = max(STRIP_X[0] - sx, sx - STRIP_X[1], STRIP_Z[0] - sz, sz - STRIP_Z[1], 0.0)
    w = min(1.0, outside / STRIP_BLEND)
    h = STRIP_HEIGHT * (1.0 - w) + h * w
    return max(1.0, min(60.0, h))


def heights():
    return [[ground_height(x, z) for x in range(SIDE)] for z in range(SIDE)]


def height_file(hs):
    out = bytearray()
    for z in range(SIDE):
        for x in range(SIDE):
            out += struct.pack("<H", int(round(hs[z][x] * 256.0 / Y_SCALE)))
    return bytes(out)


def sample(hs, fx, fz):
    """Bilinear height at a fractional sample position, clamped at the edges."""
    fx = min(max(fx, 0.0), SIDE - 1.001)
    fz = min(max(fz, 0.0), SIDE - 1.001)
    x0, z0 = int(fx), int(fz)
    tx, tz = fx - x0, fz - z0
    a = hs[z0][x0] * (1 - tx) + hs[z0][x0 + 1] * tx
    b = hs[z0 + 1][x0] * (1 - tx) + hs[z0 + 1][x0 + 1] * tx
    return a * (1 - tz) + b * tz


def ground_normal(hs, fx, fz):
    spacing = WORLD_SIZE / SIDE
    dx = (sample(hs, fx + 1, fz) - sample(hs, fx - 1, fz)) / (2 * spacing)
    dz = (sample(hs, fx, fz + 1) - sample(hs, fx, fz - 1)) / (2 * spacing)
    return normalised((-dx, 1.0, -dz))


def ground_albedo(hs, fx, fz):
    """Colour of the ground at a sample position in full sunlight (the light map darkens it)."""
    h = sample(hs, fx, fz)
    slope = 1.0 - ground_normal(hs, fx, fz)[1]
    if h < WATER_LEVEL + 1.0:
        base = (0.76, 0.70, 0.50)  # sand
    elif slope > 0.18:
        base = (0.50, 0.47, 0.43)  # rock
    else:
        base = (0.33, 0.52, 0.22)  # grass
    # A little variation so that the tiles do not look flat.
    noise = 0.06 * math.sin(fx * 1.7 + fz * 0.9) * math.cos(fz * 1.3 - fx * 0.4)
    return tuple(min(1.0, max(0.0, c + noise * c)) for c in base)


def in_hill_shadow(hs, fx, fz):
    """True when the ground towards the sun rises above the ray from this point."""
    spacing = WORLD_SIZE / SIDE
    h = sample(hs, fx, fz) + 0.2
    run = math.hypot(SUN[0], SUN[2])
    rise = SUN[1] / run  # metres up per metre along the ground
    step = 2.0
    for i in range(1, 120):
        d = i * step
        x = fx + SUN[0] / run * d / spacing
        z = fz + SUN[2] / run * d / spacing
        if not (0 <= x < SIDE - 1 and 0 <= z < SIDE - 1):
            return False
        if sample(hs, x, z) > h + rise * d:
            return True
    return False


def ground_light(hs, fx, fz):
    """The sun's and the sky's light on the ground, 0 .. 1: the light map's value."""
    n = ground_normal(hs, fx, fz)
    sun = max(0.0, n[0] * SUN[0] + n[1] * SUN[1] + n[2] * SUN[2])
    if sun > 0.0 and in_hill_shadow(hs, fx, fz):
        sun = 0.0
    return 0.35 + 0.65 * sun


def to_byte(c):
    """A colour channel in 0 .. 1 as a byte, clamped."""
    return min(255, max(0, int(round(c * 255))))


def rgb565(c):
    r, g, b = (to_byte(v) for v in c)
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)


def from565(v):
    return (((v >> 11) & 31) * 255 // 31, ((v >> 5) & 63) * 255 // 63, (v & 31) * 255 // 31)


def dxt1_block(pixels):
    """One BC1 block of 16 (r, g, b) floats: the two extremes by brightness as end points,
    four-colour mode (first end point larger)."""
    def lum(c):
        return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]

    hi = max(pixels, key=lum)
    lo = min(pixels, key=lum)
    c0, c1 = rgb565(hi), rgb565(lo)
    if c0 < c1:
        c0, c1 = c1, c0
    if c0 == c1:
        return struct.pack("<HHI", c0, c1, 0)
    p0, p1 = from565(c0), from565(c1)
    palette = [p0, p1, tuple((2 * a + b) / 3 for a, b in zip(p0, p1)), tuple((a + 2 * b) / 3 for a, b in zip(p0, p1))]
    bits = 0
    for i, c in enumerate(pixels):
        c255 = tuple(v * 255 for v in c)
        best = min(range(4), key=lambda k: sum((a - b) ** 2 for a, b in zip(c255, palette[k])))
        bits |= best << (2 * i)
    return struct.pack("<HHI", c0, c1, bits)


def dds_header(width, height, fourcc, linear_size):
    header = bytearray(128)
    header[0:4] = b"DDS "
    struct.pack_into("<IIIIIII", header, 4, 124, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000, height, width, linear_size, 0, 1)
    struct.pack_into("<II4s", header, 76, 32, 0x4, fourcc)
    struct.pack_into("<I", header, 108, 0x1000)
    return header


def dxt1_texture(size, colour_at):
    """A BC1 DDS of size x size texels; colour_at(u, v) gives (r, g, b) for texel centres,
    rows top first."""
    blocks = bytearray()
    for by in range(0, size, 4):
        for bx in range(0, size, 4):
            pixels = [colour_at((bx + x + 0.5) / size, (by + y + 0.5) / size) for y in range(4) for x in range(4)]
            blocks += dxt1_block(pixels)
    return bytes(dds_header(size, size, b"DXT1", len(blocks))) + bytes(blocks)


def targa(width, height, colour_at, alpha=False):
    """A true-colour Targa, rows bottom first; colour_at(u, v) with v = 0 at the top. 24-bit,
    or 32-bit with alpha where colour_at gives (r, g, b, a)."""
    bits, descriptor = (32, 8) if alpha else (24, 0)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, bits, descriptor)
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        for x in range(width):
            colour = colour_at((x + 0.5) / width, (y + 0.5) / height)
            if alpha:
                r, g, b, a = colour
                rows += bytes(to_byte(c) for c in (b, g, r, a))
            else:
                r, g, b = colour[:3]
                rows += bytes(to_byte(c) for c in (b, g, r))
    return header + bytes(rows)


def targa_indexed(width, height, value_at):
    """An 8-bit colour-mapped Targa (a grey palette in the file), rows bottom first;
    value_at(u, v) in 0 .. 1 with v = 0 at the top."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 1, 1, 0, 256, 24, 0, 0, width, height, 8, 0)
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        for x in range(width):
            rows.append(to_byte(value_at((x + 0.5) / width, (y + 0.5) / height)))
    return header + GREY_PALETTE + bytes(rows)


def read_targa(data):
    """Width, height and the (r, g, b) rows, top row first, of a 24- or 32-bit Targa."""
    id_length, _, kind = data[0], data[1], data[2]
    width, height, bits, descriptor = struct.unpack("<HHBB", data[12:18])
    if kind != 2 or bits not in (24, 32):
        raise ValueError(f"not a true-colour Targa (type {kind}, {bits} bits)")
    size = bits // 8
    pixels = data[18 + id_length:]
    rows = []
    for y in range(height):
        row = pixels[y * width * size:(y + 1) * width * size]
        rows.append([(row[i + 2] / 255.0, row[i + 1] / 255.0, row[i] / 255.0) for i in range(0, len(row), size)])
    if not descriptor & 0x20:
        rows.reverse()
    return width, height, rows


def tile_albedo(hs, tx, tz):
    """The unlit colour of a tile: the light-map merge's input."""
    samples = SIDE // TILES

    def colour_at(u, v):
        # Texture u runs along x, v along z from the tile's first row.
        return ground_albedo(hs, tx * samples + u * samples, tz * samples + v * samples)

    return targa(TILE_TEXELS, TILE_TEXELS, colour_at)


def tile_lightmap(hs, tx, tz):
    """The tile's light map: 8-bit light values over the terrain palette, in the layout of the
    tile's colour texture."""
    samples = SIDE // TILES

    def light_at(u, v):
        return ground_light(hs, tx * samples + u * samples, tz * samples + v * samples)

    return targa_indexed(LIGHTMAP_TEXELS, LIGHTMAP_TEXELS, light_at)


def checker(c0, c1, cells):
    def colour_at(u, v):
        on = (int(u * cells) + int(v * cells)) % 2 == 0
        return c0 if on else c1

    return colour_at


def planks(u, v):
    board = int(v * 8)
    shade = 0.85 + 0.15 * ((board * 37) % 5) / 4.0
    edge = 0.6 if (v * 8) % 1.0 < 0.08 or min(u, 1 - u, v, 1 - v) < 0.05 else 1.0
    return (0.62 * shade * edge, 0.45 * shade * edge, 0.25 * shade * edge)


def bricks(u, v):
    # 8 courses of 4 bricks on 64 x 64 texels: mortar joints at least one texel wide.
    row = int(v * 8)
    shift = 0.5 if row % 2 else 0.0
    mortar = (v * 8) % 1.0 < 0.16 or ((u * 4 + shift) % 1.0) < 0.08
    shade = 0.9 + 0.1 * (((row * 7 + int(u * 4 + shift) * 3) % 5) / 4.0)
    return (0.78, 0.76, 0.70) if mortar else (0.66 * shade, 0.32 * shade, 0.24 * shade)


def roof(u, v):
    return (0.30, 0.20, 0.18) if (v * 10) % 1.0 < 0.15 else (0.45, 0.24, 0.20)


def camouflage(u, v):
    a = math.sin(u * 19.0 + math.sin(v * 7.0) * 2.0) + math.cos(v * 15.0 + math.sin(u * 5.0))
    if a > 0.8:
        return (0.22, 0.25, 0.15)
    if a < -0.6:
        return (0.45, 0.40, 0.28)
    return (0.33, 0.38, 0.22)


def sky_gradient(u, v):
    # v = 0 at the top of the picture: the zenith; 1 at the horizon.
    t = min(1.0, max(0.0, v))
    top, bottom = (0.22, 0.42, 0.78), (0.70, 0.80, 0.90)
    return tuple(a * (1 - t) + b * t for a, b in zip(top, bottom))


def clouds(u, v):
    a = (math.sin(u * 12.6 + math.sin(v * 6.3) * 1.5) * math.cos(v * 9.4 + math.sin(u * 3.1))) * 0.5 + 0.5
    a = max(0.0, a - 0.45) / 0.55
    return (1.0, 1.0, 1.0, a * 0.8)


def water(u, v):
    # Near white: the water's passes multiply both layers by the depth colour of the vertices.
    w = 0.5 + 0.5 * math.sin(u * 25.1 + math.sin(v * 12.6)) * math.cos(v * 18.8)
    return (0.80 + 0.15 * w, 0.88 + 0.12 * w, 0.92 + 0.08 * w)


def water_normal(u, v):
    # The specular pass lights these normals (world axes, y up, as 0.5 + 0.5 x) against the
    # sun's half vectors: gentle ripples round straight up.
    dx = 0.12 * math.sin(u * 25.1 + math.sin(v * 12.6)) * math.cos(v * 18.8)
    dz = 0.12 * math.cos(u * 19.3) * math.sin(v * 23.7 + math.sin(u * 9.4))
    length = math.sqrt(dx * dx + 1.0 + dz * dz)
    return (0.5 + 0.5 * dx / length, 0.5 + 0.5 / length, 0.5 + 0.5 * dz / length)


def terrain_template(kind, name, height_map):
    """The terrain's geometry template over the sample tiles and its object template. A
    PatchTerrain's light maps are traced at the shipped ones' size, a whole fraction of the
    colour tiles', so that a trace of the level merges with its tiles."""
    precision = ("rem Light-map texels a metre: the shipped light maps' size, a quarter of the colour tiles'.\n"
                 f"GeometryTemplate.shadowPrecision {LIGHTMAP_TEXELS / (WORLD_SIZE // TILES):g}\n"
                 if kind == "PatchTerrain" else "")
    return f"""GeometryTemplate.create {kind} {name}
GeometryTemplate.file {height_map}
GeometryTemplate.texBaseName {LEVEL}/Textures/Tile
{precision}GeometryTemplate.detailTexName {LEVEL}/Textures/Detail
GeometryTemplate.detailTexScale 0.25
GeometryTemplate.texOffsetX 0
GeometryTemplate.texOffsetY 0
GeometryTemplate.worldSize {WORLD_SIZE}
GeometryTemplate.yScale {Y_SCALE}
GeometryTemplate.waterLevel {WATER_LEVEL:g}
GeometryTemplate.waveHeight 0.3
GeometryTemplate.waterTexName {LEVEL}/Textures/Water
GeometryTemplate.seaFloorLevel 0
ObjectTemplate.create SimpleObject {name}
ObjectTemplate.geometry {name}
"""


SCRIPTS = {
    "Init.con": f"""rem The sample level in a game: its game's settings, then its scene (Scene.con).
rem An AI level: the AI scripts of objects/ai/ run, and bots fill the free places of a game.
game.isAiLevel 1
rem The names the server gives each army's bots, the first names paired with the second
rem names in order, so that no bot takes "Player", the players' default name.
game.addFirstNameOnTeam 1 Arvo
game.addFirstNameOnTeam 1 Eino
game.addFirstNameOnTeam 1 Kalle
game.addFirstNameOnTeam 1 Lauri
game.addFirstNameOnTeam 1 Olli
game.addFirstNameOnTeam 1 Pekka
game.addFirstNameOnTeam 1 Toivo
game.addFirstNameOnTeam 1 Veli
game.addSecondNameOnTeam 1 Harju
game.addSecondNameOnTeam 1 Kallio
game.addSecondNameOnTeam 1 Laine
game.addSecondNameOnTeam 1 Koski
game.addSecondNameOnTeam 1 Niemi
game.addSecondNameOnTeam 1 Rinne
game.addSecondNameOnTeam 1 Salo
game.addSecondNameOnTeam 1 Vaara
game.addFirstNameOnTeam 2 Alan
game.addFirstNameOnTeam 2 Brian
game.addFirstNameOnTeam 2 Colin
game.addFirstNameOnTeam 2 Derek
game.addFirstNameOnTeam 2 Frank
game.addFirstNameOnTeam 2 Gordon
game.addFirstNameOnTeam 2 Henry
game.addFirstNameOnTeam 2 Keith
game.addSecondNameOnTeam 2 Archer
game.addSecondNameOnTeam 2 Baker
game.addSecondNameOnTeam 2 Carter
game.addSecondNameOnTeam 2 Dawson
game.addSecondNameOnTeam 2 Fletcher
game.addSecondNameOnTeam 2 Granger
game.addSecondNameOnTeam 2 Harper
game.addSecondNameOnTeam 2 Mason
rem Where each team's view waits before its players spawn, looking along +z: team 1 south-west
rem of the yard, team 2 south of its base.
game.setBeforeSpawnCameraPosition 1 230/40/190
game.setBeforeSpawnCameraPosition 2 280/40/230
rem Script paths are relative to the script's own folder.
run Scene.con
""",
    "Scene.con": f"""rem The sample level's scene: light, terrain, water, sky, sound and rain. A game runs it
rem from Init.con, the level's show (Show.con) without a game.
Console.worldsize {WORLD_SIZE}
rem The light of the sun and the sky on the objects: their sum stays below full brightness.
rem Objects' dynamic shadows darken the ground by half.
Shadow.shadowColor 0/0/0/0.5
renderer.globalAmbientColor 0.35/0.35/0.38
renderer.ambientColor 0.2/0.2/0.22
renderer.diffuseColor 0.75/0.72/0.65
run Terrain.con
run SkyGeometry.con
run Sky.con
run Sound.con
rem A second load of the level replaces its rain, it does not add a layer.
Weather.removeAllWeather
run Weather.con
""",
    "SinglePlayer/Bots.con": """rem A hosted or dedicated game of the sample level, run once the level has loaded. The
rem level's AI scripts (objects/ai/) have set the AI up: the server's automatic bots fill the
rem free places up to the AI's bot limit, the placements of objects/ai/Placements.con first.
rem Bots wait for the server's respawn pass like every player and spawn at their team's
rem spawn points; "AI.kill" in Settings/ServerAutoexec.con plays the level without them.
""",
    "Terrain.con": f"""rem The ground: a 256 x 256 height map over {WORLD_SIZE} m, 4 x 4 tile textures with their
rem light maps merged in (the shadow bits beside them), and lakes.
{terrain_template("PatchTerrain", "SampleTerrain", LEVEL + "/Heightmap")}Water.texLayer1 {LEVEL}/Textures/Water
Water.texLayer2 {LEVEL}/Textures/Water
Water.tileLayer1 4
Water.tileLayer2 3
Water.scrollLayer1 0.02
Water.scrollLayer2 0.015
rem The specular glint, which a game's effects quality switches on: the sun's half vectors
rem against the rippled normals, a faint white over the water's colours.
Water.normalmap {LEVEL}/Textures/WaterNormal
Water.tileNormalmap 5
Water.scrollNormalmap 0.01
Water.lightDirection {SUN[0]:.3g}/{SUN[1]:.3g}/{SUN[2]:.3g}
Water.specularColor 0.25/0.25/0.25
rem The show draws the water without it.
Water.specularEnable 0
Water.envMapEnable 0
""",
    "Show.con": """rem Shows the sample level without the game rules: its scripts in the order a level
rem loads, its scene without the game's settings of Init.con, then a free camera on the hill
rem south of the yard looking north over it. The trees sway and take their billboards from
rem TreeMesh/Billboards, as a game's start-up has them. The menus and the HUD give way to the
rem view.
Debug.showMenus 0
treeRenderer.swayEnable 1
treeRenderer.billboardPath TreeMesh/Billboards
run Scene.con
run objects/Meshes.con
run objects/Objects.con
run objects/Tank.con
run objects/Plane.con
run objects/Boat.con
run objects/Vehicles.con
run StaticObjects.con
run Camera.con
""",
    "Camera.con": """rem The free camera the view looks from: south-west of the yard, looking north-east at it.
Object.create SampleCamera 238/29/221
Object.rotation 25/6/0
""",
    "SkyGeometry.con": f"""rem The sky's dome and the cloud layers' plane, made before the sky script uses them.
GeometryTemplate.create SimpleGeom SkyBox
GeometryTemplate.type Sphere
GeometryTemplate.shader StandardMesh/Sample/Materials/SkyDome
GeometryTemplate.scale 100/100/100
GeometryTemplate.create SimpleGeom Cloud
GeometryTemplate.type Plane
GeometryTemplate.shader StandardMesh/Sample/Materials/Clouds
""",
    "objects/Meshes.con": f"""rem The geometry of the level's objects: StandardMesh files written by kv_meshgen and the sample trees,
rem far ones shown as their billboards (TreeMesh/Billboards, made by game.createBillboards).
GeometryTemplate.create StandardMesh House
GeometryTemplate.file Sample/House
GeometryTemplate.setLodDistance 0 0
GeometryTemplate.setLodDistance 1 250
GeometryTemplate.hasDynamicShadow 1
GeometryTemplate.create StandardMesh Crate
GeometryTemplate.file Sample/Crate
GeometryTemplate.setLodDistance 0 0
GeometryTemplate.setLodDistance 1 250
GeometryTemplate.hasDynamicShadow 1
GeometryTemplate.create StandardMesh Tank
GeometryTemplate.file Sample/Tank
GeometryTemplate.setLodDistance 0 0
GeometryTemplate.setLodDistance 1 250
GeometryTemplate.hasDynamicShadow 1
GeometryTemplate.create StandardMesh TankWheel
GeometryTemplate.file Vehicles/CarWheel
GeometryTemplate.create TreeMesh Pine
GeometryTemplate.file Samples/Pine
GeometryTemplate.swayEnable 1
GeometryTemplate.billboardResolution 64/64/8
GeometryTemplate.billboardDistance 80
GeometryTemplate.billboard 1
GeometryTemplate.create TreeMesh Birch
GeometryTemplate.file Samples/Birch
GeometryTemplate.swayEnable 1
GeometryTemplate.billboardResolution 64/64/8
GeometryTemplate.billboardDistance 80
GeometryTemplate.billboard 1
""",
    "objects/Objects.con": "rem The level's object templates: each draws the geometry of its name and collides; the\n"
                           "rem meshes cast dynamic shadows (a tree's shadow pass draws its trunk only). The tank is a\n"
                           "rem vehicle of its own (Tank.con). The house and the crate name their AI templates\n"
                           "rem (ai/Templates.con): on an AI level the AI knows them as cover.\n"
    + "".join(f"ObjectTemplate.create SimpleObject {name}\nObjectTemplate.geometry {name}\n"
              + (f"ObjectTemplate.aiTemplate {name}\n" if name in ("House", "Crate") else "")
              + "ObjectTemplate.hasCollisionPhysics 1\n"
              + ("ObjectTemplate.hasDynamicShadow 1\n" if name in ("House", "Crate") else "")
              for name in ("House", "Crate", "Pine", "Birch"))
    + "ObjectTemplate.create FreeCamera SampleCamera\n"
    + "rem The camera a player who joins the server looks through until he spawns.\n"
    + "ObjectTemplate.create FreeCamera RidezUrezirFreeCamera\n"
    + "ObjectTemplate.networkableInfo CameraInfo\n",
}


def mesh_shaders():
    blocks = []
    for name in ("Bricks", "Roof", "Planks", "Camouflage", "Steel"):
        blocks.append(f"""subshader {name} StandardMesh/Default {{
    texture "{LEVEL}/Textures/{name}";
    lighting true;
    lightingSpecular false;
    materialDiffuse 1 1 1;
}}
""")
    blocks.append(f"""subshader SkyDome StandardMesh/Default {{
    texture "{LEVEL}/Textures/Sky";
    lighting false;
    twosided true;
    depthWrite false;
}}
""")
    blocks.append(f"""subshader Clouds StandardMesh/Default {{
    texture "{LEVEL}/Textures/Clouds";
    lighting false;
    twosided true;
    transparent true;
    depthWrite false;
    blendSrc sourceAlpha;
    blendDest invSourceAlpha;
}}
""")
    return "// Shaders of the sample level's meshes and sky: \"StandardMesh/Sample/Materials/<block>\".\n\n" + "\n".join(blocks)


def ground_at(hs, x, z):
    """Metres above zero at world position (x, z)."""
    spacing = WORLD_SIZE / SIDE
    return sample(hs, x / spacing, z / spacing)


def static_objects(hs, terrain="SampleTerrain", plane=False, car=False, roam=False):
    """StaticObjects.con: the terrain object and the objects standing on the ground; with plane,
    the crewable plane parked at the south end of its strip; with car, the crewable car in the
    yard."""
    placed = [
        ("House", 250.0, 262.0, 0),
        ("House", 232.0, 236.0, 90),
        ("Tank", 268.0, 244.0, 30),
        ("Crate", 258.0, 250.0, 0),
        ("Crate", 259.5, 250.4, 15),
        ("Crate", 258.6, 251.0, 40),
        ("Pine", 238.0, 268.0, 0),
        ("Pine", 266.0, 270.0, 0),
        ("Birch", 274.0, 256.0, 0),
        ("Pine", 226.0, 250.0, 0),
        ("Birch", 244.0, 230.0, 0),
        ("Pine", 280.0, 238.0, 0),
        # Moored off the lake's east shore, its bow west to the open water and its stern to the
        # shore, where deep enough water for the boats' search map begins: a soldier wading the
        # shallows reaches its entry point at the left of its stern.
        ("Boat", 180.0, 170.0, 270),
    ]
    lines = ["rem The level's objects: the terrain, then what stands on it.",
             f"Object.create {terrain} 0/0/0"]
    if not roam:
        # A RoamTerrain draws its own water, which has no colours to set.
        lines += ["rem The colours of the terrain's water, once the terrain (and so its water) exists.",
                  "Water.deepColor 0.12/0.3/0.55",
                  "Water.shallowColor 0.3/0.55/0.65"]
    # The crates are named (Crate1, Crate2, ...) so that a console line can pick one, as
    # "RayTracer.traceObject Crate1" does.
    crates = 0
    for name, x, z, turn in placed:
        # The boat floats on the lake, its hull's centre 1.25 m above the water.
        y = WATER_LEVEL + 1.25 if name == "Boat" else ground_at(hs, x, z)
        lines.append(f"Object.create {name} {x:g}/{y:.2f}/{z:g}")
        if turn:
            lines.append(f"Object.rotation {turn}/0/0")
        if name == "Crate":
            crates += 1
            lines.append(f"Object.name Crate{crates}")
    if plane:
        x, z = sum(STRIP_X) / 2.0, STRIP_Z[0] + 10.0
        lines.append("rem The crewable plane at the south end of its strip, heading north.")
        lines.append(f"Object.create Plane {x:g}/{ground_at(hs, x, z) + 0.6:.2f}/{z:g}")
    if car:
        # On the yard's flat ground south-east of the tank, heading east past the pine: clear of
        # the tank's way back, its spawner and the soldiers' routes; it drops the metre onto its
        # wheels.
        x, z = 272.0, 234.0
        lines.append("rem The crewable car in the yard, south-east of the tank, heading east.")
        lines.append(f"Object.create Car {x:g}/{ground_at(hs, x, z) + 1.0:.2f}/{z:g}")
        lines.append("Object.rotation 90/0/0")
    return "\n".join(lines) + "\n"


# The kits of Objects/Kits/Kits.con by kit kind (kv::KitType: scout, assault, anti-tank, medic,
# engineer).
KITS = ["kv_scout_kit", "kv_assault_kit", "kv_at_kit", "kv_medic_kit", "kv_engineer_kit"]


def conquest_script(hs):
    """conquest.con: the game mode script of a hosted game, which the level runs after its object
    templates (objects/GameRules.con) and before StaticObjects.con, on the server and the
    clients alike (GameTypes/ only names the game types for the host page).
    It names each team's soldier and kits and places the rule objects: a base with three
    spawn points in the south-west for team 1 and in the north-east for team 2, the yard's
    control point with two spawn points, and the tank's spawner."""
    def at(x, z, lift=0.0):
        return f"{x:g}/{ground_at(hs, x, z) + lift:.2f}/{z:g}"

    lines = ["rem Conquest on the sample level: the teams take and hold the yard's control point.",
             "rem Both teams play the sample soldier with the five kits of Objects/Kits/Kits.con, one",
             "rem a kind: 0 scout, 1 assault, 2 anti-tank, 3 medic, 4 engineer."]
    for team in (1, 2):
        lines.append(f"game.setTeamSkin {team} kv_soldier")
        lines += [f"game.setKit {team} {kind} {kit}" for kind, kit in enumerate(KITS)]
    lines += ["rem The server's round: 100 tickets a team; a team that holds fewer points bleeds",
              "rem two a minute.",
              "if v_arg1 == host",
              "game.setNumberOfTickets 1 100",
              "game.setNumberOfTickets 2 100",
              "game.setTicketLostPerMin 1 2",
              "game.setTicketLostPerMin 2 2",
              "endIf"]
    bases = [(1, "Team1Base", (216.0, 216.0), [(214.0, 212.0), (218.0, 210.0), (210.0, 218.0)], 45),
             (2, "Team2Base", (296.0, 296.0), [(298.0, 302.0), (302.0, 294.0), (294.0, 300.0)], 225)]
    for team, point, (px, pz), spawns, facing in bases:
        lines.append(f"rem Team {team}'s base: its control point and spawn points, facing the yard.")
        lines.append(f"Object.create {point} {at(px, pz)}")
        for x, z in spawns:
            lines.append(f"Object.create Team{team}Spawn {at(x, z, 1.0)}")
            lines.append(f"Object.rotation {facing}/0/0")
    lines.append("rem The yard: its control point, the spawn points of whoever holds it and the tank's spawner.")
    lines.append(f"Object.create YardPoint {at(256.0, 256.0)}")
    for x, z, facing in ((246.0, 246.0, 45), (264.0, 256.0, 270)):
        lines.append(f"Object.create YardSpawn {at(x, z, 1.0)}")
        lines.append(f"Object.rotation {facing}/0/0")
    lines.append(f"Object.create TankSpawner {at(256.0, 240.0, 0.5)}")
    lines.append("Object.setOSId 1")
    lines.append("rem The yard's ammunition store, a rule object as the spawner is: the object editor does not")
    lines.append("rem save it with the level's objects.")
    lines.append(f"Object.create YardAmmunition {at(256.0, 256.0)}")
    lines.append("Object.isSaveable 0")
    return "\n".join(lines) + "\n"


MERGE_SCRIPT = f"""rem Merges the sample level's light maps into its tiles, then ends the program.
Console.worldsize {WORLD_SIZE}
run Terrain.con
Object.create SampleTerrain 0/0/0
GeometryTemplate.active SampleTerrain
GeometryTemplate.mergeLightmaps 1 {SHADOW_THRESHOLD}
quit
"""


def find_no_case(folder, *parts):
    """The path below folder whose parts match these without regard to case, or None."""
    path = folder
    for part in parts:
        names = os.listdir(path) if os.path.isdir(path) else []
        match = next((n for n in names if n.lower() == part.lower()), None)
        if match is None:
            return None
        path = os.path.join(path, match)
    return path


def merge_lightmaps(program, work):
    """Runs the program's own light-map merge over the level's tiles, headless, on a copy of
    data/ in the folder work; the program writes what it makes into its per-user folder
    work/home (settings and logs too): the merged tiles Textures/Lightmaps/Merged/Tile*.tga
    and the shadow bits Textures/LightmapShadowBits.lsb of the level's per-user copy. The shadow
    bits are copied back. Answers the folder of the merged tiles."""
    data = os.path.join(work, "data")
    shutil.copytree("data", data, ignore=shutil.ignore_patterns("Logs", "cache", "ScreenShots", "Profiles"))
    level = os.path.join(data, LEVEL)
    with open(os.path.join(level, "MergeLightmaps.con"), "w") as f:
        f.write(MERGE_SCRIPT)
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, "Settings"))
    with open(os.path.join("data", "Settings", "Default.con")) as f:
        settings = f.read()
    with open(os.path.join(home, "Settings", "Default.con"), "w") as f:
        f.write(settings + f"\nDebug.runScriptAfterFrames 1 {LEVEL}/MergeLightmaps.con\n")
    env = dict(os.environ, KV2031_HOME=home, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    run = subprocess.run([os.path.abspath(program), "+restart", "1"], cwd=data, env=env,
                         capture_output=True, text=True, timeout=300)
    # The install copy is only read: what the merge made is in the per-user copy of the level.
    merged = find_no_case(home, *LEVEL.split("/"), "Textures", "Lightmaps", "Merged")
    bits = find_no_case(home, *LEVEL.split("/"), "Textures", "LightmapShadowBits.lsb")
    if not merged or not os.path.exists(os.path.join(merged, "Tile00x00.tga")) or not bits:
        sys.exit(f"make-sample-level: the program wrote no merged tiles (exit {run.returncode}):\n"
                 + run.stdout[-3000:] + run.stderr[-3000:])
    shutil.copy(bits, os.path.join(ROOT, "Textures"))
    return merged


ROAM_SCRIPTS = {
    "Init.con": f"""rem The sample level's ground as a RoamTerrain over its own copy of the height map, which
rem the terrain editor can reshape (TerrainEditor.enable); light, sky and objects are the
rem sample level's.
Console.worldsize {WORLD_SIZE}
game.setBeforeSpawnCameraPosition 1 230/40/190
game.setBeforeSpawnCameraPosition 2 280/40/230
Shadow.shadowColor 0/0/0/0.5
renderer.globalAmbientColor 0.35/0.35/0.38
renderer.ambientColor 0.2/0.2/0.22
renderer.diffuseColor 0.75/0.72/0.65
run Terrain.con
run /{LEVEL}/SkyGeometry.con
run /{LEVEL}/Sky.con
run /{LEVEL}/Sound.con
run Marker.con
""",
    "Terrain.con": f"""rem The ground: the sample level's height map and tiles as a RoamTerrain.
{terrain_template("RoamTerrain", "SampleRoamTerrain", ROAM_LEVEL + "/Heightmap")}""",
    "Marker.con": """rem The terrain editor's brush markers: a small steel ball on the ground at each brush sample.
GeometryTemplate.create SimpleGeom TerrainMarkerBall
GeometryTemplate.type Sphere
GeometryTemplate.shader StandardMesh/Sample/Materials/Steel
GeometryTemplate.scale 0.15/0.15/0.15
ObjectTemplate.create SimpleObject terrainMarker
ObjectTemplate.geometry TerrainMarkerBall
""",
    "objects/Sample.con": "rem The sample level's object templates.\n"
    + "".join(f"run /{LEVEL}/objects/{name}.con\n" for name in ("Meshes", "Objects", "Tank", "GameRules", "Boat")),
    "conquest.con": f"rem Conquest as on the sample level.\nrun /{LEVEL}/conquest.con v_arg1\n",
    "GameTypes/Conquest.con": "rem Conquest on the RoamTerrain sample level. The host page lists the game types of a\n"
                              "rem level by the scripts in this folder.\n",
    "Menu/init.con": f"""rem The RoamTerrain sample level's texts and pictures in the menus.
game.setRidezurezirBriefingObjectives "The terrain editor's level: no bots and no opponents. Reshape its ground."
game.setRidezurezirBriefingMapType "Conquest"
game.setLoadPicture "../../{LEVEL}/Menu/thumbnail.tga"
""",
}


def brush_file(side):
    """A round brush: full weight at its centre, falling to 0 at the rim."""
    out = bytearray()
    c = (side - 1) / 2.0
    for z in range(side):
        for x in range(side):
            r = math.hypot(x - c, z - c) / (side / 2.0)
            out += struct.pack("<H", int(round(65535 * max(0.0, 1.0 - r * r))))
    return bytes(out)


# The vehicle meshes of data/StandardMesh/Vehicles name one material each (scripts/make-sample-
# meshes.sh): "<file>/<material>" is the block of that name in "<file>.rs", textured with the
# level's pictures.
VEHICLE_SHADERS = {"CarBody": ("car_body", "Camouflage"), "CarWheel": ("car_wheel", "Steel"),
                   "BoatHull": ("boat_hull", "Planks"), "PlaneBody": ("plane_body", "Camouflage"),
                   "PlaneWing": ("plane_wing", "Camouflage")}


def write_mesh_shaders():
    """The shaders of the sample meshes and of the vehicles' meshes."""
    with open(os.path.join("data", "StandardMesh", "Sample", "Materials.rs"), "wb") as f:
        f.write(mesh_shaders().encode())
    for mesh, (material, texture) in VEHICLE_SHADERS.items():
        text = (f"// The shader of StandardMesh/Vehicles/{mesh}.sm (written by scripts/make-sample-level.py).\n\n"
                f"subshader {material} StandardMesh/Default {{\n"
                f"    texture \"{LEVEL}/Textures/{texture}\";\n"
                "    lighting true;\n"
                "    lightingSpecular false;\n"
                "    materialDiffuse 1 1 1;\n"
                "}\n")
        with open(os.path.join("data", "StandardMesh", "Vehicles", mesh + ".rs"), "wb") as f:
            f.write(text.encode())


def write_roam_level(hs):
    def write(relative, data):
        path = os.path.join(ROAM_ROOT, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())

    write("Heightmap.raw", height_file(hs))
    write("brush8.raw", brush_file(8))
    write("StaticObjects.con", static_objects(hs, "SampleRoamTerrain", roam=True))
    for name, text in ROAM_SCRIPTS.items():
        write(name, text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", maxsplit=1)[0])
    parser.add_argument("--program", help="the built KV2031 program that merges the light maps "
                        "(default: build/KV2031 or build-rel/KV2031)")
    parser.add_argument("--roam-only", action="store_true",
                        help="write only the RoamTerrain level (no program needed)")
    args = parser.parse_args()
    if args.roam_only:
        write_roam_level(heights())
        write_mesh_shaders()
        return
    program = args.program or next((p for p in ("build/KV2031", "build-rel/KV2031") if os.path.exists(p)), None)
    if not program:
        sys.exit("make-sample-level: build the program first (./run.sh builds build/KV2031) or name it with --program")
    hs = heights()

    def write(relative, data):
        path = os.path.join(ROOT, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())

    write("Heightmap.raw", height_file(hs))
    # The tiles: unlit colours and light maps, merged by the program into the tile textures
    # and the shadow bits the objects are lit by. The unlit colours stay: a merge of the level
    # reads them (the terrain draws the merged .dds, which its texture lookup finds first).
    write("Textures/TerrainPalette.act", GREY_PALETTE)
    # The palette the object light maps traced into this level load through.
    write("ObjectLightmaps/Palette.act", GREY_PALETTE)
    for tz in range(TILES):
        for tx in range(TILES):
            write(f"Textures/Tile{tx:02d}x{tz:02d}.tga", tile_albedo(hs, tx, tz))
            write(f"Textures/lightmaps/Tile{tx:02d}x{tz:02d}_lgt.tga", tile_lightmap(hs, tx, tz))
    with tempfile.TemporaryDirectory() as work:
        merged = merge_lightmaps(program, work)
        for tz in range(TILES):
            for tx in range(TILES):
                name = f"Tile{tx:02d}x{tz:02d}"
                with open(os.path.join(merged, name + ".tga"), "rb") as f:
                    width, height, rows = read_targa(f.read())
                write(f"Textures/{name}.dds",
                      dxt1_texture(width, lambda u, v: rows[int(v * height)][int(u * width)]))
    write("Textures/terrainDefault.dds", dxt1_texture(8, lambda u, v: (0.33, 0.52, 0.22)))
    write("Textures/Detail.tga", targa(32, 32, lambda u, v: (0.5 + 0.1 * math.sin(u * 40) * math.cos(v * 37),) * 3))
    write("Textures/Water.tga", targa(64, 64, water))
    write("Textures/WaterNormal.tga", targa(64, 64, water_normal))
    write("Textures/Bricks.tga", targa(64, 64, bricks))
    write("Textures/Roof.tga", targa(32, 32, roof))
    write("Textures/Planks.tga", targa(32, 32, planks))
    write("Textures/Camouflage.tga", targa(64, 64, camouflage))
    write("Textures/Steel.tga", targa(16, 16, checker((0.25, 0.27, 0.24), (0.22, 0.24, 0.21), 4)))
    write("Textures/Sky.tga", targa(16, 64, sky_gradient))
    write("Textures/Clouds.tga", targa(64, 64, clouds, alpha=True))
    for name, text in SCRIPTS.items():
        write(name, text)
    write("StaticObjects.con", static_objects(hs, plane=True, car=True))
    write("conquest.con", conquest_script(hs))
    # The water's look: the terrain asks for "<height map folder>/WaterShader/WaterVarov".
    write("WaterShader.rs", b"// The sample level's water, drawn by the terrain's water passes; its look is set by the\n"
          b"// Water console object (Terrain.con).\n\nsubshader WaterVarov PatchTerrain/Water {\n}\n")
    write_mesh_shaders()
    write_roam_level(hs)


if __name__ == "__main__":
    main()
