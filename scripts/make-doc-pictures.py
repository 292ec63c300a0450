#!/usr/bin/env python3
"""Makes the README's pictures with the program itself, headless, in a window of 800 x 600:
docs/images/main-menu.png, the main menu as a new player first sees it, and
docs/images/sample-level.png, the sample level hosted (`+hostServer 1`) as a player plays it:
spawned from the spawn screen by clicks, walked on W to the south-west corner of the yard and
turned towards the tank, under the HUD, with the bots of both teams about.

The program is driven as the end-to-end tests drive it: a settings line starts a script that
runs the lines this script hands it (a file it takes every frame) and injected mouse moves,
clicks and keys do what a player does. The picture is the program's own screenshot
(`renderer.createBackBufferImage`), written as a PNG here (zlib, no image tool needed). The bots
play as they will, so each run's picture differs: run it again for another.

Usage: scripts/make-doc-pictures.py [build folder holding KV2031, default: build]
Run from anywhere; it writes only docs/images/ and its own temporary folder."""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "data")
IMAGES = os.path.join(ROOT, "docs", "images")
# Menu space is 800 x 600; the window is made that size so that a menu pixel is a screen pixel.
WIDTH, HEIGHT = 800, 600
# Where the player stops, south-west of the yard, the tank before him.
STAND = (248.0, 226.0)
TANK = (268.0, 244.0)


def read_targa(path):
    """(width, height, rows of RGB bytes, top row first) of an uncompressed 24/32-bit Targa."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 18 or data[2] != 2 or data[16] not in (24, 32):
        raise ValueError(path + ": not an uncompressed true-colour Targa file")
    width, height = struct.unpack("<HH", data[12:16])
    step = data[16] // 8
    start = 18 + data[0]
    if len(data) < start + width * height * step:
        raise ValueError(path + ": cut short")
    rows = []
    for y in range(height):
        row = data[start + y * width * step:start + (y + 1) * width * step]
        rgb = bytearray(width * 3)
        rgb[0::3] = row[2::step]
        rgb[1::3] = row[1::step]
        rgb[2::3] = row[0::step]
        rows.append(bytes(rgb))
    if not data[17] & 0x20:
        rows.reverse()
    return width, height, rows


def targa_complete(path):
    """Whether the Targa file is there with all its pixels."""
    try:
        with open(path, "rb") as f:
            header = f.read(18)
        width, height = struct.unpack("<HH", header[12:16])
        return os.path.getsize(path) >= 18 + header[0] + width * height * header[16] // 8
    except (OSError, struct.error, IndexError):
        return False


def png_rows(rows):
    """The rows with their PNG filter bytes: for each row the filter (none, sub or up) whose
    bytes add up to the least, which zlib packs best."""
    out = bytearray()
    previous = bytes(len(rows[0]))
    for row in rows:
        sub = bytes((row[i] - (row[i - 3] if i >= 3 else 0)) & 255 for i in range(len(row)))
        up = bytes((a - b) & 255 for a, b in zip(row, previous))
        cost = lambda line: sum(b if b < 128 else 256 - b for b in line)
        kind, line = min(((0, row), (1, sub), (2, up)), key=lambda c: cost(c[1]))
        out.append(kind)
        out += line
        previous = row
    return bytes(out)


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(png_rows(rows), 9)) +
                chunk(b"IEND", b""))


class Program:
    """KV2031 run in data/ with a home folder of its own, taking console lines from this script."""

    def __init__(self, build, arguments):
        self.home = tempfile.mkdtemp(prefix="kv2031-pictures-")
        os.makedirs(os.path.join(self.home, "Settings", "Profiles", "Custom"))
        os.makedirs(os.path.join(self.home, "Pictures"))
        with open(os.path.join(DATA, "Settings", "Default.con")) as f:
            settings = f.read()
        # Every frame the program moves Next.con to Now.con, runs it and deletes it (a script runs
        # another by a path relative to its own folder).
        self.write("Pictures/Poll.con",
                   "FileManager.moveFile user:/Pictures/Next.con user:/Pictures/Now.con\n"
                   "var v_now\nFileManager.fileExists user:/Pictures/Now.con -> v_now\n"
                   "if v_now == 1\nrun Now.con\nFileManager.deleteFile user:/Pictures/Now.con\nendIf\n"
                   "Debug.runScriptAfterFrames 1 user:/Pictures/Poll.con\n")
        self.write("Settings/Default.con", settings + "\nDebug.runScriptAfterFrames 1 user:/Pictures/Poll.con\n")
        # The new profile's video settings at 800 x 600, the rest as a high-end machine gets them.
        with open(os.path.join(DATA, "Settings", "Default", "VideoHigh.con")) as f:
            video = re.sub(r"game\.setGameDisplayMode \d+ \d+", "game.setGameDisplayMode %d %d" % (WIDTH, HEIGHT),
                           f.read())
        self.write("Settings/Profiles/Custom/Video.con", video)
        # A port of its own, so that a server already running here is not disturbed.
        with open(os.path.join(DATA, "Settings", "ServerSettings.con")) as f:
            server = f.read()
        self.write("Settings/ServerSettings.con", server + "\ngame.setServerIP 127.0.0.1\ngame.setServerPort 14598\n")
        environment = dict(os.environ, KV2031_HOME=self.home, SDL_VIDEODRIVER="offscreen")
        self.process = subprocess.Popen([os.path.join(build, "KV2031"), "+restart", "1"] + arguments, cwd=DATA,
                                        env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.shots = 0

    def write(self, relative, text):
        with open(os.path.join(self.home, relative), "w") as f:
            f.write(text)

    def running(self):
        return self.process.poll() is None

    def ask(self, lines, seconds=120):
        """Hands the program console lines and waits until it ran them."""
        folder = os.path.join(self.home, "Pictures")
        done = lambda: not os.path.exists(os.path.join(folder, "Next.con")) and not os.path.exists(
            os.path.join(folder, "Now.con"))
        self.wait(done, seconds, "the program to take its lines")
        self.write("Pictures/Next.tmp", lines + "\n")
        os.rename(os.path.join(folder, "Next.tmp"), os.path.join(folder, "Next.con"))
        self.wait(done, seconds, "the program to run: " + lines)

    def wait(self, condition, seconds, what):
        deadline = time.monotonic() + seconds
        while not condition():
            if not self.running():
                raise RuntimeError("KV2031 ended while waiting for " + what + "; see " + self.home + "/Logs")
            if time.monotonic() > deadline:
                raise RuntimeError("waited in vain for " + what)
            time.sleep(0.05)

    def screenshot(self):
        """The next frame's picture, as read_targa gives it."""
        path = os.path.join(self.home, "ScreenShots", "ScreenShot%d.tga" % self.shots)
        self.ask("renderer.createBackBufferImage")
        self.wait(lambda: targa_complete(path), 60, "a screenshot")
        self.shots += 1
        return read_targa(path)

    def holds(self, value):
        """Whether the console value (such as "Debug.menuPointerShown") is 1."""
        marker = os.path.join(self.home, "Pictures", "Yes.txt")
        if os.path.exists(marker):
            os.remove(marker)
        self.ask("var v_value\n%s -> v_value\nif v_value == 1\n"
                 "FileManager.copyFile user:/Pictures/Poll.con user:/Pictures/Yes.txt\nendIf" % value)
        return os.path.exists(marker)

    def players(self):
        """[(bot, alive, x, z)] of the players in the game, from the program's network snapshot."""
        self.ask("Debug.logNetworkObjects")
        logs = os.path.join(self.home, "Logs")
        text = "".join(open(os.path.join(logs, name), errors="replace").read() for name in os.listdir(logs))
        found = []
        for line in text[text.rfind("Network snapshot"):].splitlines():
            m = re.search(r"Network player \d+ \S+ team \d+ in \d+ at (-?[\d.]+)/-?[\d.]+/(-?[\d.]+) alive (\d)", line)
            if m:
                found.append((" bot 1" in line, m.group(3) == "1", float(m.group(1)), float(m.group(2))))
        return found

    def player(self):
        """(alive, x, z) of the player who is no bot, None before he is in the game."""
        return next((p[1:] for p in self.players() if not p[0]), None)

    def quit(self):
        if self.running():
            try:
                self.ask("quit", 10)
            except RuntimeError:
                pass
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.home, ignore_errors=True)


