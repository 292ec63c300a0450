#!/usr/bin/env python3
"""The doc test: the commands and paths that README.md and docs/*.md give still work, and give
what the pages say they give.

For each file:
- every path in backquotes that names a file of the repository (it holds a '/', and is found
  from the source root or from data/) must exist, and so must every relative link's target;
  paths in the per-user folder ("~/...", "$..."), in build folders, with a "<placeholder>", a
  "*" or a "user:/" prefix are not checked;
- its `sh` blocks run in order, in a home folder of the file's own (so ~/.config/kv2031/ is the
  test's), from the source root. A line "./run.sh <options>" runs the program given, as
  ./run.sh runs it (scripts/run-game.sh, from data/, "+restart 1" first), headless, on a free
  port in place of the server's (and of the remote console's), to the recipe's end: the scripts
  its per-user settings schedule (Debug.runScriptAfterFrames, followed from script to script)
  have run, what the player does (below) is done, and a few frames more; then the test's own
  settings line quits it. Every other line runs in bash. "sh together": the block's lines run
  side by side, each but the last started once the one before has printed a line; the last is
  a program or any command. Once it has ended, and what the block's files must hold is there,
  the others are stopped with Ctrl+C; a last program that the player does nothing in (one that
  joins the others) is stopped so too, once those files hold what they must. "sh skip": not
  run;
- the blocks after a run block (prose between them is fine) say what the player does and what
  the run gives; the player's part comes once the recipe's scripts have run, in page order:
  - `keys`: keys pressed and let go, one a line (their names: F5, Space, Return, Left Shift, `);
  - `con typed`: lines typed at the console, which the grave key opens first and closes after;
  - `text`: lines the block's programs and commands print; `text all`: all the lines they
    print, in this order;
  - `text file <path>`: a file the block writes ("~/" is the home, "<...>" stands for anything),
    and lines it holds in this order (others may come between). With keys or typed lines, the
    file is written after the player began;
  - `text console`: lines the console shows at the end, in this order (letters compared
    without case: typed letters come in lower case);
  In a line of these, "<...>" stands for anything;
- every program ends with exit status 0, prints no sanitizer report, and data/ is left as it
  was.

Usage: check-docs.py --root <source root> --program <KV2031> [files...]"""
import argparse
import concurrent.futures
import glob
import os
import random
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

# Frames after the recipe's scripts before the player's part, between two of its steps (an
# input tick is taken within them), and after the last before the quit.
SETTLE_FRAMES = 30
STEP_FRAMES = 5
QUIT_FRAMES = 30
PROGRAM_SECONDS = 300
SHELL_SECONDS = 60
# How long a `together` block's first programs are given to write what the block checks once
# the last has ended.
WRITTEN_SECONDS = 60
CONSOLE_LINES = 60
# The lines of each program log a missing file's fault ends with.
LOG_LINES = 40
DEFAULT_PORT = "14567"
REGISTRY_KEY = "[HKEY_CURRENT_USER\\SOFTWARE\\Korvath 2031]"
CODE_SPAN = re.compile(r"`([^`\n]+)`")
LINK = re.compile(r"\]\(([^)\s]+)\)")
PORT_LINE = re.compile(r"^\s*game\.setServerPort\s+(\d+)\s*$", re.M)
SCHEDULE = re.compile(r"^\s*Debug\.runScriptAfterFrames\s+(\d+)\s+(\S+)", re.M | re.I)
SANITIZER = re.compile(r"ERROR: \w+Sanitizer|runtime error:|LeakSanitizer")
CONSOLE_SHOWS = "Console shows: "
TYPED_KEYS = set("abcdefghijklmnopqrstuvwxyz0123456789.,/-=[]'")


class Block:
    def __init__(self, file, line, language, flags, text):
        self.file, self.line, self.language, self.flags, self.text = file, line, language, flags, text
        self.printed = []  # lines the block's programs print
        self.printed_all = None  # all the lines they print, in order
        self.files = []  # (path, lines, where)
        self.console = []  # lines the console shows at the end
        self.actions = []  # ("key", name) or ("type", line)

    def where(self):
        return "%s:%d" % (self.file, self.line)

    def kind(self):
        return (self.language, self.flags[0] if self.flags else "")


