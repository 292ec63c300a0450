#!/usr/bin/env python3
"""Writes the sample soldier into data/: its skeleton (Animations/Soldier/Soldier.ske, the
bone names the soldier code looks up: "Bip01 Spine", "Bip01 Head", "Bip01 R Hand", ...),
its clips (Animations/Soldier/*.baf: standing, walking, crouching, lying, jumping, aiming),
its body part meshes (StandardMesh/Soldier/*.sm, boxes of the shaders of
StandardMesh/Soldier/Materials.rs, lit and textured with texture/Soldier/*.tga; the rifle's
shader StandardMesh/Samples/Rifle.rs) and the skin of its body
(Animations/Soldier/Body.skn: every corner of the body box on "Bip01 Spine") and the
soldier's collision shape (StandardMesh/Soldier/Collision.sm: its feet and body box). Run from the
source root; the files it writes are kept in the repository."""
import importlib.util
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("sample_animations", os.path.join(HERE, "make-sample-animations.py"))
anim = importlib.util.module_from_spec(spec)
spec.loader.exec_module(anim)

SOLDIER_DIR = os.path.join("data", "Animations", "Soldier")
MESH_DIR = os.path.join("data", "StandardMesh", "Soldier")

# The skeleton's own axes: x to the left, y forward, z down; the soldier's body update turns
# them upright (skeleton y to the soldier's facing axis, skeleton -z to its up axis).
def skel(v):
    x, y, z = v
    return (x, z, -y)


# (name, parent index or None, local translation as the soldier sees it: y up, z forward);
# rotations are identity at rest. The pelvis is 0.95 above the skeleton's root.
UPRIGHT_BONES = [
    ("Bip01", None, (0.0, 0.0, 0.0)),
    ("Bip01 Pelvis", 0, (0.0, 0.95, 0.0)),
    ("Bip01 Spine", 1, (0.0, 0.1, 0.0)),
    ("Bip01 Neck", 2, (0.0, 0.5, 0.0)),
    ("Bip01 Head", 3, (0.0, 0.1, 0.0)),
    ("Bip01 L UpperArm", 3, (0.2, 0.0, 0.0)),
    ("Bip01 L Forearm", 5, (0.0, -0.3, 0.0)),
    ("Bip01 L Hand", 6, (0.0, -0.25, 0.0)),
    ("Bip01 R UpperArm", 3, (-0.2, 0.0, 0.0)),
    ("Bip01 R Forearm", 8, (0.0, -0.3, 0.0)),
    ("Bip01 R Hand", 9, (0.0, -0.25, 0.0)),
    ("Bip01 L Thigh", 1, (0.1, 0.0, 0.0)),
    ("Bip01 L Calf", 11, (0.0, -0.45, 0.0)),
    ("Bip01 R Thigh", 1, (-0.1, 0.0, 0.0)),
    ("Bip01 R Calf", 13, (0.0, -0.45, 0.0)),
]
BONES = [(name, parent, skel(t)) for name, parent, t in UPRIGHT_BONES]
BONE_INDEX = {name: i for i, (name, _, _) in enumerate(BONES)}


def turn_x(degrees):
    half = math.radians(degrees) / 2.0
    return (math.sin(half), 0.0, 0.0, math.cos(half))


def rest(name):
    return BONES[BONE_INDEX[name]][2]


def pose_clip(frames, turns, positions=None):
    """turns: bone -> [degrees about x per frame]; positions: bone -> (x, y, z)."""
    positions = positions or {}
    bones = []
    for name in sorted(set(turns) | set(positions), key=lambda n: BONE_INDEX[n]):
        angles = turns.get(name, [0.0] * frames)
        bones.append((name, [turn_x(a) for a in angles], positions.get(name, rest(name))))
    return anim.clip(bones, frames)


