#!/usr/bin/env python3
"""Time from start to a mapped ORVELANE window, and the program's resident
memory once its page has loaded: the median of several runs of the real
program under Xvfb.

    python3 bench/startup.py [--runs N] [--build-dir build]
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
import harness  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--build-dir", default=harness.BUILD_DIR)
    options = parser.parse_args()
    harness.BUILD_DIR = options.build_dir

    display = harness.Display()
    server = harness.ServiceServer({"/tarvin/": ("text/html", "<!doctype html><title>t</title><p>service</p>")})
    to_window, memory = [], []
    try:
        for _ in range(options.runs):
            server.requests.clear()
            started = time.monotonic()
            program = harness.Program(display)
            program.window(timeout=60)
            to_window.append(time.monotonic() - started)
            harness.wait_for(lambda: server.requested("/tarvin/"), what="the page")
            time.sleep(0.5)
            memory.append(harness.resident_kib(program.process.pid))
            program.stop()
    finally:
        server.close()
        display.close()
    print(f"runs: {options.runs}")
    print(f"start to window: median {statistics.median(to_window) * 1000:.0f} ms, "
          f"min {min(to_window) * 1000:.0f} ms, max {max(to_window) * 1000:.0f} ms")
    print(f"resident memory of the program after load: median {statistics.median(memory) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