def lines_of(text):
    return [line for line in text.split("\n") if line.strip()]


def attach(owner, block, faults):
    """Takes a block that says what the run block before it does or gives; false for others."""
    kind = block.kind()
    if kind == ("text", ""):
        if owner is not None:
            owner.printed += lines_of(block.text)
        return True
    if kind not in (("text", "all"), ("text", "file"), ("text", "console"), ("keys", ""), ("con", "typed")):
        return False
    if owner is None:
        faults.append("%s: a `%s` block follows no run block" % (block.where(), " ".join([block.language] +
                                                                                        block.flags)))
    elif kind == ("text", "all"):
        owner.printed_all = lines_of(block.text)
    elif kind == ("text", "file"):
        if len(block.flags) != 2:
            faults.append("%s: a `text file` block names one path" % block.where())
        else:
            owner.files.append((block.flags[1], lines_of(block.text), block.where()))
    elif kind == ("text", "console"):
        owner.console += lines_of(block.text)
    elif kind == ("keys", ""):
        owner.actions += [("key", line.split("#")[0].strip()) for line in lines_of(block.text)
                          if line.split("#")[0].strip()]
    else:
        owner.actions += [("type", line) for line in lines_of(block.text)]
    return True


def read_blocks(path, relative):
    """The fenced blocks of a Markdown file, each with the blocks after it that say what it does
    and gives, the text outside them, and the faults of blocks that belong to no run block."""
    blocks, prose, faults = [], [], []
    owner = None
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        m = re.match(r"^```(\S*)\s*(.*)$", lines[i])
        if not m:
            prose.append((i + 1, lines[i]))
            i += 1
            continue
        start, body = i + 1, []
        i += 1
        while i < len(lines) and not lines[i].startswith("```"):
            body.append(lines[i])
            i += 1
        i += 1
        block = Block(relative, start, m.group(1), m.group(2).split(), "\n".join(body))
        if attach(owner, block, faults):
            continue
        blocks.append(block)
        owner = block if block.language == "sh" else None
    return blocks, prose, faults


# ---- paths


def path_of_span(span):
    """The repository path a code span names, or None when it names none to check."""
    word = span.split()[0] if span.split() else ""
    if "/" not in word or any(c in word for c in "<>*$~:=\\\"'[]|"):
        return None
    if word.startswith(("-", "/", "http")) or re.fullmatch(r"[-\d./]+", word):
        return None
    while word.startswith("../"):
        word = word[3:]
    if word.split("/", 1)[0].startswith("build"):
        return None
    return word


def repository_paths(root):
    """The files git keeps and their folders ("a/b/" for a folder); None without git, when the
    files on disk count."""
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    paths = set()
    for name in listed.decode().split("\0"):
        if not name:
            continue
        paths.add(name)
        parts = name.split("/")
        for i in range(1, len(parts)):
            paths.add("/".join(parts[:i]) + "/")
    return paths


def exists(root, kept, path):
    """Whether the path (from the source root) is a file or folder of the repository: one git
    keeps (files the program or a build wrote there do not count), else one on disk."""
    path = os.path.normpath(path) + ("/" if path.endswith("/") else "")
    if kept is None:
        return os.path.exists(os.path.join(root, path))
    return path in kept or path + "/" in kept


def check_paths(root, kept, relative, prose):
    faults = []
    folder = os.path.dirname(relative)
    for number, line in prose:
        for span in CODE_SPAN.findall(line):
            path = path_of_span(span)
            if path and not any(exists(root, kept, os.path.join(base, path)) for base in ("", "data")):
                faults.append("%s:%d: `%s` names no file of the repository or of data/" % (relative, number, span))
        for target in LINK.findall(line):
            if re.match(r"^[a-z]+:", target) or target.startswith("#"):
                continue
            if not exists(root, kept, os.path.join(folder, target.split("#")[0])):
                faults.append("%s:%d: the link %s leads nowhere" % (relative, number, target))
    return faults


# ---- what a run gives


