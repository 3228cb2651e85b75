"""The service origin as a user sets it: the configure step keeps what the
web engine opens, with a trailing slash dropped, and stops on anything else
with a message that names the setting, the reason and the form it takes.
(tests/e2e/test_service_origin_engine.py puts the engine itself beside it.)"""

import os
import re
import subprocess
import tempfile
import unittest

CMAKE = os.environ["ORVELANE_CMAKE"]
SOURCE_DIR = os.environ["ORVELANE_SOURCE_DIR"]
CHECK = os.path.join(SOURCE_DIR, "cmake", "service_origin.cmake")
HOST_NAME_CHECK = os.environ["ORVELANE_HOST_NAME_CHECK"]
FORM = ("it takes the form http://host or https://host, with an optional :port and nothing after it "
        "(no user, path, query or fragment), for example https://scolaire.orvelane.fr.")

ACCEPTED = [
    ("https://scolaire.orvelane.fr", "https://scolaire.orvelane.fr"),
    ("https://scolaire.orvelane.fr/", "https://scolaire.orvelane.fr"),
    ("http://127.0.0.1:47861", "http://127.0.0.1:47861"),
    ("http://127.0.0.1:47861/", "http://127.0.0.1:47861"),
    ("http://localhost:2", "http://localhost:2"),
    ("http://127.0.0.1:6670", "http://127.0.0.1:6670"),  # beside the bad ports 6665 to 6669
    ("https://a-b.example:65535", "https://a-b.example:65535"),
    ("https://[::1]:8443/", "https://[::1]:8443"),
    ("HTTPS://Scolaire.Example", "HTTPS://Scolaire.Example"),
    ("https://xn--cole-9oa.example", "https://xn--cole-9oa.example"),
    ("https://XN--CLE-9OA.Example:8443", "https://XN--CLE-9OA.Example:8443"),
    ("https://xn--ls8h.example", "https://xn--ls8h.example"),  # an emoji: not IDNA2008, but the engine opens it
    ("https://xn--4dbc.a-b.example/", "https://xn--4dbc.a-b.example"),  # right to left, then left to right
    ("https://xn----bga.ab--cd.example", "https://xn----bga.ab--cd.example"),  # hyphens are DNS's business
    ("https://[::1]", "https://[::1]"),
    ("https://[2001:db8::1]/", "https://[2001:db8::1]"),
    ("https://[2001:DB8:0:0:0:0:0:1]:443", "https://[2001:DB8:0:0:0:0:0:1]:443"),
    ("http://[::ffff:127.0.0.1]:8080", "http://[::ffff:127.0.0.1]:8080"),
    ("https://[1:2:3:4:5:6:7::]", "https://[1:2:3:4:5:6:7::]"),
    ("https://[::2:3:4:5:6:7:8]", "https://[::2:3:4:5:6:7:8]"),
    ("https://[1:2:3:4:5:6:1.2.3.4]", "https://[1:2:3:4:5:6:1.2.3.4]"),
    ("https://[::]", "https://[::]"),
    ("http://[::]:8080/", "http://[::]:8080"),
    ("http://[::ffff:0.0.0.0]:8080", "http://[::ffff:0.0.0.0]:8080"),
    ("http://10.0.0.1", "http://10.0.0.1"),
    ("http://255.255.255.255:80", "http://255.255.255.255:80"),
    ("http://0.0.0.1:8080", "http://0.0.0.1:8080"),
    ("http://0.255.255.255", "http://0.255.255.255"),
    ("https://1a.example.x1", "https://1a.example.x1"),
    ("https://a.0xg", "https://a.0xg"),
    ("https://kiosque.localhost.example", "https://kiosque.localhost.example"),
    ("https://" + "a" * 63 + ".example", "https://" + "a" * 63 + ".example"),
    ("https://" + ("a" * 63 + ".") * 3 + "b" * 61, "https://" + ("a" * 63 + ".") * 3 + "b" * 61),  # 253
]

NOT_IPV6 = "has a bracketed host that is not an IPv6 address"
NOT_IPV4 = ("has a host that ends in a number but is not an IPv4 address of four numbers from 0 to 255 "
            "(without leading zeros)")
BAD_PORT = "has the port {}, one that the web engine refuses to connect to"
ZERO_HOST = "has the host 0.0.0.0, which the web engine refuses to open"
NOT_IDNA = "has a host whose xn-- labels are not a valid internationalised name, which the web engine cannot open"
LOCAL = ("names the local app host kiosque.localhost, under which the program serves its own pages; "
         "the service is never there")
