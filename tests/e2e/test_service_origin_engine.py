"""The configure step refuses exactly the service origins that the web engine
will not open: each origin of a table of ports, hosts of 0.0.0.0/8 and xn--
names goes through the configure step's check, and its address (the origin
followed by /tarvin/) is loaded by a bare WebKitGTK web view, address_probe,
on a virtual display. Names under .localhost reach the loopback interface
without a name server."""

import concurrent.futures
import os
import re
import subprocess
import tempfile
import unittest

import harness
from harness import Display

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECK = os.path.join(SOURCE_DIR, "cmake", "service_origin.cmake")
CMAKE = os.environ.get("ORVELANE_CMAKE", "cmake")

# The "bad ports" of the Fetch standard.
BAD_PORTS = [
    1, 7, 9, 11, 13, 15, 17, 19, 20, 21, 22, 23, 25, 37, 42, 43, 53, 69, 77, 79, 87, 95, 101, 102, 103, 104, 109,
    110, 111, 113, 115, 117, 119, 123, 135, 137, 139, 143, 161, 179, 389, 427, 465, 512, 513, 514, 515, 526, 530,
    531, 532, 540, 548, 554, 556, 563, 587, 601, 636, 989, 990, 993, 995, 1719, 1720, 1723, 2049, 3659, 4045, 4190,
    5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080,
]
# The neighbours of each that are not bad ports themselves, and the usual ones.
OTHER_PORTS = sorted(({port + step for port in BAD_PORTS for step in (-1, 1)} | {80, 443, 3000, 8080, 65535})
                     - set(BAD_PORTS) - {0})

BAD_PORT = "has the port {}, one that the web engine refuses to connect to"
ZERO_HOST = "has the host 0.0.0.0, which the web engine refuses to open"
NOT_IDNA = "has a host whose xn-- labels are not a valid internationalised name, which the web engine cannot open"

# Origin, how the engine takes its address, and the configure step's reason
# for refusing it (None: kept).
CASES = (
    [(f"http://127.0.0.1:{port}", "refused", BAD_PORT.format(port)) for port in BAD_PORTS]
    + [(f"http://127.0.0.1:{port}", "went", None) for port in OTHER_PORTS]
    + [
        ("http://0.0.0.0", "refused", ZERO_HOST),
        ("http://0.0.0.0:47000", "refused", ZERO_HOST),
        ("http://0.0.0.1:47000", "went", None),
        ("http://0.1.2.3:47000", "went", None),
        ("http://0.255.255.255:47000", "went", None),
        ("http://[::]:47000", "went", None),
        ("http://[::ffff:0.0.0.0]:47000", "went", None),
        ("http://xn--cole-9oa.localhost:47000", "went", None),
        ("http://XN--CLE-9OA.localhost:47000", "went", None),
        ("http://xn--ls8h.localhost:47000", "went", None),  # an emoji, which IDNA2008 alone would refuse
        ("http://xn--zca.localhost:47000", "went", None),  # ß, kept as it is
        ("http://xn--4dbc.localhost:47000", "went", None),  # right to left
        ("http://xn--4dbc.a1.localhost:47000", "went", None),
        ("http://xn----bga.localhost:47000", "went", None),  # "-é": hyphens are DNS's business
        ("http://xn----9fa.localhost:47000", "went", None),  # "é-"
        ("http://xn--ab---epa.localhost:47000", "went", None),  # "ab--é"
        ("http://xn--cole-9oa.ab--cd.localhost:47000", "went", None),
        ("http://xn--a.localhost:47000", "cannot-show", NOT_IDNA),
        ("http://xn--zz.localhost:47000", "cannot-show", NOT_IDNA),  # not Punycode
        ("http://xn--abc.localhost:47000", "cannot-show", NOT_IDNA),
        ("http://xn--99999999999.localhost:47000", "cannot-show", NOT_IDNA),  # beyond any code point
        ("http://a.XN--ZZ.localhost:47000", "cannot-show", NOT_IDNA),
        ("http://xn--dca.localhost:47000", "cannot-show", NOT_IDNA),  # a capital É
        ("http://xn--mi7c.localhost:47000", "cannot-show", NOT_IDNA),  # a full-width a
        ("http://xn--a-xbb.localhost:47000", "cannot-show", NOT_IDNA),  # "a" and a combining accent: not NFC
        ("http://xn--1ug.localhost:47000", "cannot-show", NOT_IDNA),  # a zero-width joiner alone
        ("http://xn--ab-m1t.localhost:47000", "cannot-show", NOT_IDNA),  # one between two letters
        ("http://xn--a-ymc.localhost:47000", "cannot-show", NOT_IDNA),  # right to left, then a Latin letter
        ("http://xn--1-0hc.localhost:47000", "cannot-show", NOT_IDNA),  # a digit, then right to left
        ("http://xn--4dbc.1a.localhost:47000", "cannot-show", NOT_IDNA),  # beside a label that begins with one
    ]
)

FORM = "it takes the form http://host or https://host"


def one_line(text):
    """CMake wraps and indents the lines of its messages."""
    return re.sub(r"\s+", " ", text).strip()


class ServiceOriginAndEngine(unittest.TestCase):
    def configure_check(self, script, origin):
        """The configure step's reason for refusing the origin, or None."""
        result = subprocess.run(
            [CMAKE, f"-DORVELANE_HOST_NAME_CHECK={harness.program('host-name-check')}", "-P", script],
            env={**os.environ, "ORVELANE_TEST_ORIGIN": origin}, capture_output=True, text=True, timeout=60)
        if result.returncode == 0:
            self.assertEqual(result.stderr, f"kept <{origin}>\n")
            return None
        said = one_line(result.stderr)
        self.assertIn(FORM, said)
        found = re.search(re.escape(f'ORVELANE_SERVICE_ORIGIN "{origin}" ') + r"(.*?);", said)
        self.assertIsNotNone(found, said)
        return found.group(1)

    def engine(self, addresses):
        """How a bare web view takes each address."""
        display = Display(window_manager=False)
        self.addCleanup(display.close)
        result = subprocess.run([harness.program("address_probe"), *addresses], env=display.env(),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=240)
        self.assertEqual(result.returncode, 0)
        taken = {}
        for line in result.stdout.splitlines():
            address, how = line.split("\t")[:2]
            taken[address] = (how, line)
        return taken

    def test_the_configure_step_refuses_exactly_what_the_engine_will_not_open(self):
        with tempfile.TemporaryDirectory(prefix="orvelane-origin-") as folder:
            script = os.path.join(folder, "check.cmake")
            with open(script, "w", encoding="utf-8") as out:
                out.write(f'include("{CHECK}")\n'
                          'orvelane_check_service_origin(kept "$ENV{ORVELANE_TEST_ORIGIN}")\n'
                          'message("kept <${kept}>")\n')
            with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
                checked = dict(zip((origin for origin, _, _ in CASES),
                                   pool.map(lambda case: self.configure_check(script, case[0]), CASES)))
        taken = self.engine([origin + "/tarvin/" for origin, _, _ in CASES])
        for origin, engine, reason in CASES:
            with self.subTest(origin=origin):
                how, line = taken.get(origin + "/tarvin/", (None, "no line"))
                self.assertEqual(how, engine, line)
                self.assertEqual(checked[origin], reason)


if __name__ == "__main__":
    unittest.main()
