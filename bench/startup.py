#!/usr/bin/env python3
"""Start-up of the real program against a bare WebKitGTK window, side by side.

In turns that alternate between the two, the real program (orvelane-loopback)
and the anchor (webkit_echo: a bare WebKitGTK window that loads the same page)
are started on one virtual display; each run measures the time from start to
a mapped window, then the resident memory of the process once the page has
loaded. Each figure is printed, then the medians, their ratio (program /
anchor) and the difference in memory.

    bench/startup.py [--build-dir build] [--runs 10]

It needs a build tree with orvelane-loopback and webkit_echo, Xvfb and openbox.
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import side_by_side  # noqa: E402

PAGE = "<!doctype html><title>t</title><p>service</p>"


def one_run(harness, display, server, side):
    with server.lock:
        server.requests.clear()
    started = time.monotonic()
    if side == "program":
        running, title = harness.Program(display), "ORVELANE"
    else:
        address = os.environ["ORVELANE_LOOPBACK_ORIGIN"] + "/tarvin/"
        running, title = side_by_side.Anchor(harness, display, address), side_by_side.ANCHOR_TITLE
    try:
        # Looked for as often as xdotool can, so that the wait adds little.
        harness.wait_for(lambda: display.windows_named(title), timeout=60, interval=0, what=f"the {side}'s window")
        to_window = time.monotonic() - started
        harness.wait_for(lambda: server.requested("/tarvin/"), what="the page")
        time.sleep(0.5)
        return to_window, harness.resident_kib(running.process.pid)
    finally:
        running.stop()


def main():
    parser = side_by_side.arguments(__doc__)
    parser.add_argument("--runs", type=int, default=10, help="runs of each side")
    options, harness = side_by_side.parse(parser)

    display = harness.Display()
    server = harness.ServiceServer({"/tarvin/": ("text/html", PAGE)})
    figures = {"program": [], "anchor": []}
    try:
        print(f"{'run':>4}  {'side':<8} {'start to window ms':>19} {'memory after load MiB':>22}")
        for run in range(1, options.runs + 1):
            for side in (("program", "anchor") if run % 2 else ("anchor", "program")):
                to_window, kib = one_run(harness, display, server, side)
                figures[side].append((to_window, kib))
                print(f"{run:>4}  {side:<8} {to_window * 1000:>19.0f} {kib / 1024:>22.1f}", flush=True)
    finally:
        server.close()
        display.close()
    time_mine = statistics.median(run[0] for run in figures["program"])
    time_anchor = statistics.median(run[0] for run in figures["anchor"])
    memory_mine = statistics.median(run[1] for run in figures["program"]) / 1024
    memory_anchor = statistics.median(run[1] for run in figures["anchor"]) / 1024
    print(f"median start to window: program {time_mine * 1000:.0f} ms, anchor {time_anchor * 1000:.0f} ms, "
          f"ratio {side_by_side.ratio(time_mine, time_anchor):.2f}")
    print(f"median memory after load: program {memory_mine:.1f} MiB, anchor {memory_anchor:.1f} MiB, "
          f"{memory_mine - memory_anchor:+.1f} MiB, ratio {side_by_side.ratio(memory_mine, memory_anchor):.2f}")


if __name__ == "__main__":
    main()
