"""How the program is launched: without standard error, with standard error a
broken pipe, and stopped early, also while the start waits on a display or a
session bus that never answers."""

import errno
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

import harness
from harness import Display, DisplayTestCase, Program, wait_for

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


class FailedStartToABrokenPipe(unittest.TestCase):
    """Standard error a pipe whose reader has gone (a closed terminal,
    `orvelane 2>&1 | head -c0`): the report is lost, the exit code stays 101."""

    def test_each_failed_start_ends_with_101(self):
        with tempfile.TemporaryDirectory(prefix="orvelane-alone-") as folder:
            # The program file without its body beside it.
            alone = shutil.copy(harness.program(), folder)
            cases = (
                ("body missing", alone, {}),
                ("context creation stopped", harness.program("orvelane-noscheme"), {}),
                ("context thread refused", harness.program("orvelane-injected"),
                 {"ORVELANE_TEST_WIN32_FAIL": "CreateThread=8"}),
                ("no display", harness.program(), {}),
            )
            for what, path, extra in cases:
                with self.subTest(what):
                    environment = dict(os.environ, **extra)
                    environment.pop("DISPLAY", None)
                    read_end, write_end = os.pipe()
                    os.close(read_end)
                    try:
                        result = subprocess.run([path], env=environment, stdout=subprocess.DEVNULL, stderr=write_end,
                                                timeout=60)
                    finally:
                        os.close(write_end)
                    self.assertEqual(result.returncode, 101)


