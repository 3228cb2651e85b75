"""The program as a packager installs it: `cmake --install` into a prefix, with
and without DESTDIR. The installed program opens its window, and closing it
ends the program with 0."""

import os
import subprocess
import tempfile
import unittest

import harness
from harness import DisplayTestCase, wait_for

CMAKE = os.environ.get("ORVELANE_CMAKE", "cmake")


def install(prefix, component=None, destdir=None):
    command = [CMAKE, "--install", harness.BUILD_DIR, "--prefix", prefix]
    if component is not None:
        command += ["--component", component]
    environment = dict(os.environ)
    environment.pop("DESTDIR", None)
    if destdir is not None:
        environment["DESTDIR"] = destdir
    subprocess.run(command, env=environment, check=True, capture_output=True)


def installed_files(root):
    found = []
    for folder, _, files in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, name), root) for name in files]
    return sorted(found)


class Install(unittest.TestCase):
    def test_the_program_file_and_its_body_under_libexec_and_a_link_in_bin(self):
        with tempfile.TemporaryDirectory(prefix="orvelane-prefix-") as prefix:
            install(prefix)
            self.assertEqual(installed_files(prefix),
                             ["bin/orvelane", "libexec/orvelane/orvelane", "libexec/orvelane/orvelane.so"])
            self.assertEqual(os.readlink(os.path.join(prefix, "bin", "orvelane")), "../libexec/orvelane/orvelane")


class InstalledProgram(DisplayTestCase):
    def test_opens_its_window_and_ends_with_zero_once_closed(self):
        server = self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        # The loopback build, installed by the same rules as the program.
        for destdir in (False, True):
            with self.subTest(destdir=destdir), tempfile.TemporaryDirectory(prefix="orvelane-install-") as folder:
                if destdir:
                    prefix = "/opt/orvelane-test"
                    install(prefix, component="loopback", destdir=folder)
                    root = folder + prefix
                else:
                    install(folder, component="loopback")
                    root = folder
                with server.lock:
                    server.requests.clear()
                program = self.start(name=os.path.join(root, "bin", "orvelane-loopback"))
                window = program.window()
                wait_for(lambda: server.requested("/tarvin/"), what="the service page")
                program.close_from_window_manager(window)
                self.assertEqual(program.wait(), 0, program.stderr())


if __name__ == "__main__":
    unittest.main()
