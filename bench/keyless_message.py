#!/usr/bin/env python3
"""What one message without the invoke key costs, side by side.

A page posts one large message straight to the web view's message handler,
without the key, as a page or a frame of another site can: either an object of
--headers tiny distinct headers, or a payload text of the same length. The
program drops it unanswered; the anchor (webkit_echo, a bare WebKitGTK window)
takes it in its own handler. Each run is a fresh process on one kind of
message; the runs take turns between the two sides and the two kinds.

For each run, the resident memory of the process and of its web process is
read before the message, at its peak (the kernel's high-water mark, reset just
before the message) and --settle seconds after the message was handled. Then
the medians of the increases, and the ratios program / anchor.

    bench/keyless_message.py [--build-dir build] [--turns 3] [--headers 4000000] [--settle 3]

It needs a build tree with orvelane-loopback and webkit_echo, Xvfb and openbox.
"""

import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import side_by_side  # noqa: E402

# Builds the message once the bench says go, posts it to whichever handler the
# page has, and reports the length once the handler has taken it.
PAGE = """<!doctype html>
<meta charset="utf-8"><title>keyless</title>
<script>
(async () => {
  const handlers = window.webkit.messageHandlers;
  const handler = handlers.kiosque || handlers.echo;
  const count = %(headers)d;
  const parts = new Array(count);
  for (let i = 0; i < count; i++) parts[i] = `"h${i}":"1"`;
  let text = `{"cmd":"keyless","options":{"headers":{${parts.join(",")}}}}`;
  if (%(payload)s) {
    const frame = '{"cmd":"keyless","payload":"';
    text = frame + "x".repeat(text.length - frame.length - 2) + '"}';
  }
  parts.length = 0;
  while (!(await fetch("/go", { cache: "no-store" })).ok) await new Promise((done) => setTimeout(done, 50));
  await handler.postMessage(text);
  await fetch("/report", { method: "POST", body: JSON.stringify({ length: text.length }) });
})();
</script>
"""

KINDS = ("payload", "headers")


def reset_peak(pid):
    try:
        with open(f"/proc/{pid}/clear_refs", "w", encoding="ascii") as clear:
            clear.write("5")
    except OSError:
        pass


def one_run(harness, display, server, side, kind, options):
    with server.lock:
        server.reports.clear()
        server.requests.clear()
    server.pages.pop("/go", None)
    server.pages["/tarvin/"] = ("text/html", PAGE % {"headers": options.headers,
                                                      "payload": "true" if kind == "payload" else "false"})
    running = side_by_side.start(harness, display, side)
    try:
        harness.wait_for(lambda: server.requested("/go"), timeout=120, what="the message to be built")
        time.sleep(options.settle)
        pid = running.process.pid
        before = side_by_side.memory(harness, pid)
        for process in [pid, *side_by_side.web_processes(pid)]:
            reset_peak(process)
        server.pages["/go"] = ("text/plain", "go")
        length = json.loads(server.wait_for_report(timeout=600))["length"]
        time.sleep(options.settle)
        peak = side_by_side.memory(harness, pid, "VmHWM")
        after = side_by_side.memory(harness, pid)
        if running.process.poll() is not None:
            raise RuntimeError(f"the {side} ended during the run")
    finally:
        running.stop()
    return {"length": length, "before": before, "peak": peak, "after": after}


def main():
    parser = side_by_side.arguments(__doc__)
    parser.add_argument("--turns", type=int, default=3)
    parser.add_argument("--headers", type=int, default=4_000_000)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds of quiet before and after the message")
    options, harness = side_by_side.parse(parser)

    display = harness.Display()
    server = harness.ServiceServer()
    runs = {(side, kind): [] for side in ("program", "anchor") for kind in KINDS}
    try:
        print(f"one keyless message of {options.headers} headers, or a payload text of the same length; "
              "resident memory in KiB (process / web process)")
        print(f"{'turn':>4}  {'side':<8} {'message':<8} {'bytes':>10}  {'before':>17}  {'peak':>17}  {'after':>17}")
        for turn in range(1, options.turns + 1):
            sides = ("program", "anchor") if turn % 2 else ("anchor", "program")
            kinds = KINDS if turn % 2 else tuple(reversed(KINDS))
            for side in sides:
                for kind in kinds:
                    run = one_run(harness, display, server, side, kind, options)
                    runs[(side, kind)].append(run)
                    pair = lambda figures: f"{figures[0]:>8}/{figures[1]:<8}"  # noqa: E731
                    print(f"{turn:>4}  {side:<8} {kind:<8} {run['length']:>10}  {pair(run['before'])}  "
                          f"{pair(run['peak'])}  {pair(run['after'])}", flush=True)
    finally:
        server.close()
        display.close()

    def median(side, kind, what, column):
        return statistics.median(run[what][column] for run in runs[(side, kind)])

    def rise(side, kind, what, column):
        return statistics.median(run[what][column] - run["before"][column] for run in runs[(side, kind)])

    print("\nmedians, MiB: the rise over the reading before the message")
    for column, name in ((0, "process"), (1, "web process")):
        for kind in KINDS:
            figures = {side: (rise(side, kind, "peak", column) / 1024, rise(side, kind, "after", column) / 1024)
                       for side in ("program", "anchor")}
            print(f"{name:<11} {kind:<8} peak: program {figures['program'][0]:+.1f}, anchor {figures['anchor'][0]:+.1f}"
                  f"; {options.settle:g} s after: program {figures['program'][1]:+.1f}, "
                  f"anchor {figures['anchor'][1]:+.1f}")
    print("\nratios of the medians, program / anchor (resident memory, not its rise)")
    for column, name in ((0, "process"), (1, "web process")):
        for kind in KINDS:
            for what in ("peak", "after"):
                mine, anchor = median("program", kind, what, column), median("anchor", kind, what, column)
                print(f"{name:<11} {kind:<8} {what:<5}: {side_by_side.ratio(mine, anchor):.2f}")
    mine = rise("program", "headers", "peak", 0)
    text = rise("program", "payload", "peak", 0)
    print(f"\nprogram process, peak rise of the headers over that of the payload text: "
          f"{mine / 1024:+.1f} MiB against {text / 1024:+.1f} MiB, ratio {side_by_side.ratio(mine, text):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
