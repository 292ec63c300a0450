#!/usr/bin/env python3
"""The doc test: the commands and paths that README.md and docs/*.md give still work.

For each file:
- every path in backquotes that names a file of the repository (it holds a '/', and is found
  from the source root or from data/) must exist, and so must every relative link's target;
  paths in the per-user folder ("~/...", "$..."), in build folders, with a "<placeholder>", a
  "*" or a "user:/" prefix are not checked;
- its `sh` blocks run in order, in a home folder of the file's own (so ~/.config/kv2031/ is the
  test's), from the source root. A line "./run.sh <options>" runs the program given, as
  ./run.sh runs it (scripts/run-game.sh, from data/, "+restart 1" first), headless, with a
  settings line that quits it a few frames in and a free port in place of the server's; every
  other line runs in bash. "sh together": the block's programs run side by side, each but the
  last started once the one before has printed a line, and stopped with Ctrl+C once the last
  has ended. "sh skip": not run;
- a `text` block right after a run block holds lines its programs must print ("<...>" stands
  for anything);
- every program ends with exit status 0, prints no sanitizer report, and data/ is left as it
  was.

Usage: check-docs.py --root <source root> --program <KV2031> [files...]"""
import argparse
import concurrent.futures
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading

QUIT_FRAMES = 5
PROGRAM_SECONDS = 120
SHELL_SECONDS = 60
DEFAULT_PORT = "14567"
CODE_SPAN = re.compile(r"`([^`\n]+)`")
LINK = re.compile(r"\]\(([^)\s]+)\)")
PORT_LINE = re.compile(r"^\s*game\.setServerPort\s+(\d+)\s*$", re.M)
SANITIZER = re.compile(r"ERROR: \w+Sanitizer|runtime error:|LeakSanitizer")


class Block:
    def __init__(self, file, line, language, flags, text):
        self.file, self.line, self.language, self.flags, self.text = file, line, language, flags, text
        self.expected = []

    def where(self):
        return "%s:%d" % (self.file, self.line)


def read_blocks(path, relative):
    """The fenced blocks of a Markdown file (a text block is the expected output of the one
    before it) and the text outside them."""
    blocks, prose = [], []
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
        if block.language == "text" and blocks and blocks[-1].language == "sh":
            blocks[-1].expected = [line for line in body if line.strip()]
        else:
            blocks.append(block)
    return blocks, prose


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


