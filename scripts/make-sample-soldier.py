#!/usr/bin/env python3
"""Writes the sample soldier into data/: its skeleton (Animations/Soldier/Soldier.ske, the
bone names the soldier code looks up: "Bip01 Spine", "Bip01 Head", "Bip01 R Hand", ...),
its clips (Animations/Soldier/*.baf: standing, walking, crouching, lying, jumping, aiming
standing, aiming in first person and aiming prone), its body part meshes
(StandardMesh/Soldier/*.sm: head, upper arms, forearms with gloves, thighs and calves with
boots, shaped from a few low-poly solids; the kit's helmet and vest, one of each in every
team's colours; the rifle with its stock, receiver, barrel, sights and magazine; the kits'
knife, pistol, machine gun, rocket launcher, grenade, binoculars, med pack, spanner, explosive
pack, detonator and landmine as they are held, and the rocket, grenade, charge and mine as they
fly or lie) with the shaders of StandardMesh/Soldier/Materials.rs, lit and textured with texture/Soldier/*.tga,
the skinned body (StandardMesh/Soldier/Body.sm with its skin Animations/Soldier/Body.skn:
hips, belly and chest on the pelvis and the spine bones, so that it bends as the soldier
aims) and the soldier's collision shape (StandardMesh/Soldier/Collision.sm: its feet and
body box). Run from the source root; the files it writes are kept in the repository.

Geometry is made in the soldier's own frame, as he is drawn standing at rest: x to his
right, y up, z ahead, the origin on the ground under him. The skeleton poses in its bones'
frame, which the soldier draws turned half round about the upright axis (the part turn):
the conversions below take every point, normal and pose from the drawn frame into the one
the file needs."""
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
TEXTURE_DIR = os.path.join("data", "texture", "Soldier")

# ---- vectors and row-vector matrices (a point is transformed as p x M)


def add(a, b):
    return tuple(a[i] + b[i] for i in range(3))


def sub(a, b):
    return tuple(a[i] - b[i] for i in range(3))


def scale(a, s):
    return tuple(c * s for c in a)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def norm(a):
    length = math.sqrt(dot(a, a))
    return scale(a, 1.0 / length) if length > 0 else a


def mat(rows3, t=(0.0, 0.0, 0.0)):
    return [list(rows3[0]) + [0.0], list(rows3[1]) + [0.0], list(rows3[2]) + [0.0], list(t) + [1.0]]


IDENTITY = mat(((1, 0, 0), (0, 1, 0), (0, 0, 1)))


def mul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(4)) for c in range(4)] for r in range(4)]


def point(p, m):
    return tuple(p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c] for c in range(3))


def turned(v, m):
    return tuple(v[0] * m[0][c] + v[1] * m[1][c] + v[2] * m[2][c] for c in range(3))


def rigid_inverse(m):
    r = [[m[c][r] for c in range(3)] for r in range(3)]
    t = turned(m[3][:3], mat(r))
    return mat(r, scale(t, -1.0))