def clips():
    swing = [0.0, 30.0, 0.0, -30.0]
    return {
        "Stand.baf": pose_clip(2, {"Bip01 Spine": [0.0, 2.0]}),
        "Walk.baf": pose_clip(4, {"Bip01 L Thigh": swing, "Bip01 R Thigh": [-a for a in swing]}),
        "Crouch.baf": pose_clip(2, {"Bip01 L Thigh": [-60.0, -60.0], "Bip01 R Thigh": [-60.0, -60.0],
                                    "Bip01 L Calf": [90.0, 90.0], "Bip01 R Calf": [90.0, 90.0]},
                                {"Bip01 Pelvis": skel((0.0, 0.6, 0.0))}),
        "Lie.baf": pose_clip(2, {"Bip01": [90.0, 90.0]}, {"Bip01 Pelvis": skel((0.0, 0.2, 0.0))}),
        "Jump.baf": pose_clip(3, {"Bip01 L Calf": [0.0, 45.0, 0.0], "Bip01 R Calf": [0.0, 45.0, 0.0]}),
        "Aim.baf": pose_clip(2, {"Bip01 R UpperArm": [-90.0, -90.0], "Bip01 L UpperArm": [-70.0, -70.0]}),
    }


def skeleton():
    return anim.skeleton([(name, 0xFFFF if parent is None else parent, t) for name, parent, t in BONES])


def box_corners(half):
    hx, hy, hz = half
    return [(x, y, z) for x in (-hx, hx) for y in (-hy, hy) for z in (-hz, hz)]


def box_mesh(name, half, centre=(0.0, 0.0, 0.0)):
    """A StandardMesh box about `centre`: one material (the shader's name), four vertices
    per face with their normals and texture coordinates."""
    hx, hy, hz = half
    cx, cy, cz = centre
    faces = [((1, 0, 0), (0, 1, 0), (0, 0, 1)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (0, 0, 1), (1, 0, 0)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (0, 1, 0), (1, 0, 0))]
    vertices = b""
    indexes = []
    for f, (n, a, b) in enumerate(faces):
        for k, (s, t) in enumerate([(-1, -1), (1, -1), (1, 1), (-1, 1)]):
            p = [(n[i] + s * a[i] + t * b[i]) * half[i] + centre[i] for i in range(3)]
            vertices += struct.pack("<8f", *p, *n, (s + 1) / 2.0, (t + 1) / 2.0)
        base = f * 4
        indexes += [base, base + 1, base + 2, base, base + 2, base + 3]
    text = name.encode("ascii")
    header = struct.pack("<I", len(text)) + text + struct.pack("<3I", 0, 0, 0)
    header += struct.pack("<6I", 4, 0x411, 32, 24, len(indexes), 0)
    out = struct.pack("<II", 10, 0) + struct.pack("<6f", cx - hx, cy - hy, cz - hz, cx + hx, cy + hy, cz + hz)
    out += b"\0" + struct.pack("<I", 0)  # first-LOD-only flag, no collision meshes
    out += struct.pack("<I", 1)  # one level of detail
    out += struct.pack("<I", 1) + header + vertices + struct.pack("<%dH" % len(indexes), *indexes)
    return out + struct.pack("<II", 0, 0)  # no shadow levels, no portal


# The soldier's own collision shape, about its position (0.9 above the ground it stands on):
# the first five points are its feet, which the physics tests against the ground; the eight
# corners after them bound its body, whose box faces answer rays (aim rays, bullets). No
# drawn levels. The body's faces are of the soldiers' material (30), which the material matrix
# tells bullets and vehicles that strike him by.
FEET = -0.9
FEET_POINTS = [(0.0, FEET, 0.0), (0.2, FEET, 0.2), (-0.2, FEET, 0.2), (0.2, FEET, -0.2), (-0.2, FEET, -0.2)]
BODY_BOX_HALF = (0.25, 0.9, 0.25)
COLLISION_MESH_SIMPLE = 0xEB97C2FA
COLLISION_MATERIAL = 30


