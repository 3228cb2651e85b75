"""The start page as compiled into each program decodes, with the brotli
command-line tool, to exactly the page that names the program's address."""

import os
import subprocess
import tempfile
import unittest

BUILD_DIR = os.environ["ORVELANE_BUILD_DIR"]
PROGRAMS = {
    "orvelane": os.environ["ORVELANE_SERVICE_ORIGIN"],
    "orvelane-loopback": os.environ["ORVELANE_LOOPBACK_ORIGIN"],
}


def start_page(origin):
    return ('<!doctype html><html lang="fr"><meta charset="utf-8">'
            f'<meta http-equiv="refresh" content="0;url={origin}/tarvin/">'
            '<title>ORVELANE</title><p>Ouverture d\u2019ORVELANE\u2026</p></html>\r\n').encode("utf-8")


class StoredStartPage(unittest.TestCase):
    def test_each_program_stores_its_own_start_page(self):
        for program, origin in PROGRAMS.items():
            with self.subTest(program=program), tempfile.TemporaryDirectory() as folder:
                dump = os.path.join(BUILD_DIR, "tests", f"{program}-dump-assets")
                listing = subprocess.run([dump, folder], capture_output=True, text=True, check=True).stdout
                self.assertEqual(listing, "0 /index.html\n")
                decoded = subprocess.run(["brotli", "--decompress", "--stdout", os.path.join(folder, "0.br")],
                                         capture_output=True, check=True).stdout
                expected = start_page(origin)
                self.assertEqual(decoded, expected)
                self.assertEqual(len(decoded), 161 + len(f"{origin}/tarvin/"))


if __name__ == "__main__":
    unittest.main()