def say(text):
    print("make-doc-pictures: " + text, file=sys.stderr, flush=True)


def shows_spawn_screen(picture):
    """The spawn screen's Spawn button: its light frame above and below its dark fill, down the
    column at 85 % of the width."""
    width, height, rows = picture
    near = lambda p, colour, by: all(abs(a - b) <= by for a, b in zip(p, colour))
    frame = fill = 0
    x = width * 85 // 100
    for y in range(height * 44 // 100, height * 54 // 100):
        p = rows[y][x * 3:x * 3 + 3]
        frame += near(p, (115, 133, 89), 16)
        fill += near(p, (43, 54, 38), 10) or near(p, (97, 117, 66), 10)
    return frame >= 2 and fill * 100 >= height * 3


def bearing(dx, dz):
    return math.degrees(math.atan2(dx, dz))


def turn_between(a, b):
    return (b - a + 180.0) % 360.0 - 180.0


def main_menu(build):
    program = Program(build, [])
    try:
        program.wait(lambda: program.holds("Debug.menuPointerShown"), 60, "the menus' pointer")
        # The pointer from the screen's centre onto Single player, the first button.
        program.ask("Debug.injectMouseMove 90 -110")
        time.sleep(1)
        return program.screenshot()
    finally:
        program.quit()


def spawn(program):
    """Spawns the player on team 1 from the spawn screen's map: its spawn point, then Spawn. The
    pointer starts at the centre and moves about 1.2 pixels a count."""
    program.wait(lambda: program.player() is not None, 180, "the player to be in the game")
    program.ask("game.setTeam 1")
    for attempt in range(4):
        # Dead, a player whose spawn screen does not come back opens it with F10.
        try:
            program.wait(lambda: program.holds("Debug.spawnScreenShown"), 20, "the spawn screen")
        except RuntimeError:
            program.ask("Debug.injectKey F10 1")
            program.ask("Debug.injectKey F10 0")
        program.wait(lambda: shows_spawn_screen(program.screenshot()), 120, "the spawn screen")
        for move in ("78 23", "176 -24"):
            program.ask("Debug.injectMouseMove " + move)
            program.ask("Debug.injectMouseButton 0 1")
            time.sleep(0.3)
            program.ask("Debug.injectMouseButton 0 0")
            time.sleep(0.3)
        deadline = time.monotonic() + 40
        while time.monotonic() < deadline:
            alive, x, z = program.player()
            if alive:
                say("spawned at %.1f/%.1f" % (x, z))
                return
            time.sleep(0.5)
        # Back to the centre for the next try.
        program.ask("Debug.injectMouseMove -211 1")
    raise RuntimeError("the player did not spawn")


class Died(Exception):
    pass


class Runner:
    """Walks the player (W held) and steers him with the mouse: his heading is read off
    the way he moves, and a first turn of known counts tells how far a count turns."""

    def __init__(self, program):
        self.program = program
        program.ask("Debug.injectKey W 1")
        time.sleep(1)
        self.heading = self.straight(1.5)
        counts = 60
        program.ask("Debug.injectMouseMove %d 0" % counts)
        time.sleep(0.7)
        before = self.heading
        self.heading = self.straight(1.5)
        self.per_count = turn_between(before, self.heading) / counts
        if abs(self.per_count) < 0.01:
            raise RuntimeError("the mouse does not turn the player")
        say("%.2f degrees a count" % self.per_count)

    def where(self):
        alive, x, z = self.program.player()
        if not alive:
            raise Died()
        return x, z

    def straight(self, seconds):
        """The heading of a straight run of that many seconds."""
        x0, z0 = self.where()
        time.sleep(seconds)
        self.x, self.z = self.where()
        return bearing(self.x - x0, self.z - z0)

    def turn(self, degrees):
        self.program.ask("Debug.injectMouseMove %d 0" % round(degrees / self.per_count))

    def to(self, target, within, seconds=60):
        """Runs to within that many metres of the target; then heads for it (within 4 degrees)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            x, z = self.where()
            if math.hypot(x - self.x, z - self.z) > 0.4:
                self.heading = bearing(x - self.x, z - self.z)
            self.x, self.z = x, z
            off = turn_between(self.heading, bearing(target[0] - x, target[1] - z))
            if math.hypot(target[0] - x, target[1] - z) <= within:
                if abs(off) < 4:
                    return
                self.turn(off)
                self.heading = self.straight(0.6)
                continue
            if abs(off) > 3:
                self.turn(off)
            time.sleep(0.3)
        raise RuntimeError("the player did not come near %s" % (target,))

    def stop(self):
        self.program.ask("Debug.injectKey W 0")


def sample_level(build):
    program = Program(build, ["+hostServer", "1"])
    try:
        # A round against bots: a player shot on his way (or killed as the round starts)
        # spawns again.
        for attempt in range(4):
            spawn(program)
            try:
                runner = Runner(program)
                runner.to(STAND, 2.5)
                # Facing the tank: the last steps run straight at it.
                runner.to(TANK, 24)
                runner.stop()
                x, z = runner.where()
                break
            except Died:
                say("the player died; he spawns again")
                program.ask("Debug.injectKey W 0")
        else:
            raise RuntimeError("the player died on every try")
        # Until a bot comes into view (the bots of both teams make for the yard).
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            bots = [bearing(bx - x, bz - z) for bot, alive, bx, bz in program.players()
                    if bot and alive and 9 < math.hypot(bx - x, bz - z) < 25]
            if any(abs(turn_between(runner.heading, angle)) < 28 for angle in bots):
                break
            time.sleep(0.3)
        else:
            say("no bot came into view")
        return program.screenshot()
    finally:
        program.quit()


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    if not os.access(os.path.join(build, "KV2031"), os.X_OK):
        sys.exit("make-doc-pictures: no KV2031 in " + build + " (./run.sh builds it in build/)")
    os.makedirs(IMAGES, exist_ok=True)
    for name, make in (("main-menu.png", main_menu), ("sample-level.png", sample_level)):
        try:
            width, height, rows = make(build)
        except RuntimeError as fault:
            sys.exit("make-doc-pictures: %s: %s" % (name, fault))
        path = os.path.join(IMAGES, name)
        write_png(path, width, height, rows)
        print("make-doc-pictures: wrote %s (%d x %d, %d KB)" % (os.path.relpath(path, ROOT), width, height,
                                                                 os.path.getsize(path) // 1024))


if __name__ == "__main__":
    main()
