#!/usr/bin/env python3
"""A model of the AI's local path search, kept apart from the C++ code: the engine (open heap
with its random tie draws, open and closed sets, a closed node reached again at its own cost
or less opened again, node cap, iteration limit) and the local problem over a level pyramid
(largest free level, coarse and split neighbour steps, level costs, successors' h of 16 times
the distance left, the start's h of the distance). It prints what one search answers on the
maps of tests/ai/LocalSearchTest.cpp: found or given up (and why), the cost, the closed nodes
at its end, the passes and the random draws, from which those tests' tables were worked out.

Usage: scripts/local-search-model.py [clutter|maze|open|small]...  (all without arguments)
"""
import sys

MODULUS = 2**31 - 1
START_SEED = 1973272912
MAX_NODES = 16384


class Random:
    """The AI's generator: state x 24112 x 26143 mod 2^31 - 1, one step a draw."""

    def __init__(self, state):
        self.state = state
        self.draws = 0

    def next(self):
        self.state = self.state * 24112 % MODULUS * 26143 % MODULUS
        self.draws += 1
        return self.state

    def first_goes_first(self):
        # ((state | 128) >> 7) + 1, times 2^-24, below 0.5
        return ((self.next() | 128) >> 7) + 1 < (1 << 23)


class Pyramid:
    """Levels min..max of a size x size map; a level-L cell is blocked when a level-0 cell
    in it is."""

    def __init__(self, size, blocked, min_level, max_level):
        self.size, self.min_level, self.max_level = size, min_level, max_level
        self.cells = {}
        for level in range(min_level, max_level + 1):
            side = max(size >> level, 1)
            self.cells[level] = [bytearray(side) for _ in range(side)]
        for z in range(size):
            for x in range(size):
                if blocked(x, z):
                    for level in range(min_level, max_level + 1):
                        self.cells[level][z >> level][x >> level] = 1

    def free(self, level, x, z):
        return 0 <= x < self.size and 0 <= z < self.size and not self.cells[level][z >> level][x >> level]


def largest_free_level(p, x, z):
    for level in range(p.max_level, p.min_level - 1, -1):
        if p.free(level, x, z):
            if level > 0:
                x = (x & -(1 << level)) + (1 << (level - 1))
                z = (z & -(1 << level)) + (1 << (level - 1))
            return level, x, z
    return -1, x, z


