#!/usr/bin/env python3
"""Bursts of page requests against the real program.

A service page served on the loopback origin sends bursts of requests through
the page bridge, each burst at once; the program refuses every one. For each
burst this prints how many requests were answered with their exact text, how
long the burst took, and the resident memory of the program and of the web
engine's processes before the first burst and after each one, so that growth
from one burst to the next shows.

    bench/page_request_burst.py [--build-dir build] [--requests 10000] [--bursts 5]

It needs the orvelane-loopback program of a build tree (its loopback origin is
read from the tree's CMakeCache.txt), Xvfb and openbox.
"""

import argparse
import json
import os
import re
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def cached_origin(build_dir):
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as cache:
        found = re.search(r"^ORVELANE_LOOPBACK_ORIGIN:\w+=(.*)$", cache.read(), re.M)
    return found.group(1).strip() if found else None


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


def memory(pid, resident_kib):
    """Resident KiB of the program, and of its child processes by name."""
    by_name = {}
    for child in descendants(pid):
        name = process_name(child)
        by_name[name] = by_name.get(name, 0) + resident_kib(child)
    return resident_kib(pid), by_name


PAGE = """<!doctype html>
<meta charset="utf-8"><title>burst</title>
<script>
(async () => {
  const requests = %(requests)d;
  const wait = (ms) => new Promise((done) => setTimeout(done, ms));
  for (let burst = 1; burst <= %(bursts)d; burst++) {
    while (!(await fetch(`/go${burst}`, { cache: 'no-store' })).ok) await wait(100);
    const started = performance.now();
    const calls = [];
    for (let i = 0; i < requests; i++) {
      const command = i %% 2 ? `plugin:burst|call_${i}` : `burst_${i}`;
      calls.push(window.__KIOSQUE__.invoke(command, { i }).then(
        (value) => ({ command, ok: true, value }), (value) => ({ command, ok: false, value })));
    }
    let answered = 0;
    let expected = 0;
    for (const answer of await Promise.all(calls)) {
      answered += 1;
      if (!answer.ok && answer.value === `Command ${answer.command} not allowed by ACL`) expected += 1;
    }
    const ms = performance.now() - started;
    await fetch(`/report/${burst}`, { method: 'POST', body: JSON.stringify({ answered, expected, ms }) });
  }
})();
</script>
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    parser.add_argument("--requests", type=int, default=10000)
    parser.add_argument("--bursts", type=int, default=5)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds of quiet before each reading")
    options = parser.parse_args()

    build_dir = os.path.abspath(options.build_dir)
    os.environ["ORVELANE_BUILD_DIR"] = build_dir
    origin = os.environ.get("ORVELANE_LOOPBACK_ORIGIN") or cached_origin(build_dir)
    if origin:
        os.environ["ORVELANE_LOOPBACK_ORIGIN"] = origin
    sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
    import harness  # noqa: E402  (reads the two variables above)

    display = harness.Display()
    server = harness.ServiceServer({"/tarvin/": ("text/html",
                                                 PAGE % {"requests": options.requests, "bursts": options.bursts})})
    program = harness.Program(display)
    failed = False
    try:
        harness.wait_for(lambda: server.requested("/go1"), timeout=60, what="the page to be ready")
        time.sleep(options.settle)
        shell, engine = memory(program.process.pid, harness.resident_kib)
        print(f"{options.requests} requests per burst, {options.bursts} bursts; resident memory in KiB")
        print(f"{'':>8} {'answered':>9} {'as expected':>12} {'ms':>8} {'program':>9}  web engine processes")
        print(f"{'before':>8} {'':>9} {'':>12} {'':>8} {shell:>9}  {engine}")
        readings = []
        for burst in range(1, options.bursts + 1):
            server.pages[f"/go{burst}"] = ("text/plain", "go")
            result = json.loads(server.wait_for_report(f"/report/{burst}", timeout=600))
            time.sleep(options.settle)
            shell, engine = memory(program.process.pid, harness.resident_kib)
            readings.append(shell)
            failed |= result["answered"] != options.requests or result["expected"] != options.requests
            print(f"{burst:>8} {result['answered']:>9} {result['expected']:>12} {result['ms']:>8.0f} {shell:>9}  "
                  f"{engine}")
        # The program's heap is returned in steps, so a leak shows as a rise of
        # the lowest readings, not as the difference between two of them.
        half = max(1, len(readings) // 2)
        print(f"program after the bursts: lowest {min(readings)} KiB, highest {max(readings)} KiB; lowest of the "
              f"first half {min(readings[:half])} KiB, of the second half {min(readings[half:] or readings)} KiB")
    finally:
        program.stop()
        server.close()
        display.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
