"""The local app host under the web schemes, http://kiosque.localhost:<port>,
names the loopback interface, where anything may listen. Whatever listens
there is never reached: loads of that host are refused in every frame, and a
page that the window is sent to there comes from the program's own pages."""

import http.server
import json
import os
import signal
import threading
import time
import unittest
import urllib.parse

from harness import LOOPBACK_ORIGIN, DisplayTestCase, wait_for


class LoopbackServer:
    """A server on a free loopback port that records every connection made to
    it, before any request is read, and then every request. GET /?to=ADDRESS
    redirects to ADDRESS; any other request gets a page that tells the service
    it was shown."""

    def __init__(self):
        self.connections = []
        self.requests = []
        self.lock = threading.Lock()
        recorder = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                with recorder.lock:
                    recorder.requests.append(self.path)
                target = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("to")
                if target:
                    self.send_response(302)
                    self.send_header("Location", target[0])
                    self.send_header("Access-Control-Allow-Origin", "*")
                    self.end_headers()
                    return
                body = f'<p>network</p><script>fetch("{LOOPBACK_ORIGIN}/shown", {{method: "POST"}});</script>'.encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                self.wfile.write(body)

        class Server(http.server.ThreadingHTTPServer):
            def verify_request(self, request, client_address):
                with recorder.lock:
                    recorder.connections.append(client_address)
                return True

        self.httpd = Server(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def connection_count(self):
        with self.lock:
            return len(self.connections)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# A service page that asks for the local app host in every way a page can,
# waits for each answer, reports them, then sends the window there once; the
# embedded start page sends it back, and the page reports its return.
SERVICE_PAGE = """<!doctype html><meta charset="utf-8"><title>service</title><body><script>
const LOCAL = "http://kiosque.localhost:%(port)d";
const VIA_REDIRECT = "http://127.0.0.1:%(redirector)d/?to=";
const report = (path, value) => fetch(path, { method: "POST", body: JSON.stringify(value) });

if (sessionStorage.getItem("left")) {
  report("/returned", location.href);
} else {
  const element = (tag, properties) => new Promise((done) => {
    const node = Object.assign(document.createElement(tag), properties);
    node.onload = () => done("loaded");
    node.onerror = () => done("failed");
    document.body.appendChild(node);
  });
  const answered = (promise) => promise.then(() => "loaded", () => "failed");
  const loads = {
    image: element("img", { src: LOCAL + "/image.png" }),
    image_https_in_capitals: element("img", { src: "HTTPS://Kiosque.LOCALHOST:%(port)d/image.png" }),
    image_with_user: element("img", { src: "http://eleve:secret@kiosque.localhost:%(port)d/image.png" }),
    image_final_dot: element("img", { src: "http://kiosque.localhost.:%(port)d/image.png" }),
    image_redirected: element("img", { src: VIA_REDIRECT + encodeURIComponent(LOCAL + "/image.png") }),
    script: element("script", { src: LOCAL + "/script.js" }),
    style_sheet: element("link", { rel: "stylesheet", href: LOCAL + "/style.css" }),
    fetch: answered(fetch(LOCAL + "/data.json")),
    fetch_redirected: answered(fetch(VIA_REDIRECT + encodeURIComponent(LOCAL + "/data.json"))),
    xhr: new Promise((done) => {
      const request = new XMLHttpRequest();
      request.open("GET", LOCAL + "/data.json");
      request.onload = () => done("loaded");
      request.onerror = () => done("failed");
      request.send();
    }),
    websocket: new Promise((done) => {
      const socket = new WebSocket("ws://kiosque.localhost:%(port)d/socket");
      socket.onopen = () => done("loaded");
      socket.onerror = () => done("failed");
    }),
    worker_fetch: new Promise((done) => {
      new Worker("/tarvin/worker.js").onmessage = (message) => done(message.data);
    }),
  };
  // A refused frame stays on its first, empty document of the page's own
  // origin; a frame that the network filled would be of another origin.
  const frames = {
    frame: LOCAL + "/frame.html",
    frame_https: "https://kiosque.localhost:%(port)d/frame.html",
    frame_final_dot: "http://kiosque.localhost.:%(port)d/frame.html",
    frame_redirected: VIA_REDIRECT + encodeURIComponent(LOCAL + "/frame.html"),
    frame_that_navigates: "/tarvin/frame-navigates",
  };
  const nodes = Object.fromEntries(Object.entries(frames).map(([name, src]) => {
    const frame = Object.assign(document.createElement("iframe"), { src });
    document.body.appendChild(frame);
    return [name, frame];
  }));
  (async () => {
    const outcomes = {};
    for (const [name, load] of Object.entries(loads)) outcomes[name] = await load;
    await new Promise((done) => setTimeout(done, 2000));
    for (const [name, frame] of Object.entries(nodes)) {
      outcomes[name] = frame.contentDocument ? frame.contentDocument.URL : "a document of another origin";
    }
    await report("/report", outcomes);
    sessionStorage.setItem("left", "1");
    location.href = "HTTPS://Kiosque.LocalHost.:%(port)d/retour?x=1#haut";
  })();
}
</script>"""

WORKER = """fetch("http://kiosque.localhost:%(port)d/data.json").then(() => postMessage("loaded"),
                                                             () => postMessage("failed"));"""

# One image from the local host; the page reports whether it loaded.
IMAGE_PAGE = """<!doctype html><meta charset="utf-8"><title>service</title><body><script>
const image = new Image();
const report = (outcome) => fetch("/report", { method: "POST", body: outcome });
image.onload = () => report("loaded");
image.onerror = () => report("failed");
image.src = "http://kiosque.localhost:%(port)d/image.png";
</script>"""

# Root reads and writes past any folder's permissions; without that waiver a
# read-only folder is read-only to it too.
WITHOUT_ROOTS_WAIVER = ("setpriv", "--bounding-set=-dac_override,-dac_read_search", "--") if os.geteuid() == 0 else ()

FRAME_THAT_NAVIGATES = """<!doctype html><title>frame</title><script>
location.href = "http://kiosque.localhost:%(port)d/frame.html";
</script>"""


class LocalAppOrigin(DisplayTestCase):
    def listen(self):
        server = LoopbackServer()
        self.addCleanup(server.close)
        return server

    def test_the_local_host_is_refused_to_sub_resources_and_frames_and_pages_come_from_the_program(self):
        local = self.listen()
        redirector = self.listen()
        values = {"port": local.port, "redirector": redirector.port}
        service = self.serve({
            "/tarvin/": ("text/html", SERVICE_PAGE % values),
            "/tarvin/worker.js": ("text/javascript", WORKER % values),
            "/tarvin/frame-navigates": ("text/html", FRAME_THAT_NAVIGATES % values),
        })
        program, log = self.start_watched()
        program.window()

        outcomes = json.loads(service.wait_for_report())
        frame_navigates = f"{LOOPBACK_ORIGIN}/tarvin/frame-navigates"
        self.assertEqual(outcomes, {
            "image": "failed", "image_https_in_capitals": "failed", "image_with_user": "failed",
            "image_final_dot": "failed", "image_redirected": "failed", "script": "failed", "style_sheet": "failed",
            "fetch": "failed", "fetch_redirected": "failed", "xhr": "failed", "websocket": "failed",
            "worker_fetch": "failed", "frame": "about:blank", "frame_https": "about:blank",
            "frame_final_dot": "about:blank", "frame_redirected": "about:blank",
            "frame_that_navigates": frame_navigates,
        })
        # The redirects were asked for, and refused where they led.
        with redirector.lock:
            self.assertEqual(len(redirector.requests), 3, redirector.requests)

        # The window sent to the local host (here with the final dot of a fully
        # qualified name) gets the start page under the local app scheme, with
        # the same path, and comes back to the service.
        returned = json.loads(service.wait_for_report("/returned"))
        self.assertEqual(returned, f"{LOOPBACK_ORIGIN}/tarvin/")
        self.assertEqual(self.local_requests(log), ["kiosque://localhost/retour?x=1#haut"])
        self.assertEqual(local.connection_count(), 0)
        self.assertFalse(service.requested("/shown"))

    def test_a_window_redirected_to_the_local_host_comes_back_through_the_start_page(self):
        # The service sends the window to an address of its own, which
        # redirects it to the local host: the window gets the start page of the
        # same path, which sends it back, and nothing reaches the local host.
        local = self.listen()
        page = """<!doctype html><title>service</title><script>
        if (sessionStorage.getItem("left")) {
          fetch("/returned", { method: "POST", body: location.href });
        } else {
          sessionStorage.setItem("left", "1");
          location.href = "/tarvin/ailleurs";
        }
        </script>"""
        cases = (
            (302, f"http://kiosque.localhost:{local.port}/par-redirection?x=1"),
            (307, f"http://kiosque.localhost.:{local.port}/par-redirection?x=1"),
            (302, f"HTTP://Kiosque.LOCALHOST.:{local.port}/par-redirection?x=1"),
            (307, f"https://kiosque.localhost:{local.port}/par-redirection?x=1"),
        )
        service = self.serve({"/tarvin/": ("text/html", page)})
        for status, location in cases:
            with self.subTest(status=status, location=location):
                with service.lock:
                    service.redirects["/tarvin/ailleurs"] = (status, location)
                    service.requests.clear()
                    service.reports.clear()
                program, log = self.start_watched()
                program.window()
                self.assertEqual(service.wait_for_report("/returned"), f"{LOOPBACK_ORIGIN}/tarvin/")
                self.assertTrue(service.requested("/tarvin/ailleurs"))
                self.assertEqual(self.local_requests(log), ["kiosque://localhost/par-redirection?x=1"])
                self.assertEqual(local.connection_count(), 0)
                program.stop()

    def test_a_window_redirected_to_the_local_host_by_another_site_also_comes_back(self):
        local = self.listen()
        redirector = self.listen()
        target = urllib.parse.quote(f"http://kiosque.localhost:{local.port}/par-redirection", safe="")
        redirect = f"http://127.0.0.1:{redirector.port}/?to={target}"
        page = f"""<!doctype html><title>service</title><script>
        if (sessionStorage.getItem("left")) fetch("/returned", {{ method: "POST", body: location.href }});
        else {{ sessionStorage.setItem("left", "1"); location.href = {json.dumps(redirect)}; }}
        </script>"""
        service = self.serve({"/tarvin/": ("text/html", page)})
        program, log = self.start_watched()
        program.window()
        self.assertEqual(service.wait_for_report("/returned"), f"{LOOPBACK_ORIGIN}/tarvin/")
        self.assertEqual(len(redirector.requests), 1, redirector.requests)
        self.assertEqual(self.local_requests(log), ["kiosque://localhost/par-redirection"])
        self.assertEqual(local.connection_count(), 0)
        self.assertFalse(service.requested("/shown"))

    def test_where_the_rules_cannot_be_kept_they_are_in_force_all_the_same(self):

        cases = {
            "a file in place of the cache folder": lambda folder: file_at(os.path.join(folder, "cache")),
            "a file in place of the rules' folder": lambda folder: file_at(
                os.path.join(folder, "cache", "content-filters")),
            "a read-only data folder": self.read_only,
            "a read-only cache folder": lambda folder: self.read_only(os.path.join(folder, "cache")),
        }
        local = self.listen()
        service = self.serve({"/tarvin/": ("text/html", IMAGE_PAGE % {"port": local.port})})
        for case, prepare in cases.items():
            with self.subTest(case):
                with service.lock:
                    service.reports.clear()
                data_home = self.folder()
                prepare(os.path.join(data_home, "app.orvelane.desktop"))
                temporary = self.folder()
                program = self.start(env={"XDG_DATA_HOME": data_home, "TMPDIR": temporary},
                                     prefix=WITHOUT_ROOTS_WAIVER)
                self.assertEqual(service.wait_for_report(), "failed")
                self.assertIsNone(program.process.poll())
                self.assertEqual(local.connection_count(), 0)
                self.assertIn("the rules that keep the network away from the local app host cannot be kept in "
                              f"{data_home}/app.orvelane.desktop/cache/content-filters", program.stderr())
                # The temporary store is gone once the rules are in force; the
                # run's own temporary folder goes with the run.
                [run_folder] = os.listdir(temporary)
                self.assertEqual(os.listdir(os.path.join(temporary, run_folder)), [])
                program.stop()
                self.assertEqual(os.listdir(temporary), [])

    def test_without_any_store_for_the_rules_nothing_loads(self):
        data_home = self.folder()
        folder = os.path.join(data_home, "app.orvelane.desktop")
        os.makedirs(folder)
        with open(os.path.join(folder, "cache"), "w", encoding="utf-8"):
            pass
        missing = os.path.join(data_home, "no-such-folder")
        service = self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        program = self.start(env={"XDG_DATA_HOME": data_home, "TMPDIR": missing})
        self.assertEqual(program.wait(60), 101)
        self.assertIn(f"cannot compile the rules that keep the network away from the local app host: in "
                      f"{folder}/cache/content-filters: ", program.stderr())
        self.assertIn("; and no temporary folder: ", program.stderr())
        self.assertIn(missing, program.stderr())
        with service.lock:
            self.assertEqual(service.requests, [])

    def test_the_first_page_waits_until_the_rules_are_in_force(self):
        # A first run compiles the rules and keeps them with the engine's cache.
        data_home = self.folder()
        service = self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        first = self.start(env={"XDG_DATA_HOME": data_home})
        wait_for(lambda: service.requested("/tarvin/"), what="the first run's page")
        first.stop()
        folder = os.path.join(data_home, "app.orvelane.desktop", "cache", "content-filters")
        [stored] = os.listdir(folder)

        # The next run finds a pipe in their place, whose opening holds the
        # engine until the test opens the other end.
        pipe = os.path.join(folder, stored)
        os.remove(pipe)
        os.mkfifo(pipe)
        with service.lock:
            service.requests.clear()
        program = self.start(env={"XDG_DATA_HOME": data_home})
        program.window()
        time.sleep(2)
        with service.lock:
            self.assertEqual(service.requests, [])
        # Opening the other end succeeds only while the engine waits on the
        # pipe; then it reads nothing, compiles the rules again, and the page
        # loads.
        os.close(os.open(pipe, os.O_WRONLY | os.O_NONBLOCK))
        wait_for(lambda: service.requested("/tarvin/"), what="the page")


def file_at(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8"):
        pass


class NothingLeftBehind(DisplayTestCase):
    """However a run ends, it leaves nothing in the temporary folder: not the
    temporary store of a run whose store cannot be written, and not the
    engine's work files of a compilation under way. What a run that did not
    reach its ending left, the next start removes, and never what another
    running instance uses."""

    RUN_PREFIX = "kiosque-run-"
    STORE_PREFIX = "kiosque-content-filters-"

    def unwritable_store(self, case):
        """A data folder whose rules' store cannot be written."""
        data_home = self.folder()
        folder = os.path.join(data_home, "app.orvelane.desktop")
        if case == "a file in place of the store":
            file_at(os.path.join(folder, "cache", "content-filters"))
        else:
            self.read_only(folder)
        return data_home

    def start_with(self, data_home, temporary):
        return self.start(env={"XDG_DATA_HOME": data_home, "TMPDIR": temporary}, prefix=WITHOUT_ROOTS_WAIVER)

    def held_while(self, data_home, temporary, prefix):
        """The program, started on `data_home`, held (SIGSTOP) while an entry
        `prefix`… of its own temporary folder exists (the temporary store, the
        engine's work file), and that folder. Such an entry lives for
        milliseconds: a start whose entry was missed, or gone before the stop,
        is tried again on a new data folder (`data_home` is called for one)."""
        for _ in range(10):
            before = set(os.listdir(temporary))
            program = self.start_with(data_home(), temporary)
            run_folder = wait_for(lambda: next((os.path.join(temporary, name) for name in os.listdir(temporary)
                                                if name.startswith(self.RUN_PREFIX) and name not in before), None),
                                  what="the program's temporary folder")
            entry = None
            deadline = time.monotonic() + 10
            while entry is None and time.monotonic() < deadline:
                try:
                    entry = next((name for name in os.listdir(run_folder) if name.startswith(prefix)), None)
                except FileNotFoundError:
                    break
                time.sleep(0.0002)
            if entry is not None:
                program.process.send_signal(signal.SIGSTOP)
                if os.path.exists(os.path.join(run_folder, entry)):
                    return program, run_folder
                program.process.send_signal(signal.SIGCONT)
            program.stop()
        self.fail(f"never held while an entry {prefix}… of the program's temporary folder existed")

    def quit_while(self, data_home, temporary, prefix, signal_number):
        """A quit that comes while an entry `prefix`… exists, as held_while."""
        program, _ = self.held_while(data_home, temporary, prefix)
        program.process.send_signal(signal_number)
        program.process.send_signal(signal.SIGCONT)
        return program

    def test_a_quit_while_the_temporary_store_lives_leaves_nothing(self):
        self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        for case in ("a file in place of the store", "a read-only data folder"):
            for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGTERM):
                with self.subTest(case=case, signal=signal_number.name):
                    temporary = self.folder()
                    program = self.quit_while(lambda: self.unwritable_store(case), temporary, self.STORE_PREFIX,
                                              signal_number)
                    self.assertEqual(program.wait(), 0, program.stderr())
                    self.assertEqual(os.listdir(temporary), [])

    def test_a_window_closed_while_the_temporary_store_lives_leaves_nothing(self):
        self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        temporary = self.folder()
        # Held where it is while the user closes the window, then let go.
        program, _ = self.held_while(lambda: self.unwritable_store("a read-only data folder"), temporary,
                                     self.STORE_PREFIX)
        try:
            window = program.window()
            self.display.run("xdotool", "windowactivate", str(window), check=False)
            time.sleep(0.5)
            self.display.run("xdotool", "key", "--clearmodifiers", "alt+F4", check=False)
            time.sleep(0.5)
        finally:
            program.process.send_signal(signal.SIGCONT)
        self.assertEqual(program.wait(), 0, program.stderr())
        self.assertEqual(os.listdir(temporary), [])

    def test_a_quit_while_the_engine_compiles_leaves_its_work_file_nowhere_and_keeps_the_rules(self):
        service = self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        for signal_number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signal_number.name):
                data_homes = []

                def first_start():
                    data_homes.append(self.folder())
                    return data_homes[-1]

                temporary = self.folder()
                program = self.quit_while(first_start, temporary, "ContentRuleList", signal_number)
                data_home = data_homes[-1]
                self.assertEqual(program.wait(), 0, program.stderr())
                self.assertEqual(os.listdir(temporary), [])
                # The rules were compiled to the end, and kept: the next run reads them.
                store = os.path.join(data_home, "app.orvelane.desktop", "cache", "content-filters")
                self.assertEqual(len(os.listdir(store)), 1, os.listdir(store))
                with service.lock:
                    service.requests.clear()
                again = self.start_with(data_home, temporary)
                wait_for(lambda: service.requested("/tarvin/"), what="the page")
                again.stop()
                self.assertEqual(os.listdir(temporary), [])

    def test_the_next_start_removes_what_a_killed_run_left_and_never_what_a_running_one_uses(self):
        service = self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        temporary = self.folder()
        # Killed while its temporary store lives; held there first, as a run
        # still at work.
        killed, left = self.held_while(lambda: self.unwritable_store("a read-only data folder"), temporary,
                                       self.STORE_PREFIX)
        left_behind = sorted(os.path.relpath(os.path.join(folder, name), temporary)
                             for folder, folders, files in os.walk(temporary) for name in folders + files)

        # Another run, while that one lives, leaves it as it is.
        other = self.start_with(self.unwritable_store("a file in place of the store"), temporary)
        wait_for(lambda: service.requested("/tarvin/"), what="the other run's page")
        other.stop()
        self.assertEqual(sorted(os.path.relpath(os.path.join(folder, name), temporary)
                                for folder, folders, files in os.walk(temporary) for name in folders + files),
                         left_behind)

        killed.process.kill()
        killed.wait()
        # The next start removes it, whether its own store can be written or not.
        for case in ("a writable store", "a read-only data folder"):
            with self.subTest(case):
                if case != "a writable store":
                    # As a killed run leaves it, once more.
                    file_at(os.path.join(left, "ContentRuleList-AbC123"))
                data_home = self.folder() if case == "a writable store" else self.unwritable_store(case)
                program = self.start_with(data_home, temporary)
                wait_for(lambda: not os.path.exists(left), what="the killed run's folder to go")
                program.stop()
                self.assertEqual(os.listdir(temporary), [])


if __name__ == "__main__":
    unittest.main()