NOT_ASCII = ("has a host with characters beyond ASCII: write the host in ASCII, a name in its xn-- form "
             "(for example xn--cole-9oa.example for école.example)")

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
    ("https://école.example", NOT_ASCII),
    ("https://例え.jp:8443", NOT_ASCII),
    ("https://scolaire.example.", "has a host other than"),
    ("https://" + "a" * 64 + ".example", "has a host other than"),
    ("https://" + ("a" * 63 + ".") * 3 + "b" * 62, "has a host other than"),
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
    ("http://localhost:1", BAD_PORT.format(1)),
    ("https://scolaire.example:6667/", BAD_PORT.format(6667)),
    ("http://[::1]:10080", BAD_PORT.format(10080)),
    ("http://0.0.0.0", ZERO_HOST),
    ("http://0.0.0.0:8080/", ZERO_HOST),
    ("http://0.0.0.0:6667", ZERO_HOST),
    ("https://xn--a.example", NOT_IDNA),
    ("https://xn--zz.example:8443", NOT_IDNA),
    ("https://xn--abc.example", NOT_IDNA),
    ("https://scolaire.XN--ZZ.example", NOT_IDNA),
    ("https://xn--dca.example", NOT_IDNA),  # a capital É
    ("https://xn--1ug.example", NOT_IDNA),  # a zero-width joiner alone
    ("https://xn--4dbc.1a.example", NOT_IDNA),  # right to left beside a label that begins with a digit
    ("https://xn--zz.example:6667", NOT_IDNA),  # the host before the port
    ("https://[::1]8443", "has a host other than"),
    ("https://[::1]/x", "carries a path"),
    ("https://[.]:8443", NOT_IPV6),
    ("https://[1.2.3.4]", NOT_IPV6),
    ("https://[12345::]", NOT_IPV6),
    ("https://[:]:8443", NOT_IPV6),
    ("https://[]", NOT_IPV6),
    ("https://[:::1]", NOT_IPV6),
    ("https://[1::2::3]", NOT_IPV6),
    ("https://[1:2:3:4:5:6:7]", NOT_IPV6),
    ("https://[1:2:3:4:5:6:7:8:9]", NOT_IPV6),
    ("https://[1:2:3:4:5:6:7:8::]", NOT_IPV6),
    ("https://[::1.2.3.04]", NOT_IPV6),
    ("https://[::1.2.3.4:5]", NOT_IPV6),
    ("https://[fe80::1%25eth0]", NOT_IPV6),
    ("https://[v1.fe]", NOT_IPV6),
    ("https://[1:2:3:4;5:6:7:8]", NOT_IPV6),
    ("http://999.1.1.1", NOT_IPV4),
    ("http://256.0.0.1:8080", NOT_IPV4),
    ("http://1.2.3", NOT_IPV4),
    ("http://1.2.3.4.5", NOT_IPV4),
    ("http://010.0.0.1", NOT_IPV4),
    ("http://2130706433", NOT_IPV4),
    ("https://scolaire.123", NOT_IPV4),
    ("https://scolaire.0x1F", NOT_IPV4),
    ("http://kiosque.localhost:8080", LOCAL),
    ("https://kiosque.localhost", LOCAL),
    ("http://KIOSQUE.LocalHost/", LOCAL),
    ("http://kiosque.localhost.:8080", LOCAL),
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
            # A script cannot build the check of xn-- labels: it is given the test build's.
            out.write(f'include("{CHECK}")\n'
                      'orvelane_check_service_origin(kept "$ENV{ORVELANE_TEST_ORIGIN}")\n'
                      'message("kept <${kept}>")\n')

    def check(self, origin):
        # Through the environment, which passes any text as it is.
        return subprocess.run([CMAKE, f"-DORVELANE_HOST_NAME_CHECK={HOST_NAME_CHECK}", "-P", self.script],
                              env={**os.environ, "ORVELANE_TEST_ORIGIN": origin},
                              capture_output=True, text=True, timeout=60)

    def test_origins_that_the_engine_opens_are_kept_without_a_trailing_slash(self):
        for origin, kept in ACCEPTED:
            with self.subTest(origin=origin):
                result = self.check(origin)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, f"kept <{kept}>\n")

    def test_the_program_opens_every_origin_kept_as_it_was_written(self):
        # As the context's build reads the address: a kept origin that the
        # program refused would stop it at start.
        for _, kept in ACCEPTED:
            with self.subTest(origin=kept):
                result = subprocess.run([os.environ["ORVELANE_MAIN_WINDOW_URL"], f"{kept}/tarvin/"],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                scheme, rest = kept.split("://", 1)
                self.assertEqual(result.stdout, f"{scheme.lower()}://{rest}/tarvin/\n")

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
        for origin, reason in [("https://sco laire.example/", "has a host other than"),
                               ("http://127.0.0.1:6667", BAD_PORT.format(6667)),
                               ("https://xn--zz.example", NOT_IDNA)]:  # checked by the program it builds
            with self.subTest(origin=origin):
                build, result = self.configure(origin)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(one_line(f'ORVELANE_SERVICE_ORIGIN "{origin}" {reason}'), one_line(result.stderr))
                self.assertFalse(os.path.exists(os.path.join(build, "programs", "orvelane")))

    def test_the_program_is_built_against_one_slash_before_tarvin(self):
        for origin, address in [("https://scolaire.example:8443/", "https://scolaire.example:8443/tarvin/"),
                                ("https://[::1]", "https://[::1]/tarvin/"),
                                ("https://xn--cole-9oa.example/", "https://xn--cole-9oa.example/tarvin/")]:
            with self.subTest(origin=origin):
                build, result = self.configure(origin)
                self.assertEqual(result.returncode, 0, result.stderr)
                generated = os.path.join(build, "programs", "orvelane")
                with open(os.path.join(generated, "service_address.cpp"), encoding="utf-8") as source:
                    self.assertIn(f'service_address = "{address}";', source.read())
                with open(os.path.join(generated, "embedded_assets.cpp.substitutions"),
                          encoding="utf-8") as substitutions:
                    self.assertEqual(substitutions.read(), f"ORVELANE_SERVICE_ADDRESS={address}\n")


if __name__ == "__main__":
    unittest.main()
