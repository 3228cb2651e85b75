"""How the program is launched: without standard error, and stopped early."""

import os
import re
import signal
import subprocess
import tempfile
import time
import unittest

import harness
from harness import DisplayTestCase, Program

# A page that posts messages straight to the shell's handler with a key that
# is not the run's, then makes one real request: its refusal comes back only
# after the shell has taken every message before it.
FLOOD_PAGE = """<!doctype html>
<meta charset="utf-8"><title>flood</title>
<script>
(async () => {
  const handler = window.webkit.messageHandlers.kiosque;
  for (let i = 0; i < %(count)d; i++) {
    handler.postMessage(JSON.stringify({
      cmd: `flood_${i}`, callback: 1, error: 2, payload: {},
      options: { headers: { 'Kiosque-Invoke-Key': 'not-the-key-of-this-run' } },
    }));
  }
  let answer;
  try { await window.__KIOSQUE__.invoke('after_flood'); answer = 'resolved'; }
  catch (failure) { answer = String(failure); }
  await fetch('/report', { method: 'POST', body: answer });
})();
</script>
"""

WRONG_KEY_NOTICE = "invoke key that did not match"


def fd_target(pid, fd):
    try:
        return os.readlink(f"/proc/{pid}/fd/{fd}")
    except OSError:
        return None


class WithoutStandardError(DisplayTestCase):
    def test_a_flood_of_wrong_key_requests_leaves_the_program_running(self):
        flood = 5000
        server = self.serve({"/tarvin/": ("text/html", FLOOD_PAGE % {"count": flood})})

        # With standard error open, each message of the flood writes its notice.
        witness = self.start()
        witness.window()
        self.assertEqual(server.wait_for_report(), "Command after_flood not allowed by ACL")
        self.assertEqual(witness.stderr().count(WRONG_KEY_NOTICE), flood)
        witness.stop()
        server.reports.clear()

        program = self.start(without_stderr=True)
        window = program.window()
        self.assertEqual(fd_target(program.process.pid, 2), "/dev/null")
        self.assertEqual(server.wait_for_report(), "Command after_flood not allowed by ACL")
        time.sleep(1)
        self.assertIsNone(program.process.poll(), "the program ended")
        program.close_from_window_manager(window)
        self.assertEqual(program.wait(), 0)


class FailedStartWithoutStandardError(unittest.TestCase):
    def test_no_display_ends_with_101_and_the_report_is_written_nowhere_else(self):
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        with tempfile.TemporaryDirectory(prefix="orvelane-trace-") as folder:
            trace = os.path.join(folder, "trace")
            # -y names the file behind each descriptor that a write goes to.
            result = subprocess.run(
                ["strace", "-f", "-y", "-s", "256", "-e", "trace=write,writev,pwrite64", "-o", trace,
                 harness.program()],
                env=environment, stdout=subprocess.DEVNULL, preexec_fn=lambda: os.close(2), timeout=60)
            with open(trace, encoding="utf-8", errors="replace") as lines:
                writes = [line for line in lines if re.search(r"\b(p?write(v|64)?)\(", line)]
        self.assertEqual(result.returncode, 101)
        reports = [line for line in writes if "stopped at" in line or "pas pu d" in line]
        self.assertTrue(reports, "the report was not written at all")
        for line in reports:
            self.assertRegex(line, r"write\w*\(2</dev/null(<char 1:3>)?>", line)


class EarlySignals(DisplayTestCase):
    def test_a_quit_signal_early_in_the_start_ends_with_zero(self):
        self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        for delay, signal_number in ((0.02, signal.SIGTERM), (0.06, signal.SIGTERM), (0.15, signal.SIGTERM),
                                     (0.02, signal.SIGINT)):
            with self.subTest(delay=delay, signal=signal_number.name):
                program = Program(self.display)
                self.addCleanup(program.stop)
                time.sleep(delay)
                program.process.send_signal(signal_number)
                self.assertEqual(program.wait(), 0, program.stderr())


if __name__ == "__main__":
    unittest.main()
