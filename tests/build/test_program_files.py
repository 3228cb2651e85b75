"""The program's two files as the build makes them: the body exports only its
entry and the allocation functions that it replaces, and the program file needs
nothing but the C library. A build without the tests makes the program alone,
and a first set-up for it configures without a warning."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
BUILD_DIR = os.environ.get("ORVELANE_BUILD_DIR", os.path.join(ROOT, "build"))
CMAKE = os.environ.get("ORVELANE_CMAKE", "cmake")
SOURCE_DIR = os.environ.get("ORVELANE_SOURCE_DIR", ROOT)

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


class BuildWithoutTests(unittest.TestCase):
    def executables(self, *options):
        """The programs that a configure with these options defines."""
        with tempfile.TemporaryDirectory(prefix="orvelane-configure-") as build:
            graph = os.path.join(build, "targets.dot")
            subprocess.run([CMAKE, "-S", SOURCE_DIR, "-B", build, *options, f"--graphviz={graph}"], check=True,
                           capture_output=True)
            with open(graph, encoding="utf-8") as dot:
                return set(re.findall(r'\[ label = "([^"]+)", shape = egg \]', dot.read())) - {"Executable"}

    def test_the_program_and_its_build_time_generators_alone(self):
        generators = {"icon_group", "asset_table_generator"}
        self.assertEqual(self.executables("-DORVELANE_TESTS=OFF"), {"orvelane"} | generators)
        self.assertIn("webkit_echo", self.executables("-DORVELANE_TESTS=OFF", "-DORVELANE_BENCHMARKS=ON"))

    def test_a_first_setup_for_the_program_alone_configures_without_a_warning(self):
        # As scripts/run begins on a fresh checkout: scripts/setup without the tests.
        def build_trees(folder, names):
            if os.path.realpath(folder) != os.path.realpath(SOURCE_DIR):
                return []
            return [name for name in names if name.startswith("build") or name == ".git"]

        with tempfile.TemporaryDirectory(prefix="orvelane-setup-") as folder:
            source = shutil.copytree(SOURCE_DIR, os.path.join(folder, "source"), ignore=build_trees)
            result = subprocess.run([os.path.join(source, "scripts", "setup")], capture_output=True, text=True,
                                    timeout=600)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(os.path.exists(os.path.join(source, "build", "CMakeCache.txt")))
        self.assertNotRegex(result.stderr, r"CMake (\w+ )?Warning")


if __name__ == "__main__":
    unittest.main()
