"""What the benchmarks share: the real program and its anchor, the bare
WebKitGTK window of bench/webkit_echo.cpp, started on one virtual display
against one test server on the build tree's loopback origin, and the resident
memory of a process and of its web engine processes."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ANCHOR_TITLE = "webkit echo"


def cached_origin(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as cache:
        found = re.search(r"^ORVELANE_LOOPBACK_ORIGIN:\w+=(.*)$", cache.read(), re.M)
    return found.group(1).strip() if found else None


def arguments(description):
    """The parser of a benchmark's options, --build-dir among them."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    return parser


def parse(parser):
    """The options, and the end-to-end harness pointed at the build tree that they name."""
    options = parser.parse_args()
    return options, load_harness(options.build_dir)


def load_harness(build_dir):
    """The end-to-end harness, pointed at the build tree and its origin."""
    build_dir = os.path.abspath(build_dir)
    os.environ["ORVELANE_BUILD_DIR"] = build_dir
    origin = os.environ.get("ORVELANE_LOOPBACK_ORIGIN") or cached_origin(build_dir)
    if origin:
        os.environ["ORVELANE_LOOPBACK_ORIGIN"] = origin
    sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
    import harness  # noqa: E402  (reads the two variables above)
    harness.BUILD_DIR = build_dir
    return harness


class Anchor:
    """The anchor on the display, with a data folder of its own, on the address."""

    def __init__(self, harness, display, address):
        self.display = display
        self.data_home = tempfile.mkdtemp(prefix="webkit-echo-data-")
        self.process = subprocess.Popen([os.path.join(harness.BUILD_DIR, "webkit_echo"), address],
                                        env=display.env(XDG_DATA_HOME=self.data_home),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.data_home, ignore_errors=True)


def start(harness, display, side):
    """The program or the anchor, on the service's address."""
    address = os.environ["ORVELANE_LOOPBACK_ORIGIN"] + "/tarvin/"
    return harness.Program(display) if side == "program" else Anchor(harness, display, address)


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, waiting = [], list(children.get(pid, []))
    while waiting:
        child = waiting.pop()
        found.append(child)
        waiting.extend(children.get(child, []))
    return found


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm", encoding="utf-8") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def web_processes(pid):
    return [child for child in descendants(pid) if process_name(child).startswith("WebKitWebProces")]


def memory(harness, pid, field="VmRSS"):
    """Resident KiB of the process, and of its web processes together: now,
    or at their peak with field "VmHWM"."""
    web = sum(harness.resident_kib(child, field) for child in web_processes(pid))
    return harness.resident_kib(pid, field), web


def ratio(mine, anchor):
    return mine / anchor if anchor else float("nan")