# ---- running


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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
        try:
            run = subprocess.run(["bash", "-euo", "pipefail", "-c", line], cwd=self.root, env=self.environment,
                                 capture_output=True, text=True, timeout=SHELL_SECONDS)
        except subprocess.TimeoutExpired:
            self.faults.append("%s: `%s` did not end within %d s" % (block.where(), line, SHELL_SECONDS))
            return ""
        if run.returncode != 0:
            self.faults.append("%s: `%s` ended with %d:\n%s%s" % (block.where(), line, run.returncode, run.stdout,
                                                                  run.stderr))
        return run.stdout + run.stderr

    def prepared(self, options, quits):
        """What a program run needs: the files it changes (with what they held before, to put
        back), its environment, its port, the port the docs give, and its command line. Its
        per-user settings get the quit line and a free port; "--sample-level" gets a per-user
        folder of its own with the shipped settings and the show line, as ./run.sh makes it."""
        saved = {}
        environment = dict(self.environment)
        user = self.user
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

        quit_line = "\nDebug.runScriptAfterFrames %d user:/DocTestQuit.con\n" % QUIT_FRAMES if quits else ""
        change("Settings/Default.con", settings, quit_line)
        change("DocTestQuit.con", "quit\n", "")
        port = str(free_port())
        server = change("Settings/ServerSettings.con", None, "\ngame.setServerPort %s\n" % port)
        documented = (PORT_LINE.findall(server) or [DEFAULT_PORT])[-1]
        options = [o.replace(":" + documented, ":" + port) for o in options]
        return saved, environment, port, documented, ["scripts/run-game.sh", self.program, "+restart", "1"] + options

    def shipped(self, relative):
        with open(os.path.join(self.root, "data", relative)) as f:
            return f.read()

    def restore(self, saved):
        for path, text in saved.items():
            if text is None:
                if os.path.exists(path):
                    os.remove(path)
            else:
                with open(path, "w") as f:
                    f.write(text)

    def programs(self, block, lines, together):
        """Runs the block's ./run.sh lines; answers what they printed."""
        printed = []
        runs = []
        try:
            for index, line in enumerate(lines):
                last = index == len(lines) - 1
                options = shlex.split(line, comments=True)[1:]
                saved, environment, port, documented, command = self.prepared(options, quits=last or not together)
                process = subprocess.Popen([os.path.join(self.root, command[0])] + command[1:],
                                           cwd=os.path.join(self.root, "data"), env=environment,
                                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                           start_new_session=True)
                run = {"line": line, "process": process, "saved": saved, "port": port, "documented": documented,
                       "output": [], "first": threading.Event()}
                reader = threading.Thread(target=self.read_output, args=(run,), daemon=True)
                reader.start()
                run["reader"] = reader
                runs.append(run)
                if together and not last:
                    # The next program starts once this one is up: it has said so on its output.
                    run["first"].wait(PROGRAM_SECONDS)
                    if not run["output"]:
                        self.faults.append("%s: `%s` printed nothing to start the next program on" %
                                           (block.where(), line))
                        return printed
                elif not together:
                    self.finish(block, run, stop=False)
            if together:
                self.finish(block, runs[-1], stop=False)
                for run in runs[:-1]:
                    self.finish(block, run, stop=True)
        finally:
            for run in runs:
                if run["process"].poll() is None:
                    os.killpg(run["process"].pid, signal.SIGKILL)
                    run["process"].wait()
                self.restore(run["saved"])
                printed += [text.replace(run["port"], run["documented"]) for text in run["output"]]
        return printed

    @staticmethod
    def read_output(run):
        for text in run["process"].stdout:
            run["output"].append(text.rstrip("\n"))
            run["first"].set()
        run["first"].set()

    def finish(self, block, run, stop):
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

    def run(self, block):
        lines = command_lines(block.text)
        together = "together" in block.flags
        printed = []
        if together and not all(line.split()[0] == "./run.sh" for line in lines):
            self.faults.append("%s: a `together` block holds ./run.sh lines only" % block.where())
            return
        if together:
            printed = self.programs(block, lines, True)
        else:
            for line in lines:
                if shlex.split(line, comments=True)[:1] == ["./run.sh"]:
                    printed += self.programs(block, [line], False)
                else:
                    printed += self.shell(block, line).split("\n")
        for expected in block.expected:
            pattern = "^" + ".*".join(re.escape(part) for part in re.split(r"<[^>]*>", expected)) + "$"
            if not any(re.match(pattern, text) for text in printed):
                self.faults.append("%s: no line printed is like\n  %s\nprinted:\n  %s" % (block.where(), expected,
                                                                                          "\n  ".join(printed)))


def data_state(root):
    state = {}
    for folder, _, files in os.walk(os.path.join(root, "data")):
        for name in files:
            path = os.path.join(folder, name)
            info = os.stat(path)
            state[os.path.relpath(path, root)] = (info.st_size, info.st_mtime_ns)
    return state


def check_file(root, program, kept, relative):
    blocks, prose = read_blocks(os.path.join(root, relative), relative)
    faults = check_paths(root, kept, relative, prose)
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
    parser.add_argument("files", nargs="*")
    arguments = parser.parse_args()
    root = os.path.abspath(arguments.root)
    program = os.path.abspath(arguments.program)
    files = arguments.files or ["README.md"] + sorted(
        os.path.join("docs", name) for name in os.listdir(os.path.join(root, "docs")) if name.endswith(".md"))
    kept = repository_paths(root)
    before = data_state(root)
    faults = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = pool.map(lambda f: check_file(root, program, kept, f), files)
        for relative, (found, ran, skipped) in zip(files, results):
            print("%s: %d blocks run, %d skipped, %d faults" % (relative, ran, skipped, len(found)))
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