def sub(a, b):
    return tuple(a[i] - b[i] for i in range(3))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def box_triangles(first, half):
    """The corners of a box about the origin (indexes from first on) and its twelve
    triangles, each turned so that its normal (v2 - v1) x (v1 - v0) points out."""
    hx, hy, hz = half
    corners = [((hx if i & 4 else -hx), (hy if i & 2 else -hy), (hz if i & 1 else -hz)) for i in range(8)]
    sides = [(0, 1, 3, 2), (4, 5, 7, 6), (0, 1, 5, 4), (2, 3, 7, 6), (0, 2, 6, 4), (1, 3, 7, 5)]
    triangles = []
    for s in sides:
        for t in ((s[0], s[1], s[2]), (s[0], s[2], s[3])):
            v0, v1, v2 = (corners[i] for i in t)
            n = cross(sub(v2, v1), sub(v1, v0))
            centre = tuple(v0[i] + v1[i] + v2[i] for i in range(3))
            if dot(n, centre) < 0:
                t = (t[0], t[2], t[1])
                v0, v1, v2 = (corners[i] for i in t)
                n = cross(sub(v2, v1), sub(v1, v0))
            length = math.sqrt(dot(n, n))
            triangles.append((tuple(first + i for i in t), tuple(c / length for c in n)))
    return corners, triangles


def collision_mesh(feet, half):
    """A StandardMesh holding only a CollisionMesh.Simple: the feet points, then a box whose
    faces sit in one root node of the face tree."""
    corners, triangles = box_triangles(len(feet), half)
    points = feet + corners
    lo = [min(p[i] for p in points) for i in range(3)]
    hi = [max(p[i] for p in points) for i in range(3)]
    simple = struct.pack("<II", 5, len(points))
    simple += b"".join(struct.pack("<3fI", *p, 0) for p in points)
    simple += struct.pack("<I", len(triangles))
    simple += b"".join(struct.pack("<4H", *t, 0) for t, _ in triangles)
    # The face tree: every face in the root, which has no children.
    simple += struct.pack("<3I", len(triangles), 0, len(triangles))
    simple += b"".join(struct.pack("<3fI3II", *n, 0, *t, COLLISION_MATERIAL) for t, n in triangles)
    simple += struct.pack("<6fI", 0, 0, 0, 0, 1, 0, len(triangles))
    simple += struct.pack("<%dI" % len(triangles), *range(len(triangles))) + b"\0\0"
    out = struct.pack("<II", 10, 0) + struct.pack("<6f", *lo, *hi)
    out += b"\0" + struct.pack("<I", 1)  # first-LOD-only flag, one collision mesh
    out += struct.pack("<II", 1, COLLISION_MESH_SIMPLE) + simple
    out += struct.pack("<I", 0)  # no levels of detail
    return out + struct.pack("<II", 0, 0)  # no shadow levels, no portal


BODY_HALF = (0.18, 0.1, 0.3)
# The body box hangs on the spine, its centre 0.25 above the spine's origin (skeleton z is down).
BODY_CENTRE_ABOVE_SPINE = 0.25


def body_skin():
    # Skin vertices are in the soldier's rest space; the body mesh is drawn about its
    # centre, so its corners are matched where the mesh puts them.
    bone = "Bip01 Spine"
    points = box_corners(BODY_HALF)
    out = struct.pack("<II", 1, len(points))
    for (x, y, z) in points:
        out += struct.pack("<3fB", x, y, z, 1)
        out += struct.pack("<Hf3f", 0, 1.0, x, y, z - BODY_CENTRE_ABOVE_SPINE)
    out += struct.pack("<H", 1) + anim.name_bytes(bone)
    return out


# The soldier's shaders, named from the data folder (a leading '/'): blocks of Materials.rs.
SHADERS = "/StandardMesh/Soldier/Materials/"

# The rifle's skeleton: one bone, its grip, which the soldier puts in his weapon hand.
RIFLE_BONE = "Rifle Grip"
# The rifle's box along the grip bone's z: its butt 0.15 behind the grip, its muzzle 0.65 ahead.
RIFLE_HALF = (0.03, 0.05, 0.4)
RIFLE_CENTRE = (0.0, 0.0, 0.25)

# A calf hangs from its bone (the knee) down to the sole (skeleton z is down), which stands on
# the skeleton's root, the ground.
CALF = 0.5

