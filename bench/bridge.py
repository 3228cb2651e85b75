#!/usr/bin/env python3
"""The page bridge against the web engine's own message channel, side by side.

One page, served on the build tree's loopback origin, is opened in turn by the
real program (orvelane-loopback) and by the anchor (webkit_echo, a bare
WebKitGTK window whose message handler answers each message with
webkit_web_view_evaluate_javascript("window.__echoReply(id)")). In each turn the
page awaits --awaited calls one after the other, then fires --burst calls at
once; in the program every call is refused with its exact text, in the anchor
every call is echoed. The turns alternate between the two; each figure is
printed, then the medians and their ratio (program / anchor).

Then each of the two runs --bursts bursts in one page, with a pause before each
reading, and the resident memory of the process and of its web process is
printed after each burst, so that growth from one burst to the next shows.

    bench/bridge.py [--build-dir build] [--turns 5] [--awaited 2000] [--burst 10000] [--bursts 30]

It needs a build tree with orvelane-loopback and webkit_echo, Xvfb and openbox.
"""

import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import side_by_side  # noqa: E402

# The call that each side makes: the bridge's invoke, refused; or the bare
# echo. Each resolves with whether the answer was the one expected.
CALL_SCRIPT = """
const bridge = window.__KIOSQUE__;
let call;
if (bridge) {
  call = (i) => bridge.invoke(`bench_${i}`).then(() => false, (text) => text === `Command bench_${i} not allowed by ACL`);
} else {
  const pending = new Map();
  let next = 0;
  window.__echoReply = (id) => {
    const done = pending.get(id);
    pending.delete(id);
    done(true);
  };
  call = () => new Promise((done) => {
    const id = next++;
    pending.set(id, done);
    window.webkit.messageHandlers.echo.postMessage(id);
  });
}
const burst = async (count) => {
  const calls = [];
  for (let i = 0; i < count; i++) calls.push(call(i));
  return (await Promise.all(calls)).filter((right) => right).length;
};
"""

TIMING_PAGE = """<!doctype html>
<meta charset="utf-8"><title>bridge</title>
<script>
(async () => {
%(call)s
  const report = {};
  for (let i = 0; i < 200; i++) await call(i);  // warming up
  let right = 0;
  let started = performance.now();
  for (let i = 0; i < %(awaited)d; i++) right += (await call(i)) ? 1 : 0;
  report.awaited_us = (performance.now() - started) * 1000 / %(awaited)d;
  report.awaited_right = right;
  await new Promise((done) => setTimeout(done, 200));
  started = performance.now();
  report.burst_right = await burst(%(burst)d);
  report.burst_ms = performance.now() - started;
  await fetch('/report', { method: 'POST', body: JSON.stringify(report) });
})();
</script>
"""

MEMORY_PAGE = """<!doctype html>
<meta charset="utf-8"><title>bursts</title>
<script>
(async () => {
%(call)s
  const wait = (ms) => new Promise((done) => setTimeout(done, ms));
  for (let round = 1; round <= %(bursts)d; round++) {
    while (!(await fetch(`/go${round}`, { cache: 'no-store' })).ok) await wait(50);
    const started = performance.now();
    const right = await burst(%(burst)d);
    const ms = performance.now() - started;
    await fetch(`/report/${round}`, { method: 'POST', body: JSON.stringify({ right, ms }) });
  }
})();
</script>
"""


def timing_turn(harness, display, server, side):
    server.reports.clear()
    running = side_by_side.start(harness, display, side)
    try:
        return json.loads(server.wait_for_report(timeout=600))
    finally:
        running.stop()


