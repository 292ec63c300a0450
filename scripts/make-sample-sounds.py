#!/usr/bin/env python3
"""Writes the sample sounds into data/: small 16-bit mono WAV files (tones, hums and noise
bursts made here) and the sound scripts (".ssc") that play them: the menu and radio sounds,
the HUD alerts, flag and heartbeat sounds of the game, the soldier's movement sounds (one
script per movement state, one patch per surface) and a tank and a rifle.
Run from the source root; the files it writes are kept in the repository."""
import math
import os
import random
import struct

RATE = 22050

# Surface sound indexes of the soldier's footstep scripts: one patch each, in this order.
SURFACES = ["Sand", "Metal", "Wood", "Concrete", "Grass", "Gravel", "Frozen", "Mud",
            "Cloth", "Gear", "Water", "Other"]


def wav(samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s))))) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    return header + b"data" + struct.pack("<I", len(data)) + data


def tone(seconds, hertz, level=9000.0, fade=True, partials=(1.0,)):
    n = int(seconds * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(a * math.sin(2 * math.pi * hertz * (k + 1) * t) for k, a in enumerate(partials))
        # Short fades at both ends so that one-shots do not click.
        env = min(1.0, i / 220.0, (n - i) / 220.0) if fade else 1.0
        out.append(level * env * v / sum(partials))
    return out


def loop_tone(seconds, hertz, level=9000.0, partials=(1.0,)):
    # A whole number of periods, so that the loop joins without a click.
    periods = max(1, round(seconds * hertz))
    return tone(periods / hertz, hertz, level, fade=False, partials=partials)


def burst(seconds, seed, level=12000.0, colour=0.0):
    # Noise that decays: shots, steps. colour 0 is white, towards 1 darker.
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out, last = [], 0.0
    for i in range(n):
        last = colour * last + (1.0 - colour) * rng.uniform(-1.0, 1.0)
        out.append(level * last * math.exp(-6.0 * i / n) * min(1.0, i / 22.0))
    return out


def step_hertz(surface_index):
    return 200.0 * 1.25 ** surface_index


def knock(seconds, hertz, level=9000.0):
    # A tone that dies away quickly: a footstep.
    n = int(seconds * RATE)
    return [level * math.sin(2 * math.pi * hertz * i / RATE) * math.exp(-5.0 * i / n) * min(1.0, i / 22.0)
            for i in range(n)]


def wind(seconds, seed, level=3000.0):
    # Dark noise at a steady level, faded in and out over its whole length so that the loop
    # joins without a click.
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out, last = [], 0.0
    for i in range(n):
        last = 0.97 * last + 0.03 * rng.uniform(-1.0, 1.0)
        out.append(level * 8.0 * last * math.sin(math.pi * i / n))
    return out


def beeps(count, hertz, on=0.08, off=0.06):
    out = []
    for _ in range(count):
        out += tone(on, hertz) + [0.0] * int(off * RATE)
    return out


def write(path, data, mode="wb"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode) as f:
        f.write(data)


# A rifle's shot (one of three at random) and its shell, shared by its scripts.
RIFLE_SHOT = """newPatch
load Kv2031/Sound/Weapons/shot1.wav
minDistance 10
priority 3
randomStartPitch 0.04 0.04
load Kv2031/Sound/Weapons/shot2.wav
minDistance 10
priority 3
randomStartPitch 0.04 0.04
load Kv2031/Sound/Weapons/shot3.wav
minDistance 10
priority 3
randomStartPitch 0.04 0.04
randomPlay 1
"""
RIFLE_SHELL = """newPatch
load Kv2031/Sound/Weapons/shell.wav
volume 0.4
minDistance 2
"""


def sounds():
    s = {
        "Menu/Sound/click.wav": tone(0.05, 1200),
        "Menu/Sound/hover.wav": tone(0.04, 900, level=5000),
        "Menu/Sound/check.wav": tone(0.04, 1500, level=6000),
        "Menu/Sound/uncheck.wav": tone(0.04, 1000, level=6000),
        "Menu/Sound/cancel.wav": tone(0.06, 600),
        "Menu/Sound/invalid.wav": beeps(2, 250),
        "Menu/Sound/start.wav": tone(0.35, 523, partials=(1.0, 0.5, 0.25)),
        "Menu/Sound/load_ok.wav": tone(0.05, 1100),
        "Menu/Sound/load_cancel.wav": tone(0.06, 550),
        "Menu/Sound/load_hover.wav": tone(0.04, 800, level=5000),
        "Menu/Sound/load_start.wav": tone(0.4, 659, partials=(1.0, 0.5, 0.25)),
        "Menu/Sound/English/radio_ack.wav": beeps(2, 700),
        "Menu/Sound/English/radio_help.wav": beeps(3, 500),
        "Kv2031/Game/Sound/capture.wav": tone(0.3, 660, partials=(1.0, 0.5)),
        "Kv2031/Game/Sound/loss.wav": tone(0.3, 330, partials=(1.0, 0.5)),
        "Kv2031/Game/Sound/ticket_blink.wav": beeps(2, 880),
        "Kv2031/Game/Sound/low_tickets.wav": beeps(4, 440),
        "Kv2031/Game/Sound/desertion.wav": beeps(3, 1320, on=0.05, off=0.05),
        "Kv2031/Game/Sound/flag_taken.wav": tone(0.25, 523),
        "Kv2031/Game/Sound/flag_returned.wav": tone(0.25, 392),
        "Kv2031/Game/Sound/flag_captured.wav": tone(0.4, 784, partials=(1.0, 0.3)),
        "Kv2031/Game/Sound/heartbeat.wav": burst(0.12, 1, colour=0.95) + [0.0] * int(0.1 * RATE)
        + burst(0.1, 2, level=8000, colour=0.95) + [0.0] * int(0.48 * RATE),
        "Kv2031/Sound/Vehicles/engine.wav": loop_tone(0.5, 55, partials=(1.0, 0.6, 0.3, 0.2)),
        "Kv2031/Sound/Vehicles/tracks.wav": burst(0.5, 3, level=4000, colour=0.6),
        "Kv2031/Sound/Weapons/shot1.wav": burst(0.15, 11),
        "Kv2031/Sound/Weapons/shot2.wav": burst(0.15, 12),
        "Kv2031/Sound/Weapons/shot3.wav": burst(0.15, 13),
        "Kv2031/Sound/Weapons/shell.wav": tone(0.08, 3000, level=3000),
        "Kv2031/Sound/Soldier/stance.wav": burst(0.1, 20, level=5000, colour=0.8),
        "Kv2031/Sound/Soldier/land.wav": burst(0.2, 21, colour=0.9),
        "Kv2031/Sound/Soldier/hurt.wav": tone(0.2, 200, partials=(1.0, 0.7, 0.5)),
        "Kv2031/Sound/Soldier/radio.wav": burst(0.05, 22, level=4000, colour=0.3) + beeps(2, 1200, on=0.05, off=0.04),
        "Kv2031/Levels/Sample/Sound/wind.wav": wind(1.0, 30),
    }
    # One step per surface: a short knock at a pitch of its own, a quarter above the
    # surface before it, so that each surface is heard (and found in a mix) apart.
    for i, surface in enumerate(SURFACES):
        s["Kv2031/Sound/Soldier/step_%s.wav" % surface.lower()] = knock(0.09, step_hertz(i), level=7000)
    return s


def footstep_script(state, volume, extra=""):
    lines = ["/* Soldier %s: one patch per surface sound, in surface order (Cloth and Gear" % state,
             "   always sound). */"]
    for surface in SURFACES:
        lines += ["newPatch",
                  "load Kv2031/Sound/Soldier/step_%s.wav" % surface.lower(),
                  "volume %s" % volume,
                  "minDistance 4",
                  "randomStartPitch 0.05 0.05"]
        lines += extra.splitlines()
    return "\n".join(lines) + "\n"


def flat_script(comment, samples, extra=""):
    # One patch per sample, played without position.
    lines = ["/* %s */" % comment]
    for sample in samples:
        lines += ["newPatch", "load " + sample, "stereo"] + extra.splitlines()
    return "\n".join(lines) + "\n"


def scripts():
    s = {}
    # The menu sounds by number: 0 check, 1 uncheck, 2 start game, 3 and 4 the loading
    # screen's ok and cancel, 5 ok, 6 cancel, 7 the loading screen's highlight, 8 highlight,
    # 9 invalid, 10 the loading screen's start game.
    s["Menu/MenuSound.ssc"] = flat_script("Menu sounds: played flat, in the Menu volume group.",
                                          ["Menu/Sound/%s.wav" % name for name in (
                                              "check", "uncheck", "start", "load_ok", "load_cancel",
                                              "click", "cancel", "load_hover", "hover", "invalid",
                                              "load_start")],
                                          "addGroup Volume Menu")
    s["Menu/MenuRadioSound.ssc"] = flat_script("Radio messages, spoken in the program's language.",
                                               ["Menu/Sound/@Language/radio_ack.wav",
                                                "Menu/Sound/@Language/radio_help.wav"],
                                               "addGroup Volume Menu")
    s["Kv2031/Game/HudAlerts.ssc"] = flat_script(
        "HUD alerts, one patch each, by number: capture, loss, ticket blink, low tickets, desertion.",
        ["Kv2031/Game/Sound/%s.wav" % n for n in ("capture", "loss", "ticket_blink", "low_tickets", "desertion")])
    s["Kv2031/Game/GamePlay.ssc"] = "#include HudAlerts.ssc\n"
    s["Kv2031/Game/CTF.ssc"] = flat_script(
        "Flag events: taken, returned, captured.",
        ["Kv2031/Game/Sound/flag_%s.wav" % n for n in ("taken", "returned", "captured")])
    s["Kv2031/Game/Heartbeats.ssc"] = """/* The heartbeat: a loop whose volume is controller 0 and whose pitch rises with
   controller 1. */
newPatch
stream Kv2031/Game/Sound/heartbeat.wav
stereo
loop
beginEffect
controlDestination Volume
controlSource Extern 0
envelope Linear
param 0
param 1
endEffect
beginEffect
controlDestination Pitch
controlSource Extern 1
envelope Linear
param 1
param 0.5
endEffect
"""
    # Soldier movement: the soldier template (Objects/Soldiers/Soldier.con) loads these in
    # state order (member state - 1); the footstep states pick the patch of the surface.
    s["Objects/Soldiers/Sound/Stand.ssc"] = footstep_script("stand", 0.4)
    s["Objects/Soldiers/Sound/Walk.ssc"] = footstep_script("walk", 0.6)
    s["Objects/Soldiers/Sound/Run.ssc"] = footstep_script("run", 1.0)
    s["Objects/Soldiers/Sound/Land.ssc"] = footstep_script("landing", 1.0, "load Kv2031/Sound/Soldier/land.wav\n"
                                                                      "volume 0.7")
    s["Objects/Soldiers/Sound/Ladder.ssc"] = """/* Climbing a ladder: the metal step. */
newPatch
load Kv2031/Sound/Soldier/step_metal.wav
volume 0.7
minDistance 4
randomStartPitch 0.05 0.05
"""
    s["Objects/Soldiers/Sound/Stance.ssc"] = """/* Crouching, lying down, getting up. */
newPatch
load Kv2031/Sound/Soldier/stance.wav
volume 0.5
minDistance 3
"""
    s["Objects/Soldiers/Sound/Swim.ssc"] = """/* Swimming: the water step. */
newPatch
load Kv2031/Sound/Soldier/step_water.wav
volume 0.6
minDistance 4
randomStartPitch 0.05 0.05
"""
    s["Objects/Soldiers/Sound/Hurt.ssc"] = """newPatch
load Kv2031/Sound/Soldier/hurt.wav
minDistance 6
priority 2
"""
    # The radio voice (sound part member 23): the squelch and chirp of a soldier speaking on the radio.
    s["Objects/Soldiers/Sound/Radio.ssc"] = """/* The soldier's radio voice. */
newPatch
load Kv2031/Sound/Soldier/radio.wav
volume 0.8
minDistance 5
priority 2
"""
    s["Kv2031/Levels/Sample/objects/Sound/Tank.ssc"] = """/* The tank's engine: a loop that grows louder and higher with the engine's level (the
   first value the engine hands its sound), and the tracks, heard only while moving.
   Lower detail drops the tracks' pitch change. */
#beginMap Priority
Ambient
Vehicle
Weapon
#endMap
newPatch
stream Kv2031/Sound/Vehicles/engine.wav
loop
volume 0.5
minDistance 20
priority #map<Priority::Vehicle>
beginEffect
controlDestination Volume
controlSource Default
envelope Linear
param 0.4
param 0.6
endEffect
beginEffect
controlDestination Pitch
controlSource Default
envelope Linear
param 0.8
param 0.6
endEffect
stream Kv2031/Sound/Vehicles/tracks.wav
loop
minDistance 15
priority #map<Priority::Vehicle>
beginEffect
controlDestination Volume
controlSource Speed
envelope Ramp
param 0
param 10
param 0
param 1
param 0
param 1
endEffect
#templateLevel HIGH
beginEffect
controlDestination Pitch
controlSource Speed
envelope Linear
param 0.9
param 0.01
endEffect
#templateLevel
"""
    # The sample kit rifle's sound events, numbered as the firearm sends them.
    s["Objects/Kits/Sound/Rifle.ssc"] = """/* The sample rifle's events: 0 a shot (one of three at random), 1 the reload, 2 and 3
   the end of firing (the echo and the shell), 4 the idle rattle, 5 the running fire
   (stopped when firing ends). */
""" + RIFLE_SHOT + """newPatch
load Kv2031/Sound/Soldier/stance.wav
minDistance 4
newPatch
load Kv2031/Sound/Weapons/shot3.wav
volume 0.2
minDistance 20
""" + RIFLE_SHELL + """newPatch
load Kv2031/Sound/Soldier/step_gear.wav
volume 0.3
minDistance 2
newPatch
load Kv2031/Sound/Weapons/shot2.wav
loop
volume 0.5
minDistance 10
"""
    s["Kv2031/Sound/Weapons/Rifle.ssc"] = ("/* A rifle shot: one of three shots at random, then the shell. */\n"
                                           + RIFLE_SHOT + RIFLE_SHELL)
    # The sample level's environment sound: wind at the listener while on foot or in an
    # open seat. The level's Sound.con loads it.
    s["Kv2031/Levels/Sample/Ambient.ssc"] = """/* The sample level's ambience. */
newPatch
load Kv2031/Levels/Sample/Sound/wind.wav
stereo
loop
volume 0.3
priority 0
"""
    return s


def main():
    for name, samples in sounds().items():
        write(os.path.join("data", name), wav(samples))
    for name, text in scripts().items():
        write(os.path.join("data", name), text, "w")


if __name__ == "__main__":
    main()