# Each part's shader, half extents in the skeleton's axes (the parts hang on bones) and centre.
MESHES = {
    "Head.sm": (SHADERS + "Skin", (0.1, 0.1, 0.12), (0.0, 0.0, 0.0)),
    "Body.sm": (SHADERS + "Uniform", BODY_HALF, (0.0, 0.0, 0.0)),
    "Arm.sm": (SHADERS + "Uniform", (0.05, 0.05, 0.14), (0.0, 0.0, 0.0)),
    "Leg.sm": (SHADERS + "Trousers", (0.07, 0.07, CALF / 2.0), (0.0, 0.0, CALF / 2.0)),
    "Rifle.sm": (SHADERS + "GunMetal", RIFLE_HALF, RIFLE_CENTRE),
}

TEXTURE_DIR = os.path.join("data", "texture", "Soldier")


def to_byte(c):
    return min(255, max(0, int(round(c * 255))))


def targa(size, colour_at):
    """A 24-bit Targa, rows bottom first; colour_at(u, v) with v = 0 at the top."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, size, size, 24, 0)
    rows = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b = colour_at((x + 0.5) / size, (y + 0.5) / size)
            rows += bytes(to_byte(c) for c in (b, g, r))
    return header + bytes(rows)


def uniform(u, v):
    """Green camouflage blotches."""
    a = math.sin(u * 17.0 + math.sin(v * 9.0) * 2.0) + math.cos(v * 13.0 + math.sin(u * 6.0))
    if a > 0.7:
        return (0.20, 0.24, 0.14)
    if a < -0.7:
        return (0.42, 0.38, 0.26)
    return (0.31, 0.36, 0.21)


def trousers(u, v):
    """The uniform's cloth, a shade darker, with a seam down the middle."""
    r, g, b = uniform(v, u)
    seam = 0.8 if abs(u - 0.5) < 0.04 else 1.0
    return (r * 0.85 * seam, g * 0.85 * seam, b * 0.85 * seam)


def skin(u, v):
    """A face: skin with two dark eyes in the upper half."""
    for ex in (0.35, 0.65):
        if math.hypot(u - ex, v - 0.4) < 0.07:
            return (0.1, 0.08, 0.06)
    return (0.78, 0.6, 0.47)


def gun_metal(u, v):
    """Dark blued steel with faint lengthwise grain."""
    g = 0.16 + 0.03 * math.sin(v * 60.0)
    return (g, g, g * 1.1)


TEXTURES = {"Uniform.tga": uniform, "Trousers.tga": trousers, "Skin.tga": skin, "GunMetal.tga": gun_metal}


def shader_block(name, texture):
    return ("subshader %s StandardMesh/Default {\n"
            "    texture \"texture/Soldier/%s\";\n"
            "    lighting true;\n"
            "    lightingSpecular false;\n"
            "    materialDiffuse 1 1 1;\n"
            "}\n" % (name, texture))


def soldier_shaders():
    return ("// Shaders of the sample soldier's body parts: \"StandardMesh/Soldier/Materials/<block>\"\n"
            "// (written by scripts/make-sample-soldier.py).\n\n"
            + "\n".join(shader_block(n, n) for n in ("Uniform", "Trousers", "Skin", "GunMetal")))


def rifle_shaders():
    # The rifle mesh (StandardMesh/Samples/Rifle.sm) names its material "rifle".
    return ("// The sample rifle's shader: \"StandardMesh/Samples/Rifle/rifle\"\n"
            "// (written by scripts/make-sample-soldier.py).\n\n" + shader_block("rifle", "GunMetal"))


CLIP = "Animations/Soldier/"