def pattern_of(expected, flags=0):
    """A documented line as a pattern of a whole line: "<...>" stands for anything."""
    return re.compile("^" + ".*".join(re.escape(part) for part in re.split(r"<[^>]*>", expected)) + "$", flags)


def holds_in_order(expected, lines, flags=0):
    """Whether the lines hold the expected ones in their order (others between them)."""
    at = 0
    for wanted in expected:
        pattern = pattern_of(wanted.rstrip(), flags)
        while at < len(lines) and not pattern.match(lines[at].rstrip()):
            at += 1
        if at == len(lines):
            return False
        at += 1
    return True


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return None


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def modified(path):
    try:
        return os.stat(path).st_mtime_ns
    except OSError:
        return -1


# ---- running


_reserved_ports = []  # kept open for the checker's life


def _bindable(kind, port):
    with socket.socket(socket.AF_INET, kind) as s:
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


def free_port(kind=socket.SOCK_DGRAM):
    """A loopback port free for TCP and UDP, drawn as the C++ tests draw theirs
    (tests/support/ProgramInstall.h, freeLoopbackPort): below the kernel's ephemeral range, so
    that no socket another test binds to port 0 takes it before the program opens it, outside
    the host services' query ports, and reserved by the same abstract name against the other
    tests' draws. The kind is kept for the callers: the port serves both."""
    del kind
    draw = random.Random(os.getpid() ^ time.time_ns())
    for _ in range(500):
        port = draw.randint(20000, 32000)
        if 22000 <= port < 22100 or 23000 <= port < 23100:
            continue
        if not (_bindable(socket.SOCK_STREAM, port) and _bindable(socket.SOCK_DGRAM, port)):
            continue
        name = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            name.bind("\0kv2031-test-port-%d" % port)
        except OSError:
            name.close()
            continue
        _reserved_ports.append(name)
        return port
    raise RuntimeError("no free loopback port")


def command_lines(text):
    """The block's lines, continuations joined, blank lines and whole-line comments dropped."""
    lines, current = [], ""
    for line in text.split("\n"):
        if line.endswith("\\"):
            current += line[:-1] + " "
            continue
        current += line
        if current.strip() and not current.strip().startswith("#"):
            lines.append(current)
        current = ""
    return lines


ASSIGNMENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*=")


def program_words(line):
    """The environment assignments before a "./run.sh" line's program, and its words from
    "./run.sh" on; None for another line."""
    words = shlex.split(line, comments=True)
    at = 0
    while at < len(words) and ASSIGNMENT.match(words[at]):
        at += 1
    if words[at:at + 1] != ["./run.sh"]:
        return None
    return dict(word.split("=", 1) for word in words[:at]), words[at:]


def is_program(line):
    return program_words(line) is not None


def quoted(word):
    return '"%s"' % word.replace(" ", "_")


def player_steps(actions, faults, where):
    """The console steps of what the player does: each a few lines, STEP_FRAMES apart."""
    steps = []

    def press(key):
        steps.append("Debug.injectKey %s 1" % quoted(key))
        steps.append("Debug.injectKey %s 0" % quoted(key))

    console_open = False
    for kind, text in actions:
        if kind == "key":
            if console_open:
                press("`")
                console_open = False
            press(text)
            continue
        if not console_open:
            press("`")
            console_open = True
        line = text.lower()
        untyped = sorted(set(c for c in line if c != " " and c not in TYPED_KEYS))
        if untyped:
            faults.append("%s: `%s` holds characters the test cannot type: %s" % (where, text, " ".join(untyped)))
            continue
        # The line's characters in one step (the console takes every character a frame brings).
        keys = ["Space" if c == " " else c for c in line]
        steps.append("\n".join("Debug.injectKey %s 1\nDebug.injectKey %s 0" % (quoted(k), quoted(k))
                               for k in keys))
        press("Return")
    if console_open:
        press("`")
    return steps