def rotation(axis, degrees):
    """The drawn frame's rotation by the angle about x, y or z, as a row-vector matrix: a
    pitch about x tips the up axis ahead, a yaw about y turns ahead to the right and a roll
    about z tips the up axis to the right."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    if axis == "x":
        return mat(((1, 0, 0), (0, c, s), (0, -s, c)))
    if axis == "y":
        return mat(((c, 0, -s), (0, 1, 0), (s, 0, c)))
    return mat(((c, -s, 0), (s, c, 0), (0, 0, 1)))


def turns(*steps):
    """Rotations applied one after the other: turns(("x", 30), ("y", 10))."""
    m = IDENTITY
    for axis, degrees in steps:
        m = mul(m, rotation(axis, degrees))
    return m


# The frames the engine uses: the bone basis stands the skeleton's axes upright, and the part
# turn (half a turn about y) turns the bones' frame into the drawn one.
COS = math.cos(-math.pi / 2)
BASIS = [[1, 0, 0, 0], [0, COS, 1, 0], [0, -1, COS, 0], [0, 0, 0, 1]]
TURN = mat(((-1, 0, 0), (0, 1, 0), (0, 0, -1)))
CHARACTER_HEIGHT = -0.9  # the skeleton's root below the soldier's position: the ground


def drawn_to_bones(p):
    """A point of the drawn frame (origin on the ground) in the bones' frame of the soldier
    (origin at his position)."""
    q = point(p, TURN)
    return (q[0], q[1] + CHARACTER_HEIGHT, q[2])


def quat_from(m):
    """The rotation's quaternion as the engine reads it (its matrix is this row-vector matrix)."""
    # The engine's matrix of (x, y, z, w) is R with rows (1-2(yy+zz), 2(xy-wz), 2(xz+wy)), ...
    r = [[m[i][j] for j in range(3)] for i in range(3)]
    trace = r[0][0] + r[1][1] + r[2][2]
    if trace > 0:
        s = math.sqrt(trace + 1.0) * 2
        w, x, y, z = 0.25 * s, (r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s
    elif r[0][0] > r[1][1] and r[0][0] > r[2][2]:
        s = math.sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2
        w, x, y, z = (r[2][1] - r[1][2]) / s, 0.25 * s, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s
    elif r[1][1] > r[2][2]:
        s = math.sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2
        w, x, y, z = (r[0][2] - r[2][0]) / s, (r[0][1] + r[1][0]) / s, 0.25 * s, (r[1][2] + r[2][1]) / s
    else:
        s = math.sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2
        w, x, y, z = (r[1][0] - r[0][1]) / s, (r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, 0.25 * s
    q = (x, y, z, w)
    return q if w >= 0 else tuple(-c for c in q)


# ---- the skeleton

# (name, parent, joint position in the drawn frame at rest). The head is the fifth bone after
# the spine: the soldier turns the three spine bones and the head by name and number.
JOINTS = [
    ("Bip01", None, (0.0, 0.0, 0.0)),
    ("Bip01 Pelvis", "Bip01", (0.0, 0.95, 0.0)),
    ("Bip01 Spine", "Bip01 Pelvis", (0.0, 1.02, 0.0)),
    ("Bip01 Spine1", "Bip01 Spine", (0.0, 1.14, 0.0)),
    ("Bip01 Spine2", "Bip01 Spine1", (0.0, 1.26, 0.0)),
    ("Bip01 Spine3", "Bip01 Spine2", (0.0, 1.38, 0.0)),
    ("Bip01 Neck", "Bip01 Spine3", (0.0, 1.50, -0.01)),
    ("Bip01 Head", "Bip01 Neck", (0.0, 1.59, 0.0)),
    ("Bip01 L UpperArm", "Bip01 Spine3", (-0.19, 1.44, 0.0)),
    ("Bip01 L Forearm", "Bip01 L UpperArm", (-0.19, 1.16, 0.0)),
    ("Bip01 L Hand", "Bip01 L Forearm", (-0.19, 0.91, 0.0)),
    ("Bip01 R UpperArm", "Bip01 Spine3", (0.19, 1.44, 0.0)),
    ("Bip01 R Forearm", "Bip01 R UpperArm", (0.19, 1.16, 0.0)),
    ("Bip01 R Hand", "Bip01 R Forearm", (0.19, 0.91, 0.0)),
    ("Bip01 L Thigh", "Bip01 Pelvis", (-0.1, 0.92, 0.0)),
    ("Bip01 L Calf", "Bip01 L Thigh", (-0.1, 0.49, 0.01)),
    ("Bip01 R Thigh", "Bip01 Pelvis", (0.1, 0.92, 0.0)),
    ("Bip01 R Calf", "Bip01 R Thigh", (0.1, 0.49, 0.01)),
]
JOINT = {name: p for name, _, p in JOINTS}
PARENT = {name: parent for name, parent, _ in JOINTS}
BONE_NAMES = [name for name, _, _ in JOINTS]
BONE_INDEX = {name: i for i, name in enumerate(BONE_NAMES)}


def rest_translation(name):
    """A bone's translation from its parent in the skeleton's axes (rotations are identity
    at rest): the drawn offset turned into the bones' frame and laid onto the skeleton."""
    parent = PARENT[name]
    offset = JOINT[name] if parent is None else sub(JOINT[name], JOINT[parent])
    bones = point(offset, TURN)  # the bones' frame, upright
    return (bones[0], bones[2], -bones[1])  # the skeleton's axes: x, z ahead, y down


def skeleton():
    return anim.skeleton([(name, 0xFFFF if PARENT[name] is None else BONE_INDEX[PARENT[name]],
                           rest_translation(name)) for name in BONE_NAMES])


def rest_world(name):
    """A bone's world matrix at rest, as the soldier computes it (the bones' frame)."""
    root = [row[:] for row in BASIS]
    root[3][1] = CHARACTER_HEIGHT
    chain = []
    while name is not None:
        chain.append(name)
        name = PARENT[name]
    m = root
    for bone in reversed(chain):
        m = mul(mat(((1, 0, 0), (0, 1, 0), (0, 0, 1)), rest_translation(bone)), m)
    return m


# ---- poses: each bone's turn in the drawn frame, from its rest

# The bones' frame of a drawn turn: a bone at rest lies in the basis, and the soldier draws it
# through the part turn.
BONES_FRAME = mul(BASIS, TURN)


def pose(world_turns, pelvis=None):
    """Every bone's turn in the drawn frame (a bone without one turns with its parent) and its
    joint's drawn position; `pelvis` moves the hips."""
    turn, at = {}, {}
    for name in BONE_NAMES:
        parent = PARENT[name]
        turn[name] = world_turns.get(name, turn[parent] if parent else IDENTITY)
        if parent is None:
            at[name] = JOINT[name]
        elif name == "Bip01 Pelvis" and pelvis is not None:
            at[name] = pelvis
        else:
            at[name] = add(at[parent], turned(sub(JOINT[name], JOINT[parent]), turn[parent]))
    return turn, at


def pose_locals(world_turns, pelvis=None):
    """Each bone's local rotation (a quaternion) and translation for the pose."""
    turn, _ = pose(world_turns, pelvis)
    out = {}
    for name in BONE_NAMES:
        parent = PARENT[name]
        relative = mul(turn[name], rigid_inverse(turn[parent])) if parent else turn[name]
        local = mul(mul(BONES_FRAME, relative), rigid_inverse(BONES_FRAME))
        t = rest_translation(name)
        if name == "Bip01 Pelvis" and pelvis is not None:
            t = skel_offset(pelvis)
        out[name] = (quat_from(local), t)
    return out


def skel_offset(drawn):
    """A drawn offset as a skeleton translation."""
    b = point(drawn, TURN)
    return (b[0], b[2], -b[1])


def swing(direction):
    """The turn that swings a segment hanging straight down along the direction."""
    down = (0.0, -1.0, 0.0)
    d = norm(direction)
    axis = cross(down, d)
    c = max(-1.0, min(1.0, dot(down, d)))
    if dot(axis, axis) < 1e-12:
        return IDENTITY if c > 0 else rotation("x", 180)
    axis = norm(axis)
    angle = math.acos(c)
    x, y, z = axis
    cs, sn, t = math.cos(angle), math.sin(angle), 1 - math.cos(angle)
    # Row-vector form of the rotation about the axis (v x M turns v by the angle).
    return mat(((t * x * x + cs, t * x * y + sn * z, t * x * z - sn * y),
                (t * x * y - sn * z, t * y * y + cs, t * y * z + sn * x),
                (t * x * z + sn * y, t * y * z - sn * x, t * z * z + cs)))


def reach(upper, lower, end, world_turns, pelvis, target, pole):
    """Turns for a two-bone limb so that the end of its second bone reaches the target (as
    near as its length allows), its joint bent toward the pole."""
    _, at = pose(world_turns, pelvis)
    root = at[upper]
    a = math.dist(JOINT[upper], JOINT[lower])
    b = math.dist(JOINT[lower], end)
    to = sub(target, root)
    d = max(abs(a - b) + 1e-4, min(a + b - 1e-4, math.sqrt(dot(to, to))))
    ahead = norm(to)
    x = (a * a - b * b + d * d) / (2 * d)
    r = math.sqrt(max(0.0, a * a - x * x))
    bend = norm(sub(pole, scale(ahead, dot(pole, ahead))))
    joint = add(root, add(scale(ahead, x), scale(bend, r)))
    tip = add(root, scale(ahead, d))
    return {upper: swing(sub(joint, root)), lower: swing(sub(tip, joint))}


def clip_of(bone_names, frames):
    """A clip of the named bones, one pose a frame."""
    chosen = [(name, [f[name][0] for f in frames], frames[0][name][1]) for name in bone_names]
    return anim.clip(chosen, len(frames))


# A lower-body clip poses every bone up to the chest and the legs, an upper-body clip the neck,
# the head and the arms: a channel leaves no turn of an earlier state behind. The first-person
# clips pose the body too, at rest under the arms, whatever the legs' channel did before.
LOWER = ["Bip01", "Bip01 Pelvis", "Bip01 Spine", "Bip01 Spine1", "Bip01 Spine2", "Bip01 Spine3",
         "Bip01 L Thigh", "Bip01 L Calf", "Bip01 R Thigh", "Bip01 R Calf"]
UPPER = ["Bip01 Neck", "Bip01 Head", "Bip01 L UpperArm", "Bip01 L Forearm", "Bip01 L Hand",
         "Bip01 R UpperArm", "Bip01 R Forearm", "Bip01 R Hand"]

X = lambda d: ("x", d)  # noqa: E731
Y = lambda d: ("y", d)  # noqa: E731
Z = lambda d: ("z", d)  # noqa: E731

# The rifle hangs on the weapon hand: its grip in the fist, a little below the wrist, and it
# points the way the hand's frame does at rest. The hands stay turned as at rest, so the rifle
# points ahead of the chest, and follows the spine as the soldier aims up and down.
FIST = (0.0, -0.065, 0.015)
GRIP_TO_HANDGUARD = (-0.005, -0.03, 0.15)


def hold(body_turns, pelvis, grip, right_pole, left_pole, hand_turn=IDENTITY):
    """Arm turns that hold the rifle's grip at `grip` (drawn frame) with the weapon hand and
    its handguard with the other, both hands (and the rifle) turned by hand_turn from rest."""
    turns_so_far = dict(body_turns)
    turns_so_far.update({"Bip01 L Hand": hand_turn, "Bip01 R Hand": hand_turn})
    fist = turned(FIST, hand_turn)
    handguard = add(grip, turned(GRIP_TO_HANDGUARD, hand_turn))
    for side, target, pole in (("R", sub(grip, fist), right_pole), ("L", sub(handguard, fist), left_pole)):
        upper, lower = "Bip01 %s UpperArm" % side, "Bip01 %s Forearm" % side
        wrist_rest = JOINT["Bip01 %s Hand" % side]
        turns_so_far.update(reach(upper, lower, wrist_rest, turns_so_far, pelvis, target, pole))
    return turns_so_far


# Standing: the butt at the right shoulder, the rifle level ahead; in first person it is held
# where the narrow first-person view shows it, low at the right ahead of the eyes.
AIM_GRIP = (0.13, 1.39, 0.32)
AIM_GRIP_1P = (0.15, 1.5, 0.3)
# ... and turned in toward the middle of the view, so that its side shows.
AIM_TURN_1P = turns(Y(-14), X(-4))
RIGHT_ELBOW, LEFT_ELBOW = (1.0, -1.0, -0.2), (-0.6, -1.0, 0.0)

# Prone: the body flat along the ground, the hips a hand's width above it, the head raised to
# look ahead, the elbows on the ground ahead of the shoulders, the rifle level ahead.
PRONE = X(88)
PRONE_PELVIS = (0.0, 0.13, -0.45)
PRONE_BODY = {"Bip01 Pelvis": turns(PRONE), "Bip01 L Thigh": turns(PRONE, Y(8)),
              "Bip01 R Thigh": turns(PRONE, Y(-8)), "Bip01 L Calf": turns(X(75), Y(8)),
              "Bip01 R Calf": turns(X(75), Y(-8)), "Bip01 Neck": turns(X(45)), "Bip01 Head": turns(X(12))}
PRONE_GRIP = (0.1, 0.2, 0.55)
PRONE_RIGHT_ELBOW, PRONE_LEFT_ELBOW = (1.0, -1.0, 0.0), (-1.0, -1.0, 0.0)


def stand_pose(spine=0.0):
    return pose_locals({"Bip01 Spine": turns(X(spine))})


def walk_pose(swing_angle, knees):
    # A pitch tips a hanging leg back: the left leg swings ahead as the right one goes back.
    left, right = -swing_angle, swing_angle
    return pose_locals({
        "Bip01 L Thigh": turns(X(left)), "Bip01 L Calf": turns(X(left + knees[0])),
        "Bip01 R Thigh": turns(X(right)), "Bip01 R Calf": turns(X(right + knees[1])),
    })


def crouch_turns():
    """The hips low and back, the thighs ahead, the feet flat under the body (the right knee
    lower), the back bent a little ahead."""
    pelvis = (0.0, 0.58, -0.2)
    t = {"Bip01 Spine": turns(X(15))}
    for side, sign, foot in (("L", -1.0, (-0.13, 0.0, 0.12)), ("R", 1.0, (0.13, 0.0, 0.02))):
        t.update(reach("Bip01 %s Thigh" % side, "Bip01 %s Calf" % side, (sign * 0.1, 0.0, 0.01), t, pelvis,
                       foot, (0.0, 0.3, 1.0)))
    return t, pelvis


def crouch_pose():
    t, pelvis = crouch_turns()
    return pose_locals(t, pelvis)


def lie_pose():
    return pose_locals(PRONE_BODY, PRONE_PELVIS)


def jump_pose(knee):
    return pose_locals({"Bip01 L Thigh": turns(X(-knee)), "Bip01 L Calf": turns(X(knee * 0.5)),
                        "Bip01 R Thigh": turns(X(-knee)), "Bip01 R Calf": turns(X(knee * 0.5))})


def aim_pose(grip, hand_turn=IDENTITY):
    return pose_locals(hold({}, None, grip, RIGHT_ELBOW, LEFT_ELBOW, hand_turn))


def prone_aim_pose():
    return pose_locals(hold(PRONE_BODY, PRONE_PELVIS, PRONE_GRIP, PRONE_RIGHT_ELBOW, PRONE_LEFT_ELBOW),
                       PRONE_PELVIS)


def clips():
    walk = [walk_pose(25, (0, 35)), walk_pose(0, (0, 10)), walk_pose(-25, (35, 0)), walk_pose(0, (10, 0))]
    first_person = aim_pose(AIM_GRIP_1P, AIM_TURN_1P)
    return {
        "Stand.baf": clip_of(LOWER, [stand_pose(0.0), stand_pose(2.0)]),
        "Walk.baf": clip_of(LOWER, walk),
        "Crouch.baf": clip_of(LOWER, [crouch_pose(), crouch_pose()]),
        "Lie.baf": clip_of(LOWER, [lie_pose(), lie_pose()]),
        "Jump.baf": clip_of(LOWER, [jump_pose(0), jump_pose(40), jump_pose(0)]),
        "Aim.baf": clip_of(UPPER, [aim_pose(AIM_GRIP)] * 2),
        "Aim1p.baf": clip_of(LOWER + UPPER, [first_person] * 2),
        "LieAim.baf": clip_of(UPPER, [prone_aim_pose()] * 2),
    }


# ---- meshes

class Material:
    """One material of a mesh: its shader, vertices (drawn-frame position, normal, u, v) and
    triangles."""

    def __init__(self, shader):
        self.shader = shader
        self.vertices = []
        self.indexes = []

    def quad(self, corners, uvs=((0, 1), (1, 1), (1, 0), (0, 0))):
        """A flat four-cornered face, its corners counter-clockwise seen from outside."""
        n = norm(cross(sub(corners[1], corners[0]), sub(corners[2], corners[0])))
        base = len(self.vertices)
        for p, (u, v) in zip(corners, uvs):
            self.vertices.append((p, n, u, v))
        self.indexes += [base, base + 1, base + 2, base, base + 2, base + 3]

    def block(self, bottom, top, uv_rect=(0, 0, 1, 1), caps=(True, True), side_shaders=None):
        """A solid between two rings of four corners (right-back, right-front, left-front,
        left-back), e.g. a tapered box. side_shaders puts a side (0 right, 1 front, 2 left,
        3 back) into another material."""
        u0, v0, u1, v1 = uv_rect
        for i in range(4):
            j = (i + 1) % 4
            target = (side_shaders or {}).get(i, self)
            target.quad([bottom[i], top[i], top[j], bottom[j]], ((u0, v1), (u0, v0), (u1, v0), (u1, v1)))
        if caps[0]:
            self.quad([bottom[0], bottom[1], bottom[2], bottom[3]], ((u0, v0), (u1, v0), (u1, v1), (u0, v1)))
        if caps[1]:
            self.quad([top[3], top[2], top[1], top[0]], ((u0, v0), (u1, v0), (u1, v1), (u0, v1)))

    def tube(self, rings, sides, uv_rect=(0, 0, 1, 1), caps=(True, True)):
        """A solid through rings (centre, half width x, half depth z) along y, `sides` corners
        a ring, smooth-shaded round its sides."""
        u0, v0, u1, v1 = uv_rect
        base = len(self.vertices)
        for r, (c, hx, hz) in enumerate(rings):
            for k in range(sides + 1):
                a = 2 * math.pi * k / sides
                offset = (math.sin(a) * hx, 0.0, math.cos(a) * hz)
                n = norm((math.sin(a) / max(hx, 1e-6), 0.0, math.cos(a) / max(hz, 1e-6)))
                u = u0 + (u1 - u0) * k / sides
                v = v1 + (v0 - v1) * r / max(len(rings) - 1, 1)
                self.vertices.append((add(c, offset), n, u, v))
        for r in range(len(rings) - 1):
            for k in range(sides):
                a = base + r * (sides + 1) + k
                b = a + sides + 1
                self.indexes += [a, a + 1, b + 1, a, b + 1, b]
        for end, (c, hx, hz) in ((0, rings[0]), (1, rings[-1])):
            if not caps[end]:
                continue
            centre = len(self.vertices)
            n = (0.0, -1.0, 0.0) if end == 0 else (0.0, 1.0, 0.0)
            self.vertices.append((c, n, (u0 + u1) / 2, (v0 + v1) / 2))
            for k in range(sides):
                a = 2 * math.pi * k / sides
                self.vertices.append((add(c, (math.sin(a) * hx, 0.0, math.cos(a) * hz)), n, (u0 + u1) / 2, (v0 + v1) / 2))
            for k in range(sides):
                p, q = centre + 1 + k, centre + 1 + (k + 1) % sides
                self.indexes += [centre, q, p] if end == 0 else [centre, p, q]

    def dome(self, centre, radii, rings, sides, low=0.0, uv_rect=(0, 0, 1, 1)):
        """The upper part of an ellipsoid from the height `low` (-1 .. 1 of its radius) to its
        top, smooth-shaded."""
        u0, v0, u1, v1 = uv_rect
        base = len(self.vertices)
        rx, ry, rz = radii
        low_angle = math.asin(max(-1.0, min(1.0, low)))
        for r in range(rings + 1):
            lat = low_angle + (math.pi / 2 - low_angle) * r / rings
            for k in range(sides + 1):
                a = 2 * math.pi * k / sides
                d = (math.cos(lat) * math.sin(a), math.sin(lat), math.cos(lat) * math.cos(a))
                p = add(centre, (d[0] * rx, d[1] * ry, d[2] * rz))
                n = norm((d[0] / rx, d[1] / ry, d[2] / rz))
                self.vertices.append((p, n, u0 + (u1 - u0) * k / sides, v1 + (v0 - v1) * r / rings))
        for r in range(rings):
            for k in range(sides):
                a = base + r * (sides + 1) + k
                b = a + sides + 1
                self.indexes += [a, a + 1, b + 1, a, b + 1, b]

    def transformed(self, m, first=0):
        """Moves the vertices from `first` on by the drawn-frame matrix."""
        for i in range(first, len(self.vertices)):
            p, n, u, v = self.vertices[i]
            self.vertices[i] = (point(p, m), norm(turned(n, m)), u, v)


def ring(centre, hx, hz, front=None, back=None):
    """Four corners about a centre at one height: right-back, right-front, left-front,
    left-back; front and back push those corners ahead or behind."""
    cx, cy, cz = centre
    f = cz + (front if front is not None else hz)
    b = cz - (back if back is not None else hz)
    return [(cx + hx, cy, b), (cx + hx, cy, f), (cx - hx, cy, f), (cx - hx, cy, b)]


def box(m, lo, hi, uv_rect=(0, 0, 1, 1)):
    (x0, y0, z0), (x1, y1, z1) = lo, hi
    c = ((x0 + x1) / 2, y0, (z0 + z1) / 2)
    m.block(ring(c, (x1 - x0) / 2, (z1 - z0) / 2), ring((c[0], y1, c[2]), (x1 - x0) / 2, (z1 - z0) / 2), uv_rect)


def to_part(p, bone):
    """A drawn-frame point (the soldier at rest) in the frame of a part that hangs on the bone."""
    return point(drawn_to_bones(p), rigid_inverse(rest_world(bone)))


def to_part_normal(n, bone):
    return norm(turned(turned(n, TURN), rigid_inverse(rest_world(bone))))


def sm_file(materials, to_file, to_file_normal, animated=False):
    """A StandardMesh file (version 10, one level of detail) of the materials, their points and
    normals taken into the file's frame."""
    vertices_of = []
    lo, hi = [1e9] * 3, [-1e9] * 3
    for m in materials:
        data = b""
        for p, n, u, v in m.vertices:
            fp, fn = to_file(p), to_file_normal(n)
            lo = [min(lo[i], fp[i]) for i in range(3)]
            hi = [max(hi[i], fp[i]) for i in range(3)]
            data += struct.pack("<8f", *fp, *fn, u, v)
        vertices_of.append(data)
    out = struct.pack("<II", 10, 0) + struct.pack("<6f", *lo, *hi)
    out += b"\0" + struct.pack("<I", 0)  # first-LOD-only flag, no collision meshes
    out += struct.pack("<II", 1, len(materials))  # one level of detail
    for m in materials:
        text = m.shader.encode("ascii")
        out += struct.pack("<I", len(text)) + text + struct.pack("<3I", 0, 0, 0)
        out += struct.pack("<6I", 4, 0x411, 32, len(m.vertices), len(m.indexes), 0)
    for m, data in zip(materials, vertices_of):
        out += data + struct.pack("<%dH" % len(m.indexes), *m.indexes)
    return out + struct.pack("<II", 0, 0)  # no shadow levels, no portal


def part_file(materials, bone):
    return sm_file(materials, lambda p: to_part(p, bone), lambda n: to_part_normal(n, bone))


# The soldier's shaders, named from the data folder (a leading '/'): blocks of Materials.rs.
SHADERS = "/StandardMesh/Soldier/Materials/"
UNIFORM, TROUSERS, SKIN, FACE, BOOTS, GLOVES, WEBBING, METAL = (
    SHADERS + n for n in ("Uniform", "Trousers", "Skin", "Face", "Boots", "Gloves", "Webbing", "GunMetal"))
# The other weapons' and packs' finishes ("BladeSteel": the level's own "Steel" is the tank's).
STEEL, BLACK, OLIVE_DRAB, MEDPACK = (SHADERS + n for n in ("BladeSteel", "Black", "Olive", "MedPack"))


def head_mesh():
    """The neck, the head as a block from the jaw to the brows with the face on its front, and
    the skull's dome above the brows."""
    skin, face = Material(SKIN), Material(FACE)
    j = JOINT["Bip01 Head"]
    skin.tube([(add(j, (0, -0.1, -0.005)), 0.048, 0.052), (add(j, (0, 0.0, -0.005)), 0.048, 0.052)], 8,
              caps=(False, False))
    jaw = ring(add(j, (0, -0.025, 0.0)), 0.05, 0.0, front=0.07, back=0.07)
    brows = ring(add(j, (0, 0.1, 0.0)), 0.075, 0.0, front=0.095, back=0.095)
    skin.block(jaw, brows, caps=(True, False), side_shaders={1: face})
    skin.dome(add(j, (0, 0.1, 0.0)), (0.075, 0.07, 0.095), 3, 10, low=0.0)
    return [skin, face]


def arm_meshes(side):
    sign = 1.0 if side == "R" else -1.0
    shoulder, elbow, wrist = (JOINT["Bip01 %s %s" % (side, b)] for b in ("UpperArm", "Forearm", "Hand"))
    upper = Material(UNIFORM)
    upper.tube([(add(elbow, (0, -0.02, 0)), 0.05, 0.05), (add(shoulder, (0.0, -0.02, 0)), 0.065, 0.06),
                (add(shoulder, (-0.03 * sign, 0.06, 0)), 0.05, 0.055)], 7)
    fore = Material(UNIFORM)
    fore.tube([(add(wrist, (0, 0.02, 0)), 0.038, 0.033), (add(elbow, (0, 0.02, 0)), 0.05, 0.048)], 7)
    glove = Material(GLOVES)
    # The hand, fingers closed round a grip ahead of the palm.
    glove.block(ring(add(wrist, (0, -0.1, 0.015)), 0.022, 0.035), ring(add(wrist, (0, 0.02, 0.0)), 0.032, 0.03))
    return [upper], [fore, glove]


def leg_meshes(side):
    sign = 1.0 if side == "R" else -1.0
    hip, knee = JOINT["Bip01 %s Thigh" % side], JOINT["Bip01 %s Calf" % side]
    thigh = Material(TROUSERS)
    thigh.tube([(add(knee, (0, -0.02, 0)), 0.06, 0.065), (add(hip, (0.01 * sign, -0.12, 0)), 0.085, 0.09),
                (add(hip, (0.0, 0.06, 0)), 0.08, 0.09)], 7)
    calf = Material(TROUSERS)
    ankle = (knee[0], 0.12, knee[2] - 0.01)
    calf.tube([(ankle, 0.05, 0.055), (add(knee, (0, -0.12, 0.01)), 0.06, 0.07), (add(knee, (0, 0.03, 0)), 0.055, 0.065)], 7)
    boot = Material(BOOTS)
    x = knee[0]
    # The boot: its shaft round the ankle and its foot ahead on the ground.
    boot.block(ring((x, 0.0, 0.02), 0.055, 0.06, front=0.2, back=0.07), ring((x, 0.08, 0.02), 0.05, 0.05, front=0.14, back=0.065))
    boot.block(ring((x, 0.08, 0.0), 0.052, 0.055), ring((x, 0.18, -0.005), 0.055, 0.058), caps=(False, True))
    return [thigh], [calf, boot]


def helmet_mesh(shader):
    """A round helmet down over the skull with a band in the team's colour (the texture's lower
    rows) and a short brim flaring out at its rim. Seen from the eyes inside it every face
    turns away, so the first-person view shows none of it."""
    m = Material(shader)
    j = JOINT["Bip01 Head"]
    rim = add(j, (0, 0.095, -0.01))
    m.dome(add(rim, (0, 0.03, 0)), (0.1, 0.115, 0.118), 4, 12, low=0.0, uv_rect=(0, 0, 1, 0.75))
    m.tube([(add(rim, (0, 0.015, 0)), 0.101, 0.119), (add(rim, (0, 0.03, 0)), 0.1, 0.118)], 12,
           uv_rect=(0, 0.82, 1, 1), caps=(False, False))
    m.tube([(add(rim, (0, 0.0, 0.005)), 0.108, 0.128), (add(rim, (0, 0.015, 0)), 0.101, 0.119)], 12,
           uv_rect=(0, 0, 1, 0.7), caps=(False, False))
    return [m]


def vest_mesh(shader):
    """A vest over the chest and back with pouches ahead, on the upper spine; its shoulder
    patches in the team's colour (the texture's lower rows)."""
    m = Material(shader)
    lo, hi = JOINT["Bip01 Spine1"][1] - 0.02, JOINT["Bip01 Neck"][1] - 0.03
    m.block(ring((0, lo, 0.0), 0.17, 0.12, front=0.125, back=0.115), ring((0, hi, -0.01), 0.18, 0.12, front=0.12, back=0.12),
            uv_rect=(0, 0, 1, 0.75))
    # Magazine pouches across the front.
    for x in (-0.1, 0.0, 0.1):
        box(m, (x - 0.04, lo + 0.06, 0.12), (x + 0.04, lo + 0.18, 0.165), uv_rect=(0, 0, 0.5, 0.5))
    # The patches on both shoulders.
    for x in (-0.2, 0.2):
        box(m, (x - 0.035, hi - 0.12, -0.045), (x + 0.035, hi - 0.02, 0.045), uv_rect=(0, 0.8, 1, 1))
    return [m]


def rifle_mesh():
    """The rifle in its own frame: the grip at the origin, the barrel ahead (z), up y; 0.95 m
    from the butt to the muzzle."""
    m = Material(METAL)
    box(m, (-0.022, -0.005, -0.12), (0.022, 0.06, 0.2))  # the receiver
    box(m, (-0.021, -0.012, 0.2), (0.021, 0.05, 0.43))  # the handguard
    box(m, (-0.009, 0.016, 0.43), (0.009, 0.034, 0.62))  # the barrel
    box(m, (-0.014, 0.015, 0.6), (0.014, 0.035, 0.64))  # the muzzle brake
    box(m, (-0.012, 0.06, -0.08), (0.012, 0.082, 0.16))  # the carrying rail
    box(m, (-0.014, 0.082, -0.07), (0.014, 0.11, -0.04))  # the rear sight
    box(m, (-0.006, 0.05, 0.39), (0.006, 0.095, 0.41))  # the front sight
    # The magazine, curving ahead as it goes down.
    m.block(ring((0, -0.17, 0.1), 0.016, 0.035), ring((0, -0.005, 0.065), 0.017, 0.035))
    # The pistol grip, raked back.
    m.block(ring((0, -0.12, -0.04), 0.015, 0.022), ring((0, -0.005, -0.005), 0.016, 0.025))
    # The stock: its comb from the receiver back to the butt plate, which drops below it.
    box(m, (-0.018, -0.005, -0.3), (0.018, 0.05, -0.12))
    m.block(ring((0, -0.09, -0.31), 0.02, 0.03), ring((0, 0.055, -0.31), 0.022, 0.03))
    return [m]


RIFLE_BONE = "Rifle Grip"


def rifle_grip_at_rest():
    """Where the rifle's grip lies when the weapon hand hangs at rest: in the fist."""
    return add(JOINT["Bip01 R Hand"], FIST)


def rifle_to_file(p):
    # The held item's body is drawn through the part turn on both sides of the hand's matrix;
    # a point put where the rifle lies in the hanging hand's fist follows the hand.
    return point(to_part(add(p, rifle_grip_at_rest()), "Bip01 R Hand"), TURN)


def rifle_to_file_normal(n):
    return norm(turned(to_part_normal(n, "Bip01 R Hand"), TURN))


def rifle_file():
    return sm_file(rifle_mesh(), rifle_to_file, rifle_to_file_normal)


# ---- the kits' other weapons and packs, made about their grip as the rifle is (the grip at
# the origin, ahead z, up y): the long ones held as the rifle is, the small ones held out ahead;
# and the charges they throw, lay or launch, in their own frame (the middle at the
# origin, ahead z)

def along_z(m, first, at=(0.0, 0.0, 0.0)):
    """Stands what the material made from `first` on (a tube along y) along z, moved to `at`."""
    r = rotation("x", 90)
    m.transformed(mat((r[0][:3], r[1][:3], r[2][:3]), at), first)


def knife_mesh():
    """A knife held point ahead: its black handle in the fist and a steel blade of 0.17 m."""
    handle, blade = Material(BLACK), Material(STEEL)
    box(handle, (-0.013, -0.03, -0.06), (0.013, 0.01, 0.05))
    box(handle, (-0.03, -0.035, 0.05), (0.03, 0.015, 0.06))  # the guard
    box(blade, (-0.003, -0.022, 0.06), (0.003, 0.008, 0.19))
    # The point: the edge runs on below while the back slopes down to it.
    blade.block(ring((0, -0.022, 0.19), 0.003, 0.0, front=0.04, back=0.0),
                ring((0, 0.008, 0.19), 0.003, 0.0, front=0.002, back=0.0))
    return [handle, blade]


def pistol_mesh():
    """A pistol: its slide over the fist and the grip raked down and back into it."""
    m = Material(METAL)
    box(m, (-0.014, 0.0, -0.04), (0.014, 0.035, 0.15))  # the slide
    box(m, (-0.006, 0.035, 0.13), (0.006, 0.045, 0.14))  # the front sight
    box(m, (-0.012, -0.015, 0.02), (0.012, 0.0, 0.08))  # the trigger guard
    m.block(ring((0, -0.11, -0.05), 0.014, 0.022), ring((0, 0.0, -0.02), 0.015, 0.025))  # the grip
    return [m]


def machine_gun_mesh():
    """A machine gun of 1.15 m: a heavy receiver, a long barrel in a cooling jacket, a box
    magazine under it, a bipod folded under the barrel and a stock."""
    m, jacket = Material(METAL), Material(BLACK)
    box(m, (-0.03, -0.01, -0.15), (0.03, 0.075, 0.22))  # the receiver
    start = len(jacket.vertices)
    jacket.tube([((0, 0, 0), 0.024, 0.024), ((0, 0.34, 0), 0.024, 0.024)], 8)
    along_z(jacket, start, (0, 0.04, 0.22))  # the cooling jacket
    box(m, (-0.008, 0.032, 0.56), (0.008, 0.048, 0.78))  # the barrel out of it
    box(m, (-0.04, -0.15, 0.0), (0.04, -0.01, 0.14))  # the box magazine
    box(m, (-0.01, 0.075, -0.1), (0.01, 0.1, 0.1))  # the sight rail
    for x in (-0.02, 0.02):
        box(jacket, (x - 0.005, 0.005, 0.4), (x + 0.005, 0.015, 0.62))  # the folded bipod
    m.block(ring((0, -0.12, -0.05), 0.016, 0.024), ring((0, -0.01, -0.01), 0.017, 0.026))  # the grip
    box(jacket, (-0.02, -0.02, -0.37), (0.02, 0.06, -0.15))  # the stock
    return [m, jacket]


def rocket_launcher_mesh():
    """A rocket launcher on the shoulder: an olive tube of 1.2 m with a flared mouth behind,
    its grip and trigger under it, a sight box on its left."""
    tube, metal = Material(OLIVE_DRAB), Material(METAL)
    start = len(tube.vertices)
    tube.tube([((0, 0, 0), 0.06, 0.06), ((0, 0.05, 0), 0.045, 0.045), ((0, 1.2, 0), 0.045, 0.045)], 10,
              caps=(False, True))
    along_z(tube, start, (0, 0.08, -0.5))
    m = metal
    m.block(ring((0, -0.11, -0.03), 0.015, 0.022), ring((0, 0.035, 0.0), 0.016, 0.025))  # the grip
    m.block(ring((0, -0.09, 0.2), 0.014, 0.02), ring((0, 0.035, 0.22), 0.015, 0.022))  # the front grip
    box(m, (-0.1, 0.08, 0.05), (-0.045, 0.13, 0.16))  # the sight
    return [tube, metal]


def grenade_mesh(centre=(0.0, 0.0, 0.0)):
    """A hand grenade: an olive egg with its fuse and lever on top."""
    body, metal = Material(OLIVE_DRAB), Material(METAL)
    cx, cy, cz = centre
    body.tube([((cx, cy - 0.045, cz), 0.02, 0.02), ((cx, cy - 0.03, cz), 0.032, 0.032),
               ((cx, cy + 0.02, cz), 0.032, 0.032), ((cx, cy + 0.04, cz), 0.022, 0.022)], 8)
    box(metal, (cx - 0.008, cy + 0.04, cz - 0.008), (cx + 0.008, cy + 0.06, cz + 0.008))
    box(metal, (cx - 0.005, cy + 0.02, cz - 0.04), (cx + 0.005, cy + 0.058, cz - 0.03))
    return [body, metal]


def binoculars_mesh():
    """Binoculars held up: two black barrels side by side with the bridge between them."""
    m = Material(BLACK)
    for x in (-0.038, 0.038):
        start = len(m.vertices)
        m.tube([((0, 0, 0), 0.026, 0.026), ((0, 0.05, 0), 0.03, 0.03), ((0, 0.15, 0), 0.03, 0.03)], 8)
        along_z(m, start, (x, 0.02, 0.0))
    box(m, (-0.02, 0.01, 0.04), (0.02, 0.035, 0.1))
    return [m]


def med_pack_mesh():
    """The medic's pack: a white bag with the red cross, its handle in the fist."""
    bag = Material(MEDPACK)
    box(bag, (-0.09, -0.18, -0.06), (0.09, -0.03, 0.08))
    box(bag, (-0.03, -0.03, -0.01), (0.03, 0.01, 0.03))
    return [bag]


def wrench_mesh():
    """A spanner ahead of the fist: a steel shank and its open jaw."""
    m = Material(STEEL)
    box(m, (-0.008, -0.015, -0.05), (0.008, 0.015, 0.22))
    box(m, (-0.01, -0.035, 0.22), (0.01, 0.035, 0.25))
    for y in (-0.035, 0.022):
        box(m, (-0.01, y, 0.25), (0.01, y + 0.013, 0.29))
    return [m]


def charge_mesh(centre=(0.0, 0.0, 0.0)):
    """An explosive pack: an olive brick strapped with black and a detonator cap on top."""
    brick, strap = Material(OLIVE_DRAB), Material(BLACK)
    cx, cy, cz = centre
    box(brick, (cx - 0.07, cy - 0.04, cz - 0.1), (cx + 0.07, cy + 0.04, cz + 0.1))
    for z in (-0.05, 0.05):
        box(strap, (cx - 0.072, cy - 0.042, cz + z - 0.01), (cx + 0.072, cy + 0.042, cz + z + 0.01))
    box(strap, (cx - 0.01, cy + 0.04, cz - 0.01), (cx + 0.01, cy + 0.06, cz + 0.01))
    return [brick, strap]


def detonator_mesh():
    """The detonator: a black box in the hand with its plunger up."""
    m, metal = Material(BLACK), Material(METAL)
    box(m, (-0.04, -0.1, -0.04), (0.04, 0.0, 0.06))
    box(metal, (-0.006, 0.0, 0.0), (0.006, 0.05, 0.012))
    box(metal, (-0.03, 0.05, -0.005), (0.03, 0.06, 0.017))
    return [m, metal]


def landmine_mesh(centre=(0.0, 0.0, 0.0)):
    """A landmine: an olive disc of 0.3 m with its pressure plate."""
    body, metal = Material(OLIVE_DRAB), Material(METAL)
    cx, cy, cz = centre
    body.tube([((cx, cy - 0.03, cz), 0.15, 0.15), ((cx, cy + 0.02, cz), 0.15, 0.15),
               ((cx, cy + 0.03, cz), 0.12, 0.12)], 12)
    metal.tube([((cx, cy + 0.03, cz), 0.05, 0.05), ((cx, cy + 0.045, cz), 0.05, 0.05)], 8)
    return [body, metal]


def rocket_mesh():
    """The launcher's rocket in flight: an olive body of 0.6 m, its nose ahead and four fins."""
    body, fins = Material(OLIVE_DRAB), Material(BLACK)
    start = len(body.vertices)
    body.tube([((0, 0, 0), 0.035, 0.035), ((0, 0.4, 0), 0.04, 0.04), ((0, 0.52, 0), 0.025, 0.025),
               ((0, 0.6, 0), 0.004, 0.004)], 8)
    along_z(body, start, (0, 0, -0.3))
    for x, y in ((0.06, 0.004), (0.004, 0.06)):
        box(fins, (-x, -y, -0.3), (x, y, -0.2))
    return [body, fins]


def held_file(materials):
    """A held item's mesh, placed as the rifle's is."""
    return sm_file(materials, rifle_to_file, rifle_to_file_normal)


# Where a small item is held, from the weapon hand's grip: out ahead of both hands, where the
# rifle's barrel lies, which the first-person view shows beyond the forearms.
HELD_OUT = (-0.005, 0.0, 0.36)


def held_out_file(materials):
    """A small held item's mesh, made about its grip as the rifle is, held out ahead."""
    return sm_file(materials, lambda p: rifle_to_file(add(p, HELD_OUT)), rifle_to_file_normal)


def own_file(materials):
    """A thrown, laid or launched charge's mesh in its own frame."""
    return sm_file(materials, lambda p: p, lambda n: n)


def weapon_files():
    small = held_out_file
    return {"Knife.sm": small(knife_mesh()), "Pistol.sm": small(pistol_mesh()),
            "MachineGun.sm": held_file(machine_gun_mesh()), "RocketLauncher.sm": held_file(rocket_launcher_mesh()),
            "Grenade.sm": small(grenade_mesh((0.0, -0.02, 0.02))), "Binoculars.sm": small(binoculars_mesh()),
            "MedPack.sm": small(med_pack_mesh()), "Wrench.sm": small(wrench_mesh()),
            "ExpPack.sm": small(charge_mesh((0.0, -0.08, 0.05))), "Detonator.sm": small(detonator_mesh()),
            "Landmine.sm": small(landmine_mesh((0.0, -0.08, 0.1))), "Rocket.sm": own_file(rocket_mesh()),
            "ThrownGrenade.sm": own_file(grenade_mesh()), "PlacedCharge.sm": own_file(charge_mesh()),
            "PlacedLandmine.sm": own_file(landmine_mesh())}


# ---- the skinned body

BODY_BONES = ["Bip01 Pelvis", "Bip01 Spine", "Bip01 Spine1", "Bip01 Spine2", "Bip01 Spine3"]


def body_mesh():
    """Hips, belly and chest as rings of four corners from the crotch up to the shoulders,
    and a belt; each ring on the bone at its height."""
    m = Material(UNIFORM)
    trousers = Material(TROUSERS)
    belt = Material(WEBBING)
    rings = [
        (0.86, 0.15, 0.1, 0.1),  # crotch
        (0.96, 0.17, 0.11, 0.12),  # hips
        (1.04, 0.16, 0.1, 0.11),  # waist
        (1.16, 0.165, 0.105, 0.115),  # belly
        (1.28, 0.175, 0.115, 0.12),  # chest
        (1.4, 0.19, 0.11, 0.11),  # upper chest
        (1.48, 0.16, 0.08, 0.08),  # shoulders
    ]
    corners = [ring((0, y, 0), hx, 0.1, front=f, back=b) for y, hx, f, b in rings]
    for i in range(len(corners) - 1):
        target = trousers if i < 2 else m
        target.block(corners[i], corners[i + 1], caps=(i == 0, i == len(corners) - 2))
    y = 1.02
    belt.block(ring((0, y - 0.03, 0), 0.168, 0.1, front=0.115, back=0.115), ring((0, y + 0.03, 0), 0.165, 0.1, front=0.112, back=0.112))
    return [trousers, m, belt]


def bone_at_height(y):
    """The body bone a point at that height hangs on, with its weight, and the next one up
    sharing it near a joint."""
    heights = [JOINT[b][1] for b in BODY_BONES]
    for i in range(len(BODY_BONES) - 1, -1, -1):
        if y >= heights[i] - 1e-6:
            return [(BODY_BONES[i], 1.0)]
    return [(BODY_BONES[0], 1.0)]


def body_to_file(p):
    # The body is drawn turned half round (the template turns it as the part turn turns the
    # parts); its file points are where its skin deforms them at rest, in the bones' frame.
    return drawn_to_bones(p)


def body_to_file_normal(n):
    # The mesh's normals are read turned to (-x, z, y), then drawn turned half round.
    return (n[0], -n[2], n[1])


def body_files():
    materials = body_mesh()
    mesh = sm_file(materials, body_to_file, body_to_file_normal)
    points = []
    seen = set()
    for m in materials:
        for p, _, _, _ in m.vertices:
            key = tuple(round(c, 5) for c in drawn_to_bones(p))
            if key not in seen:
                seen.add(key)
                points.append(p)
    out = struct.pack("<II", 1, len(points))
    for p in points:
        at = drawn_to_bones(p)
        shares = bone_at_height(p[1])
        out += struct.pack("<3fB", *at, len(shares))
        for bone, weight in shares:
            local = point(at, rigid_inverse(rest_world(bone)))
            out += struct.pack("<Hf3f", BODY_BONES.index(bone), weight, *local)
    out += struct.pack("<H", len(BODY_BONES))
    for name in BODY_BONES:
        out += anim.name_bytes(name)
    return mesh, out


# ---- the collision shape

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


# ---- textures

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


def camo(u, v, colours):
    """Blotches of three colours."""
    a = math.sin(u * 17.0 + math.sin(v * 9.0) * 2.0) + math.cos(v * 13.0 + math.sin(u * 6.0))
    if a > 0.7:
        return colours[0]
    if a < -0.7:
        return colours[1]
    return colours[2]


OLIVE = ((0.20, 0.24, 0.14), (0.42, 0.38, 0.26), (0.31, 0.36, 0.21))


def uniform(u, v):
    """The uniform's olive camouflage, which both teams wear under their vests."""
    return camo(u, v, OLIVE)


def trousers(u, v):
    """The uniform's cloth, a shade darker, with a seam down the middle."""
    r, g, b = uniform(v, u)
    seam = 0.8 if abs(u - 0.5) < 0.04 else 1.0
    return (r * 0.85 * seam, g * 0.85 * seam, b * 0.85 * seam)


SKIN_TONE = (0.78, 0.6, 0.47)


def skin(u, v):
    return SKIN_TONE


def face(u, v):
    """The face, brows at the top: eyes, nose and mouth."""
    for ex in (0.3, 0.7):
        if abs(u - ex) < 0.09 and abs(v - 0.32) < 0.05:
            return (0.12, 0.09, 0.07)
        if abs(u - ex) < 0.13 and abs(v - 0.2) < 0.025:
            return (0.35, 0.25, 0.18)
    if abs(u - 0.5) < 0.05 and 0.38 < v < 0.6:
        return (0.7, 0.52, 0.4)
    if abs(u - 0.5) < 0.16 and abs(v - 0.74) < 0.03:
        return (0.5, 0.3, 0.25)
    return SKIN_TONE


def boots(u, v):
    return (0.1, 0.08, 0.07) if v < 0.85 else (0.05, 0.04, 0.04)


def gloves(u, v):
    return (0.14, 0.13, 0.11)


def webbing(u, v):
    return (0.16, 0.17, 0.11) if abs(u - 0.5) > 0.08 else (0.45, 0.42, 0.3)


def gun_metal(u, v):
    """Dark blued steel with faint lengthwise grain."""
    g = 0.16 + 0.03 * math.sin(v * 60.0)
    return (g, g, g * 1.1)


def steel(u, v):
    """Bright polished steel: a blade, a spanner."""
    g = 0.72 + 0.06 * math.sin(v * 50.0)
    return (g, g, g * 1.02)


def black(u, v):
    return (0.06, 0.06, 0.06)


def olive(u, v):
    """Olive drab paint, a little worn."""
    shade = 1.0 + 0.05 * math.sin(u * 31.0) * math.sin(v * 23.0)
    return (0.3 * shade, 0.33 * shade, 0.16 * shade)


def med_pack(u, v):
    """A white bag with a red cross in its middle."""
    if (abs(u - 0.5) < 0.08 and abs(v - 0.5) < 0.28) or (abs(v - 0.5) < 0.08 and abs(u - 0.5) < 0.28):
        return (0.8, 0.08, 0.06)
    return (0.88, 0.88, 0.84)


# The teams' colours, as the HUD shows them: team 1 red, team 2 blue; each wears a vest of
# its own camouflage with patches in that colour, and a helmet with a band in it.
TEAMS = {
    1: {"camo": ((0.42, 0.34, 0.22), (0.25, 0.2, 0.14), (0.55, 0.47, 0.32)), "mark": (0.75, 0.14, 0.1),
        "helmet": (0.45, 0.39, 0.27)},
    2: {"camo": ((0.22, 0.27, 0.3), (0.13, 0.16, 0.19), (0.33, 0.38, 0.4)), "mark": (0.15, 0.3, 0.8),
        "helmet": (0.24, 0.28, 0.3)},
}


def vest_texture(team):
    colours = TEAMS[team]

    def colour(u, v):
        if v > 0.78:
            return colours["mark"]
        return camo(u * 1.3, v * 1.3, colours["camo"])
    return colour


def helmet_texture(team):
    colours = TEAMS[team]

    def colour(u, v):
        if v > 0.78:
            return colours["mark"]
        shade = 0.9 + 0.1 * math.sin(u * 40.0) * math.sin(v * 30.0)
        return tuple(c * shade for c in colours["helmet"])
    return colour


TEXTURES = {"Uniform.tga": uniform, "Trousers.tga": trousers, "Skin.tga": skin, "Face.tga": face,
            "Boots.tga": boots, "Gloves.tga": gloves, "Webbing.tga": webbing, "GunMetal.tga": gun_metal,
            "BladeSteel.tga": steel, "Black.tga": black, "Olive.tga": olive, "MedPack.tga": med_pack}
for _team in TEAMS:
    TEXTURES["VestTeam%d.tga" % _team] = vest_texture(_team)
    TEXTURES["HelmetTeam%d.tga" % _team] = helmet_texture(_team)

SHADER_BLOCKS = ["Uniform", "Trousers", "Skin", "Face", "Boots", "Gloves", "Webbing", "GunMetal", "BladeSteel",
                 "Black", "Olive", "MedPack"] + \
    ["%sTeam%d" % (kind, team) for team in TEAMS for kind in ("Vest", "Helmet")]


def shader_block(name, texture):
    return ("subshader %s StandardMesh/Default {\n"
            "    texture \"texture/Soldier/%s\";\n"
            "    lighting true;\n"
            "    lightingSpecular false;\n"
            "    materialDiffuse 1 1 1;\n"
            "}\n" % (name, texture))


def soldier_shaders():
    return ("// Shaders of the sample soldier's body parts, kit, weapons and packs: \"StandardMesh/Soldier/Materials/<block>\"\n"
            "// (written by scripts/make-sample-soldier.py).\n\n"
            + "\n".join(shader_block(n, n + ".tga") for n in SHADER_BLOCKS))


def rifle_shaders():
    # The sample box rifle of the mesh generator (StandardMesh/Samples/Rifle.sm) names its
    # material "rifle".
    return ("// The sample box rifle's shader: \"StandardMesh/Samples/Rifle/rifle\"\n"
            "// (written by scripts/make-sample-soldier.py).\n\n" + shader_block("rifle", "GunMetal.tga"))


# ---- animation states

CLIP = "Animations/Soldier/"

# Body states: lower body (Lb_) on the legs, upper body (Ub_) on the arms. An upper state
# with a second clip plays it in first person.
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
AnimationStateMachine.addAnimation {c}Aim1p.baf 1.0 c_AsmLooping
AnimationStateMachine.createState Ub_Crouch
AnimationStateMachine.addAnimation {c}Aim.baf 1.0 c_AsmLooping
AnimationStateMachine.addAnimation {c}Aim1p.baf 1.0 c_AsmLooping
AnimationStateMachine.createState Ub_Lie
AnimationStateMachine.addAnimation {c}LieAim.baf 1.0 c_AsmLooping
AnimationStateMachine.addAnimation {c}Aim1p.baf 1.0 c_AsmLooping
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


def upper_clips(target):
    """The upper body's clips in a stance: third person, then first person."""
    return ["LieAim", "Aim1p"] if target == "Lie" else ["Aim", "Aim1p"]


def stance_states():
    text = ""
    for name, clip_name, flag, sound, target in STANCE_CHANGES:
        for half in ("Lb_", "Ub_"):
            text += "AnimationStateMachine.createState %s%s\n" % (half, name)
            for c in ([clip_name] if half == "Lb_" else upper_clips(target)):
                text += "AnimationStateMachine.addAnimation %s%s.baf 1.0 c_AsmPlayOnce\n" % (CLIP, c)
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
    ("Ub_HitLie", "LieAim"), ("Lb_HitChestCrouch", "Crouch"), ("Lb_HitBackCrouch", "Crouch"),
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
             "rem the upper body aims in each pose, prone along the ground, and holds the rifle higher in",
             "rem first person; falling, the parachute, climbing and swimming last until the soldier code",
             "rem ends them, as does sitting in a vehicle; the named reaction states play a sample clip once;",
             "rem the dead lie as the prone do."]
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
        text += "AnimationStateMachine.addAnimation %s%s.baf 1.0 c_AsmPlayOnce\n" % (
            CLIP, "LieAim" if name.startswith("Ub_") else "Lie")
        text += "AnimationStateMachine.setSoundTrigger c_SstKilled\n"
    return text


# ---- output

def meshes():
    files = {"Head.sm": part_file(head_mesh(), "Bip01 Head")}
    for side, name in (("L", "Left"), ("R", "Right")):
        upper, fore = arm_meshes(side)
        files["%sUpperArm.sm" % name] = part_file(upper, "Bip01 %s UpperArm" % side)
        files["%sForearm.sm" % name] = part_file(fore, "Bip01 %s Forearm" % side)
        thigh, calf = leg_meshes(side)
        files["%sThigh.sm" % name] = part_file(thigh, "Bip01 %s Thigh" % side)
        files["%sCalf.sm" % name] = part_file(calf, "Bip01 %s Calf" % side)
    for team in TEAMS:
        files["HelmetTeam%d.sm" % team] = part_file(helmet_mesh(SHADERS + "HelmetTeam%d" % team), "Bip01 Head")
        files["VestTeam%d.sm" % team] = part_file(vest_mesh(SHADERS + "VestTeam%d" % team), "Bip01 Spine3")
    files["Rifle.sm"] = rifle_file()
    files.update(weapon_files())
    files["Body.sm"], _ = body_files()
    files["Collision.sm"] = collision_mesh(FEET_POINTS, BODY_BOX_HALF)
    return files


def main():
    os.makedirs(SOLDIER_DIR, exist_ok=True)
    files = dict(clips())
    files["SoldierStates.con"] = states_script().encode("ascii")
    files["Soldier.ske"] = skeleton()
    files["Rifle.ske"] = anim.skeleton([(RIFLE_BONE, 0xFFFF, (0.0, 0.0, 0.0))])
    files["Body.skn"] = body_files()[1]
    for name, data in files.items():
        with open(os.path.join(SOLDIER_DIR, name), "wb") as f:
            f.write(data)
    os.makedirs(MESH_DIR, exist_ok=True)
    for name, data in meshes().items():
        with open(os.path.join(MESH_DIR, name), "wb") as f:
            f.write(data)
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