class LocalSearch:
    """The plain mode (0) on flat ground: every height term is 0."""

    def __init__(self, p, start, goal, radius):
        import math
        import struct

        def f32(v):
            return struct.unpack('f', struct.pack('f', v))[0]

        self.p = p
        self.level_cost = {level: p.max_level - level for level in range(p.max_level + 1)}
        self.requested = goal
        self.tolerance = math.floor(f32(radius))
        self.distance = math.floor(f32(f32(radius) * f32(1.41421)))
        self.slots = 4 << (p.max_level - p.min_level)
        self.limit = 16382
        self.start_level, sx, sz = largest_free_level(p, start[0], start[1])
        self.start = (sx, sz)
        level, gx, gz = largest_free_level(p, goal[0], goal[1])
        if level < 0:
            level, gx, gz = p.min_level, goal[0], goal[1]
        self.goal = (gx, gz)
        self.goal_cell = (gx & -(1 << level), gz & -(1 << level))

    def heuristic(self, x, z):
        return abs(self.goal[0] - x) + abs(self.goal[1] - z)

    def is_goal(self, x, z, level):
        if level > 0 and (x & -(1 << level), z & -(1 << level)) == self.goal_cell:
            return True
        dx, dz = abs(x - self.requested[0]), abs(z - self.requested[1])
        return dx <= self.tolerance and dz <= self.tolerance and dx + dz <= self.distance

    def expand(self, x, z, level):
        found = []
        if self.start_level >= 0:
            for dx, dz in ((0, 1), (1, 0), (0, -1), (-1, 0)):
                self.step(x, z, level, dx, dz, found)
        return [(sx, sz, sl, 16 * self.heuristic(sx, sz), (self.level_cost[sl] + (1 << sl)) * 16)
                for sx, sz, sl in found]

    def step(self, x, z, l, dx, dz, found):
        p, size_l = self.p, 1 << l
        corner_x, corner_z = x & -size_l, z & -size_l
        for level in range(p.max_level, l, -1):
            size = 1 << level
            coarse_x, coarse_z = x & -size, z & -size
            if dx > 0 and corner_x != coarse_x + size - size_l: continue
            if dx < 0 and corner_x != coarse_x: continue
            if dz > 0 and corner_z != coarse_z + size - size_l: continue
            if dz < 0 and corner_z != coarse_z: continue
            cx, cz = coarse_x + dx * size + size // 2, coarse_z + dz * size + size // 2
            if p.free(level, cx, cz):
                found.append((cx, cz, level))
                return
        if l == 0:
            cx, cz = x + dx, z + dz
        else:
            cx, cz = corner_x + dx * size_l + size_l // 2, corner_z + dz * size_l + size_l // 2
        if p.free(l, cx, cz):
            found.append((cx, cz, l))
        elif l > p.min_level:
            self.split(corner_x + dx * size_l, corner_z + dz * size_l, l, dx, dz, found)

    def split(self, corner_x, corner_z, l, dx, dz, found):
        sub, s = l - 1, 1 << (l - 1)
        if dx != 0:
            x = corner_x if dx > 0 else corner_x + s
            halves = ((x, corner_z), (x, corner_z + s))
        else:
            z = corner_z if dz > 0 else corner_z + s
            halves = ((corner_x, z), (corner_x + s, z))
        for hx, hz in halves:
            cx, cz = (hx + s // 2, hz + s // 2) if sub > 0 else (hx, hz)
            if self.p.free(sub, cx, cz):
                found.append((cx, cz, sub))
            elif sub > self.p.min_level:
                self.split(hx, hz, sub, dx, dz, found)


class Node:
    __slots__ = ('x', 'z', 'level', 'h', 'g', 'f', 'slot', 'parent')


class Engine:
    def __init__(self, random):
        self.random = random

    def before(self, a, b):
        return a.f < b.f if a.f != b.f else self.random.first_goes_first()

    def sift_up(self, i):
        heap, node = self.heap, self.heap[i]
        while i > 1 and self.before(node, heap[i // 2]):
            heap[i] = heap[i // 2]
            heap[i].slot = i
            i //= 2
        heap[i] = node
        node.slot = i

    def push(self, node):
        self.heap.append(node)
        self.open[(node.x, node.z, node.level)] = node
        self.sift_up(len(self.heap) - 1)

    def pop(self):
        heap = self.heap
        best, m = heap[1], heap.pop()
        if m is not best:
            last, i = len(heap) - 1, 1
            while 2 * i <= last:
                c = 2 * i
                if c + 1 <= last and self.before(heap[c + 1], heap[c]):
                    c += 1
                if self.before(heap[c], m):
                    heap[i] = heap[c]
                    heap[i].slot = i
                else:
                    heap[i] = m
                    m.slot = i
                    m = heap[c]
                i = c
            heap[i] = m
            m.slot = i
        del self.open[(best.x, best.z, best.level)]
        return best

    def run(self, search):
        """True when a goal was reached; self.why says why not."""
        self.heap, self.open, self.closed = [None], {}, {}
        self.passes, self.result, self.why = 0, None, ''
        start = Node()
        start.x, start.z = search.start
        start.level, start.g, start.parent = search.start_level, 0, None
        start.h = start.f = search.heuristic(start.x, start.z)
        nodes = 2 + search.slots  # goal, start and the successor slots
        left, refill = min(search.limit, MAX_NODES), 0
        self.push(start)
        while True:
            if len(self.heap) <= 1:
                self.why = 'open set empty'
                return False
            left -= 1
            if left < 1:
                self.why = 'iteration limit'
                return False
            n = self.pop()
            self.passes += 1
            self.result = n
            if search.is_goal(n.x, n.z, n.level):
                return True
            if nodes + refill > MAX_NODES:
                self.why = 'node cap'
                return False
            nodes, refill = nodes + refill, 0
            for x, z, level, h, cost in search.expand(n.x, n.z, n.level):
                g, key = n.g + cost, (x, z, level)
                e = self.open.get(key)
                was_open = e is not None
                e = e or self.closed.get(key)
                if e is None:
                    s = Node()
                    s.x, s.z, s.level, s.h, s.g, s.f, s.parent = x, z, level, h, g, h + g, n
                    refill += 1
                    self.push(s)
                elif g <= e.g:
                    e.parent, e.g, e.h, e.f = n, g, h, h + g
                    if was_open:
                        self.sift_up(e.slot)
                    else:
                        del self.closed[key]
                        self.push(e)
            self.closed[(n.x, n.z, n.level)] = n

    def path(self):
        out, n = [], self.result
        while n:
            out.append((n.x, n.z, n.level))
            n = n.parent
        return out[::-1]


def search(p, start, goal, radius, seed):
    random = Random(seed)
    engine = Engine(random)
    found = engine.run(LocalSearch(p, start, goal, radius))
    return found, engine, random


def report(label, found, engine, random):
    cost = engine.result.g if found else 0
    print('%s: %s, cost %d, closed %d, passes %d, draws %d%s' %
          (label, 'found' if found else 'given up', cost, len(engine.closed), engine.passes, random.draws,
           '' if found else ' (' + engine.why + ')'))


def clutter(x, z, percent):
    if (x < 36 and z < 36) or (x > 220 and z > 220):
        return False
    m = 0xFFFFFFFF
    h = (x * 73856093 & m) ^ (z * 19349663 & m) ^ (percent * 83492791 & m)
    h ^= h >> 13
    h = h * 0x5bd1e995 & m
    h ^= h >> 15
    return h % 100 < percent


def carve_maze(pitch, width, offset, seed):
    size, cells = 256, 256 // pitch
    blocked, seen = bytearray([1]) * (size * size), bytearray(cells * cells)

    def carve(ax, az, bx, bz):
        for z in range(min(az, bz) * pitch + offset, max(az, bz) * pitch + offset + width):
            for x in range(min(ax, bx) * pitch + offset, max(ax, bx) * pitch + offset + width):
                blocked[z * size + x] = 0

    stack, seen[0] = [(0, 0)], 1
    carve(0, 0, 0, 0)
    while stack:
        cx, cz = stack[-1]
        options = [(cx + dx, cz + dz) for dx, dz in ((1, 0), (-1, 0), (0, 1), (0, -1))
                   if 0 <= cx + dx < cells and 0 <= cz + dz < cells and not seen[(cz + dz) * cells + cx + dx]]
        if not options:
            stack.pop()
            continue
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        nx, nz = options[(seed >> 16) % len(options)]
        seen[nz * cells + nx] = 1
        carve(cx, cz, nx, nz)
        stack.append((nx, nz))
    return blocked


def run_clutter():
    for percent in (10, 20, 40):
        for max_level in (2, 4, 6):
            p = Pyramid(256, lambda x, z: clutter(x, z, percent), 0, max_level)
            report('clutter %d%%, levels 0..%d' % (percent, max_level),
                   *search(p, (32, 32), (224, 224), 1.0, START_SEED))


def run_maze():
    for pitch, width, offset, seed in ((8, 4, 2, 1), (8, 4, 0, 2), (16, 8, 4, 3), (4, 2, 1, 4), (4, 1, 1, 5)):
        cells = carve_maze(pitch, width, offset, seed)
        far, near = (256 // pitch - 1) * pitch + offset + width - 1, offset + 3 * pitch
        for max_level in (2, 4, 6):
            p = Pyramid(256, lambda x, z: cells[z * 256 + x] != 0, 0, max_level)
            for corner in (far, near):
                report('maze pitch %d width %d offset %d seed %d, levels 0..%d, to %d' %
                       (pitch, width, offset, seed, max_level, corner),
                       *search(p, (offset, offset), (corner, corner), 1.0, START_SEED))


def run_open():
    for max_level in (2, 4):
        p = Pyramid(256, lambda x, z: False, 0, max_level)
        for seed in range(1, 101):
            found, engine, random = search(p, (32, 32), (224, 224), 1.0, seed)
            if not found or engine.result.g != 6144:
                report('open ground, levels 0..%d, seed %d' % (max_level, seed), found, engine, random)


def run_small():
    square = {(0, 0), (1, 0), (0, 1), (1, 1), (2, 1)}
    levels = {(x, z) for x in range(4) for z in range(4)} - {(3, 3)}
    for name, cells, max_level, goal in (('square', square, 0, (2, 1)), ('levels', levels, 1, (2, 2))):
        p = Pyramid(256, lambda x, z: (x, z) not in cells, 0, max_level)
        for seed in (1, 2, 7, 14, 64):
            found, engine, random = search(p, (0, 0), goal, 0.0, seed)
            report('%s, seed %d' % (name, seed), found, engine, random)
            print('  path', engine.path())


if __name__ == '__main__':
    runs = {'clutter': run_clutter, 'maze': run_maze, 'open': run_open, 'small': run_small}
    for name in sys.argv[1:] or runs:
        runs[name]()