# Body states: lower body (Lb_) on the legs, upper body (Ub_) on the arms.
BODY_STATES = """AnimationStateMachine.createState Lb_Stand
AnimationStateMachine.addAnimation {c}Stand.baf 1.0 c_AsmLooping
AnimationStateMachine.setSoundTrigger c_SstStand
AnimationStateMachine.addTransitionOne c_PIThrottle 0.1 1.0 Lb_Walk
AnimationStateMachine.addTransitionOne c_PIThrottle -1.0 -0.1 Lb_Walk
AnimationStateMachine.addTransitionOne c_PIAction 0.5 1.0 Lb_Jump
AnimationStateMachine.createState Lb_Walk
AnimationStateMachine.addAnimation {c}Walk.baf 1.5 c_AsmLooping
AnimationStateMachine.setSoundTrigger c_SstWalk
AnimationStateMachine.setSpeed 2.0 1.0 1.0
AnimationStateMachine.addTransitionOne c_PIThrottle -0.1 0.1 Lb_Stand
AnimationStateMachine.addTransitionOne c_PIAction 0.5 1.0 Lb_Jump
AnimationStateMachine.createState Lb_Crouch
AnimationStateMachine.addAnimation {c}Crouch.baf 1.0 c_AsmLooping
AnimationStateMachine.setFlag c_AsmIsCrouching
AnimationStateMachine.setSoundTrigger c_SstCrouchMove
AnimationStateMachine.setSpeed 0.5 0.5 0.5
AnimationStateMachine.addTransitionOne c_PICrouch 0.5 1.0 Lb_CrouchToStand
AnimationStateMachine.createState Lb_Lie
AnimationStateMachine.addAnimation {c}Lie.baf 1.0 c_AsmLooping
AnimationStateMachine.setFlag c_AsmIsLying
AnimationStateMachine.setSoundTrigger c_SstCrawlMove
AnimationStateMachine.setSpeed 0.25 0.5 0.25
AnimationStateMachine.createState Lb_Jump
AnimationStateMachine.addAnimation {c}Jump.baf 1.0 c_AsmPlayOnce
AnimationStateMachine.setSoundTrigger c_SstJump
AnimationStateMachine.addTransitionWhenDone Lb_Stand
AnimationStateMachine.createState Ub_StandAim
AnimationStateMachine.addAnimation {c}Aim.baf 1.0 c_AsmLooping
AnimationStateMachine.createState Ub_Crouch
AnimationStateMachine.addAnimation {c}Aim.baf 1.0 c_AsmLooping
AnimationStateMachine.createState Ub_Lie
AnimationStateMachine.addAnimation {c}Aim.baf 1.0 c_AsmLooping
"""

# The stance changes the soldier starts from its input; each plays once and goes on to the
# stance it leads to. (name, clip, flag or None, sound trigger, next state)
STANCE_CHANGES = [
    ("StandToCrouch", "Crouch", "c_AsmIsCrouching", "c_SstToCrouch", "Crouch"),
    ("CrouchToStand", "Stand", None, "c_SstFromCrouch", "Stand"),
    ("LieToCrouch", "Crouch", "c_AsmIsCrouching", "c_SstToCrouch", "Crouch"),
    ("CrouchToLie", "Lie", "c_AsmIsLying", "c_SstToCrawl", "Lie"),
    ("StandToLie", "Lie", "c_AsmIsLying", "c_SstToCrawl", "Lie"),
    ("RunStandToLie", "Lie", "c_AsmIsLying", "c_SstToCrawl", "Lie"),
    ("LieToStand", "Stand", None, "c_SstStandUp", "Stand"),
]
UPPER_OF = {"Crouch": "Ub_Crouch", "Lie": "Ub_Lie", "Stand": "Ub_StandAim"}


def stance_states():
    text = ""
    for name, clip_name, flag, sound, target in STANCE_CHANGES:
        for half in ("Lb_", "Ub_"):
            text += "AnimationStateMachine.createState %s%s\n" % (half, name)
            text += "AnimationStateMachine.addAnimation %s%s.baf 1.0 c_AsmPlayOnce\n" % (CLIP, clip_name if half == "Lb_" else "Aim")
            if flag and half == "Lb_":
                text += "AnimationStateMachine.setFlag %s\n" % flag
            if half == "Lb_":
                text += "AnimationStateMachine.setSoundTrigger %s\n" % sound
            next_state = "Lb_" + target if half == "Lb_" else UPPER_OF[target]
            text += "AnimationStateMachine.addTransitionWhenDone %s\n" % next_state
    return text