class Session:
    """One documentation file's runs: a home folder of its own and the program of the tree."""

    def __init__(self, root, program, relative):
        self.root, self.program, self.relative = root, program, relative
        self.home = tempfile.mkdtemp(prefix="kv2031-doc-test-")
        self.user = os.path.join(self.home, ".config", "kv2031")
        self.environment = {k: v for k, v in os.environ.items() if k not in ("KV2031_HOME", "XDG_CONFIG_HOME")}
        self.environment.update(HOME=self.home, SDL_VIDEODRIVER="offscreen")
        self.faults = []

    def close(self):
        shutil.rmtree(self.home, ignore_errors=True)

    def shell(self, block, line):
        """Runs a line in bash; answers what it printed."""
        try:
            run = subprocess.run(["bash", "-euo", "pipefail", "-c", line], cwd=self.root, env=self.environment,
                                 capture_output=True, text=True, timeout=SHELL_SECONDS)
        except subprocess.TimeoutExpired:
            self.faults.append("%s: `%s` did not end within %d s" % (block.where(), line, SHELL_SECONDS))
            return []
        if run.returncode != 0:
            self.faults.append("%s: `%s` ended with %d:\n%s%s" % (block.where(), line, run.returncode, run.stdout,
                                                                  run.stderr))
        return (run.stdout + run.stderr).split("\n")

    def shipped(self, relative):
        with open(os.path.join(self.root, "data", relative)) as f:
            return f.read()

    def script_path(self, user, name):
        if name.lower().startswith("user:/"):
            return os.path.join(user, name[6:])
        return os.path.join(self.root, "data", name)

    def recipe_frames(self, user, text, seen=()):
        """The frames until the last script the text schedules has run, followed from script to
        script."""
        end = 0
        for frames, name in SCHEDULE.findall(text):
            path = self.script_path(user, name)
            later = 0 if path in seen else self.recipe_frames(user, read_text(path) or "", seen + (path,))
            end = max(end, int(frames) + later)
        return end

    def prepared(self, block, assignments, options, player):
        """What a program run needs: the files it changes (with what they held before, to put
        back), its environment, its ports, the port the docs give, its command line and, by
        checked file, the copy it makes as the player's part begins. Its per-user settings get a
        free port and, when `player` (the last program of the block), the steps of the
        player's part and the quit line; "--sample-level" gets a per-user folder of its own
        with the shipped settings and the show line, as ./run.sh makes it."""
        saved = {}
        environment = dict(self.environment)
        user = self.user
        for name, value in assignments.items():
            value = os.path.join(self.home, value[2:]) if value.startswith("~/") else value
            environment[name] = value
            if name == "KV2031_HOME":
                user = value
        settings = None
        if options[:1] == ["--sample-level"]:
            options = options[1:]
            user = environment["KV2031_HOME"] = os.path.join(self.home, "sample-level-home")
            settings = self.shipped("Settings/Default.con") + "\nDebug.runScriptAfterFrames 1 Kv2031/Levels/Sample/Show.con\n"

        def change(relative, text, extra):
            path = os.path.join(user, relative)
            saved.setdefault(path, open(path).read() if os.path.exists(path) else None)
            if text is None:
                text = saved[path] if saved[path] is not None else self.shipped(relative)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text + extra)
            return text

        defaults = settings if settings is not None else read_text(os.path.join(user, "Settings/Default.con"))
        if defaults is None:
            defaults = self.shipped("Settings/Default.con")
        before = {}
        extra = ""
        if player:
            steps = []
            if block.actions:
                # As the player begins, the program copies what the files the block checks
                # hold: one that holds the same at the end was not written by his part.
                copies = []
                for i, path in enumerate(sorted(set(self.user_files(block, user)))):
                    copy = os.path.join(user, "DocTestBefore%d" % i)
                    saved.setdefault(copy, None)
                    before[path] = copy
                    copies.append("FileManager.copyFile user:/%s user:/DocTestBefore%d" %
                                  (os.path.relpath(path, user), i))
                steps.append("\n".join(copies) or "rem the player begins")
            steps += player_steps(block.actions, self.faults, block.where())
            if block.console:
                steps.append("Debug.logConsoleLines %d" % CONSOLE_LINES)
            steps.append("quit")
            for i, step in enumerate(steps):
                after = "\nDebug.runScriptAfterFrames %d user:/DocTest%d.con\n" % (STEP_FRAMES, i + 1)
                change("DocTest%d.con" % i, step, after if i + 1 < len(steps) else "\n")
            first = self.recipe_frames(user, defaults) + (SETTLE_FRAMES if block.actions else QUIT_FRAMES)
            extra = "\nDebug.runScriptAfterFrames %d user:/DocTest0.con\n" % first
        change("Settings/Default.con", defaults, extra)
        port = self.ports[0]
        server = change("Settings/ServerSettings.con", None, "\ngame.setServerPort %s\n" % port)
        if self.documented_port is None:
            # The port the page gives: the one the settings name as the block's first program
            # starts (a program started later sees that one's port line as well).
            self.documented_port = (PORT_LINE.findall(server) or [DEFAULT_PORT])[-1]
        documented = self.documented_port
        if re.search(r"remoteConsoleEnabled\s+1", defaults, re.I):
            self.remote_console_port(user, saved, change)
        options = [o.replace(":" + documented, ":" + port) for o in options]
        command = ["scripts/run-game.sh", self.program, "+restart", "1"] + options
        return saved, environment, port, documented, command, before

    def user_files(self, block, user):
        """The files the block checks that lie in the program's per-user folder, named without
        a placeholder."""
        for path, _, _ in block.files:
            if path.startswith("~/") and "<" not in path:
                full = os.path.join(self.home, path[2:])
                if full.startswith(user + os.sep):
                    yield full

    def remote_console_port(self, user, saved, change):
        """A free port for the remote console, in the per-user registry file the program and
        scripts/remote-console.py read it from."""
        path = os.path.join(user, "registry.ini")
        text = read_text(path) or "; KV2031 registry\n"
        value = "RemoteConsolePort=dword:%08X" % self.ports[1]
        lines = [line for line in text.split("\n") if not line.startswith("RemoteConsolePort=")]
        if REGISTRY_KEY not in lines:
            lines += ["", REGISTRY_KEY]
        lines.insert(lines.index(REGISTRY_KEY) + 1, value)
        change("registry.ini", "\n".join(lines), "\n")

    def restore(self, saved):
        for path, text in saved.items():
            if text is None:
                if os.path.exists(path):
                    os.remove(path)
            else:
                with open(path, "w") as f:
                    f.write(text)

    def start(self, block, line, player):
        assignments, words = program_words(line)
        saved, environment, port, documented, command, before = self.prepared(block, assignments, words[1:],
                                                                             player)
        process = subprocess.Popen([os.path.join(self.root, command[0])] + command[1:],
                                   cwd=os.path.join(self.root, "data"), env=environment, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, start_new_session=True)
        run = {"line": line, "process": process, "saved": saved, "port": port, "documented": documented,
               "output": [], "first": threading.Event(), "before": before}
        reader = threading.Thread(target=self.read_output, args=(run,), daemon=True)
        reader.start()
        run["reader"] = reader
        return run

    def programs(self, block, lines, together):
        """Runs the block's lines (side by side when together); answers what they printed and
        what the files the block checks held as the player began (None: there was none), by
        path."""
        printed = []
        runs = []
        before = {}
        try:
            for index, line in enumerate(lines):
                last = index == len(lines) - 1
                if not is_program(line):
                    printed += self.shell(block, line)
                    continue
                # A player joining a server of the block has done his part once what the
                # block checks is there: he is stopped then, as the others are.
                waits = together and last and block.files and not block.actions
                run = self.start(block, line, player=last and not waits)
                runs.append(run)
                if waits:
                    deadline = time.monotonic() + PROGRAM_SECONDS
                    while (time.monotonic() < deadline and run["process"].poll() is None and
                           self.file_faults(block, self.started, before, quiet=True)):
                        time.sleep(0.5)
                elif together and not last:
                    # The next one starts once this one is up: it has said so on its output.
                    run["first"].wait(PROGRAM_SECONDS)
                    if not run["output"]:
                        self.faults.append("%s: `%s` printed nothing to start the next line on" %
                                           (block.where(), line))
                        return printed, before
                else:
                    self.finish(block, run, stop=False)
                    before = {path: read_bytes(copy) for path, copy in run["before"].items()}
            if together:
                # The others have written what the block checks once the last has ended.
                deadline = time.monotonic() + WRITTEN_SECONDS
                while time.monotonic() < deadline and self.file_faults(block, self.started, before, quiet=True):
                    time.sleep(0.5)
                for run in reversed(runs):
                    self.finish(block, run, stop=True)
        finally:
            # Put back in the reverse order: each run saved what the one before left.
            for run in reversed(runs):
                if run["process"].poll() is None:
                    os.killpg(run["process"].pid, signal.SIGKILL)
                    run["process"].wait()
                self.restore(run["saved"])
                printed += [text.replace(run["port"], run["documented"]) for text in run["output"]]
        return printed, before

    @staticmethod
    def read_output(run):
        for text in run["process"].stdout:
            run["output"].append(text.rstrip("\n"))
            run["first"].set()
        run["first"].set()

    def finish(self, block, run, stop):
        if run.get("finished"):
            return
        run["finished"] = True
        process = run["process"]
        if stop and process.poll() is None:
            os.killpg(process.pid, signal.SIGINT)  # Ctrl+C in its terminal
        try:
            process.wait(PROGRAM_SECONDS)
        except subprocess.TimeoutExpired:
            self.faults.append("%s: `%s` did not end within %d s" % (block.where(), run["line"], PROGRAM_SECONDS))
            return
        run["reader"].join(10)
        output = "\n".join(run["output"])
        if process.returncode != 0:
            self.faults.append("%s: `%s` ended with %d:\n%s" % (block.where(), run["line"], process.returncode, output))
        if SANITIZER.search(output):
            self.faults.append("%s: `%s` printed a sanitizer report:\n%s" % (block.where(), run["line"], output))

    def expanded(self, path):
        if path.startswith("~/"):
            path = os.path.join(self.home, path[2:])
        return glob.glob(re.sub(r"<[^>]*>", "*", path))

    def written_text(self, path):
        """A file's text, the block's free port read as the one the page gives."""
        text = read_text(path) or ""
        return text.replace(self.ports[0], self.documented_port) if self.documented_port else text

    def file_faults(self, block, started, before, quiet=False):
        """What the block's files lack: each must have been written by the block (by what the
        player did, when he does something: it holds other bytes than as he began) and hold
        its lines."""
        faults = []
        for path, expected, where in block.files:
            found = self.expanded(path)
            written = [p for p in found if modified(p) >= started]
            if not written:
                faults.append("%s: %s was not written by the block above (%s)" %
                              (where, path, "it was there before" if found else "there is none"))
                continue
            after = [p for p in written if p not in before or before[p] != read_bytes(p)]
            if not after:
                faults.append("%s: %s was written before the player's keys, not by them" % (where, path))
            if not any(holds_in_order(expected, self.written_text(p).split("\n")) for p in after or written):
                held = self.written_text((after or written)[0]).split("\n")
                faults.append("%s: %s does not hold, in this order:\n  %s\nit holds:\n  %s" %
                              (where, path, "\n  ".join(expected), "\n  ".join(held[:60])))
        if not quiet:
            if faults:
                faults[-1] += self.run_evidence(started)
            self.faults += faults
        return faults

    def logs_since(self, started):
        """The program logs of the home written since the block began."""
        logs = [os.path.join(folder, name) for folder, _, names in os.walk(self.home)
                if os.path.basename(folder) == "Logs" for name in names if name.endswith(".log")]
        return [log for log in sorted(logs) if modified(log) >= started]

    def run_evidence(self, started):
        """What tells why a block's file is missing: the room left on the home's disk (a save
        that cannot be written leaves the file as it was) and the end of each log the block's
        programs wrote (a save's error, or no sign that the player's key came)."""
        text = "\n  %d MB free on the home's disk" % (shutil.disk_usage(self.home).free >> 20)
        for log in self.logs_since(started):
            lines = [line for line in (read_text(log) or "").split("\n") if line.strip()]
            text += "\n  the end of %s:\n    %s" % (os.path.relpath(log, self.home),
                                                     "\n    ".join(lines[-LOG_LINES:]))
        return text

    def console_faults(self, block, started):
        shown = []
        for log in self.logs_since(started):
            shown += [line[len(CONSOLE_SHOWS):] for line in (read_text(log) or "").split("\n")
                      if line.startswith(CONSOLE_SHOWS)]
        if not holds_in_order(block.console, shown, re.I):
            self.faults.append("%s: the console does not show, in this order:\n  %s\nit shows:\n  %s" %
                               (block.where(), "\n  ".join(block.console), "\n  ".join(shown)))

    def run(self, block):
        began = time.monotonic()
        self.run_block(block)
        if os.environ.get("KV_DOC_TEST_TIMES"):
            print("%s: %.1f s" % (block.where(), time.monotonic() - began), flush=True)

    def run_block(self, block):
        lines = command_lines(block.text)
        together = "together" in block.flags
        if block.actions and not (lines and is_program(lines[-1])):
            self.faults.append("%s: what the player does needs a program, a `./run.sh` last line" % block.where())
            return
        # A file's time stamp is the kernel's coarse clock: one taken now may lie a little after
        # one a write stamps at once.
        self.started = time.time_ns() - 50_000_000
        # The block's programs share the ports, as they would on one machine.
        self.ports = (str(free_port()), free_port(socket.SOCK_STREAM))
        self.documented_port = None
        if together:
            printed, before = self.programs(block, lines, True)
        else:
            printed, before = [], {}
            for line in lines:
                if is_program(line):
                    more, before = self.programs(block, [line], False)
                    printed += more
                else:
                    printed += self.shell(block, line)
        for expected in block.printed:
            if not any(pattern_of(expected).match(text) for text in printed):
                self.faults.append("%s: no line printed is like\n  %s\nprinted:\n  %s" % (block.where(), expected,
                                                                                          "\n  ".join(printed)))
        shown = [text for text in printed if text.strip()]
        if block.printed_all is not None and not (
                len(shown) == len(block.printed_all) and holds_in_order(block.printed_all, shown)):
            self.faults.append("%s: the lines printed are not, all and in this order:\n  %s\nprinted:\n  %s" %
                               (block.where(), "\n  ".join(block.printed_all), "\n  ".join(shown)))
        self.file_faults(block, self.started, before)
        if block.console:
            self.console_faults(block, self.started)


