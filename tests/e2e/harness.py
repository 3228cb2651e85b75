"""The real program in a real window: a virtual display with a window manager,
the program started from the build tree, and a test server on 127.0.0.1."""

import http.server
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

BUILD_DIR = os.environ.get("ORVELANE_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
LOOPBACK_ORIGIN = os.environ.get("ORVELANE_LOOPBACK_ORIGIN", "http://127.0.0.1:47831")


def program(name="orvelane-loopback"):
    return os.path.join(BUILD_DIR, name)


def wait_for(condition, timeout=30.0, interval=0.1, what="a condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


def resident_kib(pid, field="VmRSS"):
    """The resident memory of a process, in KiB; 0 once it is gone. At its
    peak with field "VmHWM"."""
    try:
        with open(f"/proc/{pid}/status", encoding="utf-8") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Display:
    """Xvfb on a free display number, with openbox as window manager."""

    def __init__(self, width=1920, height=1080, window_manager=True):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.name = ":" + numbers.readline().strip()
        self.window_manager = None
        if window_manager:
            self.start_window_manager()

    def start_window_manager(self):
        """openbox, started again should it end before it manages the screen;
        what it said goes into the failure if it never does."""
        said = tempfile.TemporaryFile()
        starts = 0

        def managing():
            nonlocal starts
            if self.window_manager is None or (self.window_manager.poll() is not None and starts < 3):
                starts += 1
                self.window_manager = subprocess.Popen(["openbox"], env=self.env(), stdout=subprocess.DEVNULL,
                                                       stderr=said)
            return "_NET_SUPPORTING_WM_CHECK" in self.run("xprop", "-root", check=False)

        try:
            wait_for(managing, what="the window manager")
        except AssertionError as failure:
            said.seek(0)
            raise AssertionError(f"{failure}; openbox started {starts} times and said: "
                                 f"{said.read().decode('utf-8', 'replace')!r}") from None
        finally:
            said.close()

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        env.update(extra)
        return env

    def run(self, *command, check=True):
        result = subprocess.run(list(command), env=self.env(), capture_output=True, text=True)
        if check and result.returncode != 0:
            raise AssertionError(f"{command} failed: {result.stderr}")
        return result.stdout

    def window_exists(self, window):
        return subprocess.run(["xwininfo", "-id", str(window)], env=self.env(), capture_output=True).returncode == 0

    def windows_named(self, name):
        out = self.run("xdotool", "search", "--name", f"^{name}$", check=False)
        return [int(w) for w in out.split()]

    def close(self):
        for process in (self.window_manager, self.xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()


class Program:
    """The program started on a display, with a data folder of its own."""

    def __init__(self, display, name="orvelane-loopback", env=None, args=(), without_stderr=False, prefix=()):
        self.display = display
        self.data_home = tempfile.mkdtemp(prefix="orvelane-data-")
        # A temporary folder of its own, to see what it leaves there.
        self.temporary = tempfile.mkdtemp(prefix="orvelane-tmp-")
        environment = display.env(XDG_DATA_HOME=self.data_home) if display else dict(os.environ)
        if display is None:
            environment.pop("DISPLAY", None)
            environment["XDG_DATA_HOME"] = self.data_home
        environment["TMPDIR"] = self.temporary
        # A value of None takes the variable out.
        for variable, value in (env or {}).items():
            if value is None:
                environment.pop(variable, None)
            else:
                environment[variable] = value
        self.stderr_file = tempfile.TemporaryFile()
        # Without standard error: descriptor 2 closed, as some launchers start programs.
        # `prefix`: a command that runs the program, such as setpriv.
        self.process = subprocess.Popen([*prefix, program(name), *args], env=environment, stdout=subprocess.DEVNULL,
                                        stderr=None if without_stderr else self.stderr_file,
                                        preexec_fn=(lambda: os.close(2)) if without_stderr else None)

    def window(self, timeout=30.0):
        return wait_for(lambda: self.display.windows_named("ORVELANE"), timeout=timeout,
                        what="the ORVELANE window")[0]

    def wait(self, timeout=30.0):
        return self.process.wait(timeout)

    def stderr(self):
        if self.stderr_file.closed:
            return ""
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode("utf-8", "replace")

    def close_from_window_manager(self, window):
        """Alt+F4, the window manager's close, as a user would: on a busy
        machine the window may not have the focus yet when the keys come, and
        then the user presses them again. Returns once the window is gone, or
        after the third try; whether the program then ends is the caller's to
        check."""
        for _ in range(3):
            self.display.run("xdotool", "windowactivate", "--sync", str(window), check=False)
            self.display.run("xdotool", "key", "--clearmodifiers", "alt+F4", check=False)
            try:
                wait_for(lambda: not self.display.window_exists(window), timeout=10, what="the window to close")
                return
            except AssertionError:
                pass

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.stderr_file.close()
        shutil.rmtree(self.data_home, ignore_errors=True)
        shutil.rmtree(self.temporary, ignore_errors=True)

    def left_behind(self):
        """What the program left in its temporary folder."""
        return os.listdir(self.temporary)


class ServiceServer:
    """A stand-in for the service on the loopback origin of the test build.
    `pages` maps a path to (content type, body), `redirects` a path to (status,
    location); every request is recorded, and a page may POST what it found to
    /report."""

    def __init__(self, pages=None, redirects=None):
        self.pages = dict(pages or {})
        self.redirects = dict(redirects or {})
        self.requests = []
        self.reports = []
        self.set_cookie = None  # a Set-Cookie value sent with every page
        self.cookies_seen = []  # the Cookie headers that came in
        self.lock = threading.Lock()
        server = self
        parsed = urllib.parse.urlsplit(LOOPBACK_ORIGIN)

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                with server.lock:
                    server.requests.append(self.path)
                    if self.headers.get("Cookie"):
                        server.cookies_seen.append(self.headers.get("Cookie"))
                path = urllib.parse.urlsplit(self.path).path
                if path in server.redirects:
                    status, location = server.redirects[path]
                    self.send_response(status)
                    self.send_header("Location", location)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                page = server.pages.get(path)
                if page is None:
                    self.send_response(404)
                    self.end_headers()
                    return
                content_type, body = page
                data = body.encode("utf-8") if isinstance(body, str) else body
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                if server.set_cookie:
                    self.send_header("Set-Cookie", server.set_cookie)
                self.end_headers()
                self.wfile.write(data)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length).decode("utf-8", "replace")
                with server.lock:
                    server.requests.append(self.path)
                    server.reports.append((self.path, body))
                self.send_response(204)
                self.end_headers()

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.httpd = http.server.ThreadingHTTPServer((parsed.hostname, parsed.port), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def requested(self, path):
        with self.lock:
            return any(urllib.parse.urlsplit(p).path == path for p in self.requests)

    def wait_for_report(self, path="/report", timeout=60.0):
        def found():
            with self.lock:
                for report_path, body in self.reports:
                    if report_path == path:
                        return body
            return None
        return wait_for(found, timeout=timeout, what=f"a report at {path}")

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class DisplayTestCase(unittest.TestCase):
    """A display for each test; programs and servers are stopped after it."""

    display_size = (1920, 1080)

    def setUp(self):
        self.display = Display(*self.display_size)
        self.addCleanup(self.display.close)

    def start(self, name="orvelane-loopback", env=None, args=(), without_stderr=False, prefix=()):
        running = Program(self.display, name=name, env=env, args=args, without_stderr=without_stderr, prefix=prefix)
        self.addCleanup(running.stop)
        return running

    def folder(self):
        """A new folder, removed after the test."""
        folder = tempfile.mkdtemp(prefix="orvelane-test-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return folder

    def read_only(self, path):
        """`path` made a read-only folder for the test's time."""
        os.makedirs(path, exist_ok=True)
        os.chmod(path, 0o555)
        self.addCleanup(os.chmod, path, 0o755)

    def serve(self, pages=None, redirects=None):
        server = ServiceServer(pages, redirects)
        self.addCleanup(server.close)
        return server

    def start_watched(self, name="orvelane-loopback"):
        """The program with the local-scheme probe: returns it and the log in
        which the probe writes the address of each local-scheme request."""
        log = os.path.join(self.folder(), "local-scheme.log")
        probe = os.path.join(BUILD_DIR, "local_scheme_probe.so")
        self.assertTrue(os.path.exists(probe), probe)
        return self.start(name=name, env={"LD_PRELOAD": probe, "KIOSQUE_PROBE_LOG": log}), log

    @staticmethod
    def local_requests(log):
        if not os.path.exists(log):
            return []
        with open(log, encoding="utf-8") as lines:
            return [line.rstrip("\n") for line in lines]