# Falling, the parachute, ladders and swimming: (name, clip, looping, flag or None, sound
# trigger or None, next state or None). Falling and hanging under the parachute last until
# the soldier lands; a climb lasts until it leaves the ladder, and its exit states run on to
# "StopClimbing"; a swim lasts until the water gets shallow.
MOTION_STATES = [
    ("Lb_ParachuteFall", "Stand", True, None, "c_SstFallingHigh", None),
    ("Ub_ParachuteFall", "Aim", True, None, None, None),
    ("Lb_ParachuteOpen", "Stand", True, None, "c_SstOpenParachute", None),
    ("Ub_ParachuteOpen", "Aim", True, None, None, None),
    ("Lb_ParachuteHitGround", "Crouch", False, None, "c_SstParachuteLand", "Lb_Stand"),
    ("Ub_ParachuteHitGround", "Aim", False, None, None, "Ub_StandAim"),
    ("Lb_ParachuteDeadHitGround", "Lie", False, None, "c_SstParachuteLand", None),
    ("Ub_ParachuteDeadHitGround", "Aim", False, None, None, None),
    ("Lb_ClimbLadder1", "Walk", True, "c_AsmIsClimbing", "c_SstClimbLadder", None),
    ("Ub_ClimbLadder1", "Aim", True, None, None, None),
    ("Lb_ClimbLadderEnd1", "Walk", False, "c_AsmIsClimbing", "c_SstClimbLadder", "Lb_ClimbLadderExit"),
    ("Lb_ClimbLadderExit", "Walk", False, "c_AsmIsClimbing", "c_SstClimbLadder", "StopClimbing"),
    ("StopClimbing", "Stand", False, "c_AsmIsClimbing", None, "Lb_Stand"),
    ("Lb_StartSwim", "Walk", False, "c_AsmIsSwimming", "c_SstToSwim", "Lb_Swim"),
    ("Lb_Swim", "Walk", True, "c_AsmIsSwimming", "c_SstSwim", None),
    ("Lb_EndSwim", "Stand", False, None, "c_SstFromSwim", "Lb_Stand"),
    ("Ub_StartSwim", "Aim", False, None, None, "Ub_Swim"),
    ("Ub_Swim", "Aim", True, None, None, None),
    ("Ub_EndSwim", "Aim", False, None, None, "Ub_StandAim"),
]


def motion_states():
    text = ""
    for name, clip_name, looping, flag, sound, next_state in MOTION_STATES:
        text += "AnimationStateMachine.createState %s\n" % name
        text += "AnimationStateMachine.addAnimation %s%s.baf 1.0 %s\n" % (
            CLIP, clip_name, "c_AsmLooping" if looping else "c_AsmPlayOnce")
        if flag:
            text += "AnimationStateMachine.setFlag %s\n" % flag
        if sound:
            text += "AnimationStateMachine.setSoundTrigger %s\n" % sound
        if next_state:
            text += "AnimationStateMachine.addTransitionWhenDone %s\n" % next_state
    return text


# The states the soldier code looks up by name; they play the nearest sample clip once and
# go back to standing, except the seated ones named in LASTING_STATES.
NAMED_STATES = [
    ("Lb_ExplosionForward", "Lie"), ("Lb_ExplosionBackward", "Lie"),
    ("Lb_StrafeLeft", "Walk"), ("Lb_StrafeRight", "Walk"),
    ("Lb_SitInVehicle", "Crouch"), ("Ub_SitInVehicle", "Aim"), ("Lb_StandInVehicle", "Stand"),
    ("BigExplosion", "Stand"), ("FireMachineGunShake", "Stand"), ("HitShake", "Stand"), ("DieShake", "Stand"),
    ("Ub_HitLie", "Aim"), ("Lb_HitChestCrouch", "Crouch"), ("Lb_HitBackCrouch", "Crouch"),
    ("Ub_HitChestCrouch", "Aim"), ("Ub_HitBackCrouch", "Aim"), ("Lb_HitChestStand", "Stand"),
    ("Lb_HitBackStand", "Stand"), ("Ub_HitChestStand", "Aim"), ("Ub_HitBackStand", "Aim"),
]
# Sitting in a vehicle lasts until the soldier leaves the seat, with the weapon put away.
LASTING_STATES = {"Lb_SitInVehicle": "c_AsmHideWeapon"}
DIE_STATES = [
    "Lb_DieLie", "Ub_DieLie", "Lb_DieChestCrouch", "Lb_DieBackCrouch", "Ub_DieChestCrouch", "Ub_DieBackCrouch",
    "Lb_DieChestStand", "Lb_DieBackStand", "Ub_DieChestStand", "Ub_DieBackStand", "Lb_ParachuteDie",
    "Ub_ParachuteDie", "Lb_DieSwim", "Ub_DieSwim", "Lb_DieSlow", "Ub_DieSlow", "Lb_DieHead", "Ub_DieHead",
    "Lb_DieByVehicle", "Ub_DieByVehicle", "Lb_DieHitGround", "Ub_DieHitGround",
]