def data_state(root):
    state = {}
    for folder, _, files in os.walk(os.path.join(root, "data")):
        for name in files:
            path = os.path.join(folder, name)
            info = os.stat(path)
            state[os.path.relpath(path, root)] = (info.st_size, info.st_mtime_ns)
    return state


def check_file(root, program, kept, relative):
    blocks, prose, faults = read_blocks(os.path.join(root, relative), relative)
    faults += check_paths(root, kept, relative, prose)
    session = Session(root, program, relative)
    ran = skipped = 0
    try:
        for block in blocks:
            if block.language != "sh":
                continue
            if "skip" in block.flags:
                skipped += 1
                continue
            ran += 1
            session.run(block)
    finally:
        session.close()
    return faults + session.faults, ran, skipped


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--jobs", type=int, default=3, help="files checked side by side")
    parser.add_argument("files", nargs="*")
    arguments = parser.parse_args()
    root = os.path.abspath(arguments.root)
    program = os.path.abspath(arguments.program)
    files = arguments.files or ["README.md"] + sorted(
        os.path.join("docs", name) for name in os.listdir(os.path.join(root, "docs")) if name.endswith(".md"))
    kept = repository_paths(root)
    before = data_state(root)
    faults = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=arguments.jobs) as pool:
        results = pool.map(lambda f: check_file(root, program, kept, f), files)
        for relative, (found, ran, skipped) in zip(files, results):
            print("%s: %d blocks run, %d skipped, %d faults" % (relative, ran, skipped, len(found)), flush=True)
            faults += found
    after = data_state(root)
    for path in sorted(set(before) | set(after)):
        if before.get(path) != after.get(path):
            faults.append("data/ changed: %s %s" % (path, "written" if path in after else "removed"))
            # A file a run wrote into the install folder is taken out again: the tree stays clean.
            if path not in before:
                os.remove(os.path.join(root, path))
    for fault in faults:
        print("FAULT " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