def memory_run(harness, display, server, side, options, settle):
    server.reports.clear()
    for key in [path for path in server.pages if path.startswith("/go")]:
        del server.pages[key]
    running = side_by_side.start(harness, display, side)
    readings = []
    try:
        harness.wait_for(lambda: server.requested("/go1"), timeout=60, what="the page to be ready")
        time.sleep(settle)
        readings.append(("before", None, None) + side_by_side.memory(harness, running.process.pid))
        for round_number in range(1, options.bursts + 1):
            server.pages[f"/go{round_number}"] = ("text/plain", "go")
            result = json.loads(server.wait_for_report(f"/report/{round_number}", timeout=600))
            time.sleep(settle)
            readings.append((round_number, result["right"], result["ms"]) +
                            side_by_side.memory(harness, running.process.pid))
    finally:
        running.stop()
    return readings


def main():
    parser = side_by_side.arguments(__doc__)
    parser.add_argument("--turns", type=int, default=5)
    parser.add_argument("--awaited", type=int, default=2000)
    parser.add_argument("--burst", type=int, default=10000)
    parser.add_argument("--bursts", type=int, default=30)
    parser.add_argument("--settle", type=float, default=1.0, help="seconds of quiet before each memory reading")
    options, harness = side_by_side.parse(parser)

    display = harness.Display()
    server = harness.ServiceServer()
    failed = False
    try:
        server.pages["/tarvin/"] = ("text/html", TIMING_PAGE % {"call": CALL_SCRIPT, "awaited": options.awaited,
                                                                "burst": options.burst})
        print(f"{options.awaited} awaited calls, then a burst of {options.burst}; turns alternate")
        print(f"{'turn':>4}  {'side':<8} {'awaited µs/call':>16} {'burst ms':>9}  answers as expected")
        figures = {"program": [], "anchor": []}
        for turn in range(1, options.turns + 1):
            sides = ("program", "anchor") if turn % 2 else ("anchor", "program")
            for side in sides:
                report = timing_turn(harness, display, server, side)
                figures[side].append(report)
                right = report["awaited_right"] == options.awaited and report["burst_right"] == options.burst
                failed |= not right
                print(f"{turn:>4}  {side:<8} {report['awaited_us']:>16.0f} {report['burst_ms']:>9.0f}  "
                      f"{'all' if right else 'NOT ALL'}", flush=True)
        for what, unit in (("awaited_us", "µs per awaited call"), ("burst_ms", "ms per burst")):
            mine = statistics.median(report[what] for report in figures["program"])
            anchor = statistics.median(report[what] for report in figures["anchor"])
            print(f"median {unit}: program {mine:.0f}, anchor {anchor:.0f}, "
                  f"ratio {side_by_side.ratio(mine, anchor):.2f}")

        server.pages["/tarvin/"] = ("text/html", MEMORY_PAGE % {"call": CALL_SCRIPT, "bursts": options.bursts,
                                                                "burst": options.burst})
        print(f"\n{options.bursts} bursts of {options.burst} in one page; resident memory in KiB")
        runs = {side: memory_run(harness, display, server, side, options, options.settle)
                for side in ("program", "anchor")}
        print(f"{'burst':>6}  {'program ms':>10} {'program':>9} {'web':>9}   {'anchor ms':>9} {'anchor':>9} {'web':>9}")
        for mine, anchor in zip(runs["program"], runs["anchor"]):
            if mine[1] is not None:
                failed |= mine[1] != options.burst or anchor[1] != options.burst
            ms = lambda reading: "" if reading[2] is None else f"{reading[2]:.0f}"  # noqa: E731
            print(f"{mine[0]:>6}  {ms(mine):>10} {mine[3]:>9} {mine[4]:>9}   {ms(anchor):>9} {anchor[3]:>9} "
                  f"{anchor[4]:>9}")
        # A heap is handed back in steps, so growth shows as a rise of the
        # lowest readings from the first half of the bursts to the second.
        for side, readings in runs.items():
            after = readings[1:]
            half = max(1, len(after) // 2)
            for column, name in ((3, "process"), (4, "web process")):
                first = min(reading[column] for reading in after[:half])
                second = min(reading[column] for reading in after[half:] or after)
                print(f"{side} {name}: lowest of the first half {first} KiB, of the second half {second} KiB "
                      f"({second - first:+d} KiB)")
    finally:
        server.close()
        display.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
