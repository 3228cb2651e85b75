"""The program's two files as the build makes them: the body exports only its
entry and the allocation functions that it replaces, and the program file needs
nothing but the C library."""

import os
import subprocess
import unittest

BUILD_DIR = os.environ.get("ORVELANE_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))

# The entry, and operator new and new[], plain and aligned.
BODY_EXPORTS = {"orvelane_body_main", "_Znwm", "_Znam", "_ZnwmSt11align_val_t", "_ZnamSt11align_val_t"}


def run(*command):
    return subprocess.run(list(command), check=True, capture_output=True, text=True).stdout


class ProgramFiles(unittest.TestCase):
    programs = ("orvelane", "orvelane-loopback")

    def test_the_body_exports_only_its_entry_and_the_allocation_functions(self):
        for name in self.programs:
            with self.subTest(name):
                listing = run("nm", "-D", "--defined-only", os.path.join(BUILD_DIR, name + ".so"))
                self.assertEqual({line.split()[-1] for line in listing.splitlines()}, BODY_EXPORTS)

    def test_the_program_file_needs_only_the_c_library(self):
        for name in self.programs:
            with self.subTest(name):
                dynamic = run("readelf", "--dynamic", os.path.join(BUILD_DIR, name))
                needed = [line.split("[")[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line]
                self.assertEqual(needed, ["libc.so.6"])


if __name__ == "__main__":
    unittest.main()