def states_script():
    lines = ["rem The sample soldier's animation states (written by scripts/make-sample-soldier.py).",
             "rem The lower body stands, walks on the throttle and jumps on c_PIAction; the soldier starts",
             "rem the stance changes (Lb_StandToCrouch ...), which lead on to crouching, lying or standing;",
             "rem the upper body aims in each pose; falling, the parachute, climbing and swimming last",
             "rem until the soldier code ends them, as does sitting in a vehicle; the named reaction",
             "rem states play a sample clip once."]
    text = "\n".join(lines) + "\n" + BODY_STATES.format(c=CLIP) + stance_states() + motion_states()
    for name, clip_name in NAMED_STATES:
        back = "Ub_StandAim" if name.startswith("Ub_") else "Lb_Stand"
        text += "AnimationStateMachine.createState %s\n" % name
        if name in LASTING_STATES:
            text += "AnimationStateMachine.addAnimation %s%s.baf 1.0 c_AsmLooping\n" % (CLIP, clip_name)
            text += "AnimationStateMachine.setFlag %s\n" % LASTING_STATES[name]
            continue
        text += "AnimationStateMachine.addAnimation %s%s.baf 1.0 c_AsmPlayOnce\n" % (CLIP, clip_name)
        text += "AnimationStateMachine.addTransitionWhenDone %s\n" % back
    for name in DIE_STATES:
        text += "AnimationStateMachine.createState %s\n" % name
        text += "AnimationStateMachine.addAnimation %sLie.baf 1.0 c_AsmPlayOnce\n" % CLIP
        text += "AnimationStateMachine.setSoundTrigger c_SstKilled\n"
    return text


def main():
    os.makedirs(SOLDIER_DIR, exist_ok=True)
    files = dict(clips())
    files["SoldierStates.con"] = states_script().encode("ascii")
    files["Soldier.ske"] = skeleton()
    files["Rifle.ske"] = anim.skeleton([(RIFLE_BONE, 0xFFFF, (0.0, 0.0, 0.0))])
    files["Body.skn"] = body_skin()
    for name, data in files.items():
        with open(os.path.join(SOLDIER_DIR, name), "wb") as f:
            f.write(data)
    os.makedirs(MESH_DIR, exist_ok=True)
    for file_name, (name, half, centre) in MESHES.items():
        with open(os.path.join(MESH_DIR, file_name), "wb") as f:
            f.write(box_mesh(name, half, centre))
    with open(os.path.join(MESH_DIR, "Collision.sm"), "wb") as f:
        f.write(collision_mesh(FEET_POINTS, BODY_BOX_HALF))
    with open(os.path.join(MESH_DIR, "Materials.rs"), "wb") as f:
        f.write(soldier_shaders().encode("ascii"))
    with open(os.path.join("data", "StandardMesh", "Samples", "Rifle.rs"), "wb") as f:
        f.write(rifle_shaders().encode("ascii"))
    os.makedirs(TEXTURE_DIR, exist_ok=True)
    for name, colour_at in TEXTURES.items():
        with open(os.path.join(TEXTURE_DIR, name), "wb") as f:
            f.write(targa(32, colour_at))


if __name__ == "__main__":
    main()