class LauncherReport(unittest.TestCase):
    def test_a_missing_body_is_reported_as_a_fatal_stop_in_one_write(self):
        with tempfile.TemporaryDirectory(prefix="orvelane-alone-") as folder:
            alone = shutil.copy(harness.program(), folder)
            trace = os.path.join(folder, "trace")
            result = subprocess.run(["strace", "-e", "trace=write,writev,pwrite64", "-o", trace, alone],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
            with open(trace, encoding="utf-8", errors="replace") as lines:
                writes = [line for line in lines if re.match(r"p?write(v|64)?\(2,", line)]
        self.assertEqual(result.returncode, 101)
        self.assertRegex(result.stderr.decode("utf-8"), re.compile(
            r"\Athread 'main' stopped at runtime/launcher\.cpp:\d+:\d+:\n"
            r"cannot load the program's body: " + re.escape(alone) +
            r"\.so: cannot open shared object file: No such file or directory\n\Z"))
        self.assertEqual(len(writes), 1, writes)

    def test_a_back_trace_follows_when_asked_as_after_every_fatal_stop(self):
        with tempfile.TemporaryDirectory(prefix="orvelane-alone-") as folder:
            alone = shutil.copy(harness.program(), folder)
            stops = (
                ("launcher", alone, r"thread 'main' stopped at runtime/launcher\.cpp:\d+:\d+:\n"
                                    r"cannot load the program's body: [^\n]+\n"),
                ("body", harness.program("orvelane-noscheme"),
                 r"thread 'kiosque builds generated context' stopped at \S+:\d+:\d+:\n[^\n]+\n"),
            )
            # Frames as the C library writes them: the object, where in it, the address.
            frames = r"stack backtrace:\n(\S+\(\S*\)\[0x[0-9a-f]+\]\n)+"
            for what, path, report in stops:
                for value, traced in ((None, False), ("", False), ("0", False), ("1", True), ("full", True)):
                    with self.subTest(what, KIOSQUE_BACKTRACE=value):
                        environment = dict(os.environ)
                        environment.pop("DISPLAY", None)
                        environment.pop("KIOSQUE_BACKTRACE", None)
                        if value is not None:
                            environment["KIOSQUE_BACKTRACE"] = value
                        result = subprocess.run([path], env=environment, stdout=subprocess.DEVNULL,
                                                stderr=subprocess.PIPE, timeout=60)
                        self.assertEqual(result.returncode, 101)
                        stderr = result.stderr.decode("utf-8")
                        if traced:
                            self.assertRegex(stderr, re.compile(r"\A" + report + frames))
                        else:
                            self.assertRegex(stderr, re.compile(r"\A" + report))
                            self.assertNotIn("stack backtrace", stderr)


class BodyInTheGlobalScope(DisplayTestCase):
    def test_the_toolkits_builder_finds_a_handler_by_name_in_the_program(self):
        self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        folder = tempfile.mkdtemp(prefix="orvelane-builder-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        log = os.path.join(folder, "builder.log")
        probe = os.path.join(harness.BUILD_DIR, "builder_probe.so")
        program = self.start(env={"LD_PRELOAD": probe, "KIOSQUE_BUILDER_PROBE_LOG": log})
        program.window()
        with open(log, encoding="utf-8") as found:
            self.assertEqual(found.read(), "connected")


class SilentSocket:
    """A unix socket that accepts every connection and never answers, as a
    display or a session bus that hangs does."""

    def __init__(self, address):
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.bind(address)
        self.socket.listen(8)
        self.connections = []
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.connections.append(connection)

    def wait_for_connection(self):
        wait_for(lambda: self.connections, what="a connection to the silent socket")

    def close(self):
        self.socket.close()
        for connection in self.connections:
            connection.close()


class SilentDisplay(SilentSocket):
    """An X display that never answers: a free display number claimed as an X
    server claims it (its lock file), listening on the number's abstract socket,
    which the X library tries first."""

    def __init__(self):
        for number in range(600, 700):
            self.lock = f"/tmp/.X{number}-lock"
            try:
                descriptor = os.open(self.lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            os.write(descriptor, f"{os.getpid():>10}\n".encode())
            os.close(descriptor)
            try:
                super().__init__(f"\0/tmp/.X11-unix/X{number}")
            except OSError as error:
                os.unlink(self.lock)
                if error.errno == errno.EADDRINUSE:
                    continue
                raise
            self.name = f":{number}"
            return
        raise AssertionError("no free display number")

    def close(self):
        super().close()
        os.unlink(self.lock)


class StuckStart(unittest.TestCase):
    """A start that waits forever for an answer: a quit signal still ends it,
    with exit code 0, and so do two in a row."""

    def stop_stuck(self, program, *signal_numbers, display=None):
        time.sleep(1)
        self.assertIsNone(program.process.poll(), "the start did not wait")
        if display is not None:
            self.assertEqual(display.windows_named("ORVELANE"), [])
        for signal_number in signal_numbers:
            program.process.send_signal(signal_number)
        try:
            code = program.wait(10)
        except subprocess.TimeoutExpired:
            self.fail(f"still running 10 s after {[number.name for number in signal_numbers]}")
        self.assertEqual(code, 0, program.stderr())
        self.assertEqual(program.left_behind(), [])

    def test_a_quit_signal_ends_a_start_waiting_on_a_display_that_never_answers(self):
        for signal_number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=signal_number.name):
                display = SilentDisplay()
                self.addCleanup(display.close)
                program = Program(None, env={"DISPLAY": display.name})
                self.addCleanup(program.stop)
                display.wait_for_connection()
                self.stop_stuck(program, signal_number)

    def test_a_quit_signal_ends_a_start_waiting_on_a_session_bus_that_never_answers(self):
        # The toolkit's accessibility bridge registers on the session bus while
        # the display is opened, and waits for the bus's answer.
        display = Display()
        self.addCleanup(display.close)
        folder = tempfile.mkdtemp(prefix="orvelane-bus-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        for signal_number in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=signal_number.name):
                address = os.path.join(folder, signal_number.name)
                bus = SilentSocket(address)
                self.addCleanup(bus.close)
                program = Program(display, env={"DBUS_SESSION_BUS_ADDRESS": f"unix:path={address}",
                                                "NO_AT_BRIDGE": None})
                self.addCleanup(program.stop)
                bus.wait_for_connection()
                self.stop_stuck(program, signal_number, display=display)

    def test_a_quit_signal_ends_a_loop_waiting_on_a_session_bus_that_never_answers(self):
        # Once the display is open, the event loop's first work makes the web
        # view, and the toolkit asks the session bus on the way: with the
        # accessibility bridge off, or on and answered by an accessibility bus
        # of its own, that is where the start waits.
        display = Display()
        self.addCleanup(display.close)
        folder = tempfile.mkdtemp(prefix="orvelane-bus-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        accessibility_bus = os.path.join(folder, "accessibility")
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address",
                                   f"--address=unix:path={accessibility_bus}"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(daemon.stdout.close)
        self.addCleanup(daemon.wait)
        self.addCleanup(daemon.terminate)
        self.assertTrue(daemon.stdout.readline().startswith("unix:"), "the accessibility bus did not start")
        accessibility = {
            "off": {"NO_AT_BRIDGE": "1"},
            "on, with a bus of its own": {"NO_AT_BRIDGE": None, "AT_SPI_BUS_ADDRESS": f"unix:path={accessibility_bus}"},
        }
        quits = ((signal.SIGTERM,), (signal.SIGINT,), (signal.SIGTERM, signal.SIGTERM), (signal.SIGINT, signal.SIGTERM))
        for case, environment in accessibility.items():
            for signal_numbers in quits:
                with self.subTest(accessibility=case, quits=[number.name for number in signal_numbers]):
                    address = os.path.join(folder, "session-" + "-".join(number.name for number in signal_numbers))
                    bus = SilentSocket(address)
                    self.addCleanup(bus.close)
                    program = Program(display, env={"DBUS_SESSION_BUS_ADDRESS": f"unix:path={address}", **environment})
                    self.addCleanup(program.stop)
                    bus.wait_for_connection()
                    self.stop_stuck(program, *signal_numbers, display=display)
                    bus.close()
                    os.unlink(address)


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
                self.assertEqual(program.left_behind(), [])


if __name__ == "__main__":
    unittest.main()
