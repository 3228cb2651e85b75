"""The service origin as a user sets it: the configure step keeps what a
browser can open, with a trailing slash dropped, and stops on anything else
with a message that names the setting and the form it takes."""

import os
import re
import subprocess
import tempfile
import unittest

CMAKE = os.environ["ORVELANE_CMAKE"]
SOURCE_DIR = os.environ["ORVELANE_SOURCE_DIR"]
CHECK = os.path.join(SOURCE_DIR, "cmake", "service_origin.cmake")
FORM = ("it takes the form http://host or https://host, with an optional :port and nothing after it "
        "(no user, path, query or fragment), for example https://scolaire.orvelane.fr.")

ACCEPTED = [
    ("https://scolaire.orvelane.fr", "https://scolaire.orvelane.fr"),
    ("https://scolaire.orvelane.fr/", "https://scolaire.orvelane.fr"),
    ("http://127.0.0.1:47861", "http://127.0.0.1:47861"),
    ("http://127.0.0.1:47861/", "http://127.0.0.1:47861"),
    ("http://localhost:1", "http://localhost:1"),
    ("https://a-b.example:65535", "https://a-b.example:65535"),
    ("https://[::1]:8443/", "https://[::1]:8443"),
    ("HTTPS://Scolaire.Example", "HTTPS://Scolaire.Example"),
    ("https://xn--cole-9oa.example", "https://xn--cole-9oa.example"),
]

REFUSED = [
    ("", "does not begin with http:// or https://"),
    ("scolaire.example", "does not begin with http:// or https://"),
    ("scolaire.example:443", "does not begin with http:// or https://"),
    ("javascript:alert(1)", "does not begin with http:// or https://"),
    ("ftp://scolaire.example", "does not begin with http:// or https://"),
    ("https:scolaire.example", "does not begin with http:// or https://"),
    (" https://scolaire.example", "does not begin with http:// or https://"),
    ("https://", "has no host"),
    ("https:///", "has no host"),
    ("https://:8443", "has no host"),
    ("https://user@scolaire.example", "carries user information"),
    ("https://user:secret@scolaire.example/", "carries user information"),
    ("https://scolaire.example/?q=1", "carries a query"),
    ("https://scolaire.example?q=1", "carries a query"),
    ("https://scolaire.example/#top", "carries a fragment"),
    ("https://scolaire.example/tarvin", "carries a path"),
    ("https://scolaire.example/tarvin/", "carries a path"),
    ("https://scolaire.example//", "carries a path"),
    ("https://sco laire.example/", "has a host other than"),
    ("https://scolaire.example ", "has a host other than"),
    ("https://scolaire.example\n", "has a host other than"),
    ("https://exa_mple.fr", "has a host other than"),
    ("https://école.example", "has a host other than"),
    ("https://.example", "has a host other than"),
    ("https://a..example", "has a host other than"),
    ("https://-a.example", "has a host other than"),
    ("https://a%41.example", "has a host other than"),
    ("https://a;b.example", "has a host other than"),
    ("https://[::1", "has a host other than"),
    ("https://scolaire.example:", "has a port other than a number from 1 to 65535"),
    ("https://scolaire.example:0", "has a port other than a number from 1 to 65535"),
    ("https://scolaire.example:08443", "has a port other than a number from 1 to 65535"),
    ("https://scolaire.example:65536", "has a port other than a number from 1 to 65535"),
    ("https://scolaire.example:99999999999999999999", "has a port other than a number from 1 to 65535"),
    ("https://scolaire.example:8a", "has a port other than a number from 1 to 65535"),
    ("https://[::1]8443", "has a host other than"),
]


def one_line(text):
    """CMake wraps and indents the lines of its messages."""
    return re.sub(r"\s+", " ", text).strip()


class ServiceOrigin(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.script = os.path.join(self.folder, "check.cmake")
        with open(self.script, "w", encoding="utf-8") as out:
            out.write(f'include("{CHECK}")\n'
                      'orvelane_check_service_origin(kept "$ENV{ORVELANE_TEST_ORIGIN}")\n'
                      'message("kept <${kept}>")\n')

    def check(self, origin):
        # Through the environment, which passes any text as it is.
        return subprocess.run([CMAKE, "-P", self.script], env={**os.environ, "ORVELANE_TEST_ORIGIN": origin},
                              capture_output=True, text=True, timeout=60)

    def test_origins_that_a_browser_can_open_are_kept_without_a_trailing_slash(self):
        for origin, kept in ACCEPTED:
            with self.subTest(origin=origin):
                result = self.check(origin)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, f"kept <{kept}>\n")

    def test_anything_else_stops_naming_the_setting_the_value_and_the_form(self):
        for origin, reason in REFUSED:
            with self.subTest(origin=origin):
                result = self.check(origin)
                self.assertNotEqual(result.returncode, 0)
                self.assertNotIn("kept <", result.stderr)
                self.assertIn(one_line(f'ORVELANE_SERVICE_ORIGIN "{origin}" {reason}'), one_line(result.stderr))
                self.assertIn(FORM, one_line(result.stderr))

    def configure(self, origin):
        build = os.path.join(self.folder, "build")
        result = subprocess.run([CMAKE, "-S", SOURCE_DIR, "-B", build, "-DORVELANE_TESTS=OFF",
                                 f"-DORVELANE_SERVICE_ORIGIN={origin}"],
                                capture_output=True, text=True, timeout=300)
        return build, result

    def test_the_configure_step_stops_on_a_refused_origin(self):
        build, result = self.configure("https://sco laire.example/")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('ORVELANE_SERVICE_ORIGIN "https://sco laire.example/" has a host other than',
                      one_line(result.stderr))
        self.assertFalse(os.path.exists(os.path.join(build, "programs", "orvelane")))

    def test_the_program_is_built_against_one_slash_before_tarvin(self):
        build, result = self.configure("https://scolaire.example:8443/")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(build, "programs", "orvelane", "service_address.cpp"), encoding="utf-8") as source:
            self.assertIn('service_address = "https://scolaire.example:8443/tarvin/";', source.read())
        with open(os.path.join(build, "programs", "orvelane", "embedded_assets.cpp.substitutions"),
                  encoding="utf-8") as substitutions:
            self.assertEqual(substitutions.read(), "ORVELANE_SERVICE_ADDRESS=https://scolaire.example:8443/tarvin/\n")


if __name__ == "__main__":
    unittest.main()
