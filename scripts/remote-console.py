#!/usr/bin/env python3
"""Runs console lines in a running KV2031 through its remote console and prints their answers.

  scripts/remote-console.py [--address A] [--port P] [--wait S] LINE...

The program's remote console is off until `Debug.remoteConsoleEnabled 1` runs in it. The lines go
in one request of the "ConsoleMessage" service; each answer is printed on a line of its own (an
empty line for a line without one), in the order of the lines. The address and port are those the
program listens on: the values RemoteConsoleAddress and RemoteConsolePort under the key
"SOFTWARE\\Korvath 2031" of the per-user registry.ini ($KV2031_HOME, else
$XDG_CONFIG_HOME/kv2031, else ~/.config/kv2031), else 127.0.0.1 and 4711. It waits up to --wait
seconds (10) for the program to take the connection; exit status 1 when it does not, or when
the program closes the connection without an answer.

The wire format (console/RemoteConsole.h): a request is a u32 line count, then each line as a u32
byte count and its bytes with a zero byte; the first line names the service and 0 (a reply is
wanted). The reply is a u32 line count, then each line as a u32 of its characters + 1, the
characters and a zero byte. Every number is little-endian."""
import argparse
import os
import socket
import struct
import sys
import time

SETTINGS_KEY = "[HKEY_CURRENT_USER\\SOFTWARE\\Korvath 2031]"


def user_folder():
    if os.environ.get("KV2031_HOME"):
        return os.environ["KV2031_HOME"]
    if os.environ.get("XDG_CONFIG_HOME"):
        return os.path.join(os.environ["XDG_CONFIG_HOME"], "kv2031")
    return os.path.join(os.path.expanduser("~"), ".config", "kv2031")


def registry_values():
    """The values of the program's own key in the per-user registry.ini, as texts."""
    values, inside = {}, False
    try:
        lines = open(os.path.join(user_folder(), "registry.ini"), encoding="utf-8", errors="replace").read()
    except OSError:
        return values
    for line in lines.split("\n"):
        line = line.strip()
        if line.startswith("["):
            inside = line == SETTINGS_KEY
        elif inside and "=" in line:
            name, data = line.split("=", 1)
            values[name] = data
    return values


def setting_port(values):
    data = values.get("RemoteConsolePort", "")
    if data.startswith("dword:"):
        try:
            port = int(data[6:], 16)
            if 0 < port < 65536:
                return port
        except ValueError:
            pass
    return 4711


def setting_address(values):
    data = values.get("RemoteConsoleAddress", "")
    return data[3:] if data.startswith("sz:") and data[3:] else "127.0.0.1"


def request(lines):
    out = struct.pack("<I", len(lines))
    for line in lines:
        data = line.encode("utf-8") + b"\0"
        out += struct.pack("<I", len(data)) + data
    return out


def receive(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionError("the program closed the connection")
        data += chunk
    return data


def reply(sock):
    (count,) = struct.unpack("<I", receive(sock, 4))
    lines = []
    for _ in range(count):
        (size,) = struct.unpack("<I", receive(sock, 4))
        lines.append(receive(sock, size).rstrip(b"\0").decode("utf-8", errors="replace"))
    return lines


def connect(address, port, wait):
    deadline = time.monotonic() + wait
    while True:
        try:
            return socket.create_connection((address, port), timeout=max(wait, 1))
        except OSError:
            if time.monotonic() >= deadline:
                raise
            time.sleep(0.2)


def main():
    values = registry_values()
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--address", default=setting_address(values))
    parser.add_argument("--port", type=int, default=setting_port(values))
    parser.add_argument("--wait", type=float, default=10)
    parser.add_argument("lines", nargs="+")
    arguments = parser.parse_args()
    try:
        with connect(arguments.address, arguments.port, arguments.wait) as sock:
            sock.settimeout(60)
            sock.sendall(request(["ConsoleMessage 0"] + arguments.lines))
            answers = reply(sock)
    except (OSError, ConnectionError, struct.error) as error:
        print("remote-console.py: %s:%d: %s" % (arguments.address, arguments.port, error), file=sys.stderr)
        return 1
    for answer in answers:
        # An answer of several lines ends with its own line break (a list, one entry a line).
        print(answer[:-1] if answer.endswith("\n") else answer)
    return 0


if __name__ == "__main__":
    sys.exit(main())
