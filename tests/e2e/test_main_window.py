"""The main window as a person meets it."""

import os
import re
import signal
import time
import unittest

from harness import DisplayTestCase, Display, Program, wait_for


def geometry(display, window):
    info = display.run("xwininfo", "-id", str(window))
    values = {key: int(value) for key, value in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", info)}
    return values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"]


def frame_extents(display, window):
    out = display.run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS")
    left, right, top, bottom = (int(v) for v in out.split("=")[1].split(","))
    return left, right, top, bottom


def wait_for_minimum_size(display, window, width, height):
    """The hints as the window manager reads them; the toolkit may write them
    in more than one step after the window is mapped."""
    expected = f"program specified minimum size: {width} by {height}"
    wait_for(lambda: expected in display.run("xprop", "-id", str(window), "WM_NORMAL_HINTS"),
             what=f"the minimum size {width} x {height} in WM_NORMAL_HINTS")


def work_area(display):
    out = display.run("xprop", "-root", "_NET_WORKAREA")
    return tuple(int(v) for v in out.split("=")[1].split(",")[:4])


class MainWindow(DisplayTestCase):
    def test_window_opens_on_the_service_centred_and_closes_with_zero(self):
        server = self.serve({"/tarvin/": ("text/html", "<!doctype html><title>t</title><p>service</p>")})
        program = self.start()
        window = program.window()
        wait_for(lambda: server.requested("/tarvin/"), what="the service page to be requested")

        wait_for(lambda: geometry(self.display, window)[2:] == (1280, 820), what="the client area of 1280 x 820")
        wait_for_minimum_size(self.display, window, 380, 600)

        # Centred in the work area: the frame beside the client area counts on
        # both sides, the frame above it counts, the frame below does not.
        left, right, top, _ = frame_extents(self.display, window)
        area_x, area_y, area_width, area_height = work_area(self.display)
        expected_x = (area_width - (1280 + left + right)) // 2 + area_x + left
        expected_y = (area_height - (820 + top)) // 2 + area_y + top
        x, y, _, _ = geometry(self.display, window)
        self.assertEqual((x, y), (expected_x, expected_y))

        program.close_from_window_manager(window)
        self.assertEqual(program.wait(), 0)

    def test_window_cannot_be_made_smaller_than_the_minimum(self):
        self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        program = self.start()
        window = program.window()
        wait_for(lambda: geometry(self.display, window)[2:] == (1280, 820), what="the first size")
        self.display.run("xdotool", "windowsize", str(window), "100", "100")
        wait_for(lambda: geometry(self.display, window)[2:] == (380, 600), what="the minimum size")

    def test_command_line_words_change_nothing(self):
        server = self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        program = self.start(args=("--help", "--url=http://127.0.0.1:1/", "-x"))
        window = program.window()
        wait_for(lambda: server.requested("/tarvin/"), what="the service page")
        wait_for(lambda: geometry(self.display, window)[2:] == (1280, 820), what="the client area")

    def test_a_quit_signal_ends_the_program_with_zero(self):
        self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        for quits in ((signal.SIGTERM,), (signal.SIGINT,), (signal.SIGTERM, signal.SIGTERM),
                      (signal.SIGINT, signal.SIGINT)):
            with self.subTest(quits=[number.name for number in quits]):
                program = self.start()
                program.window()
                for number in quits:
                    program.process.send_signal(number)
                self.assertEqual(program.wait(), 0)
                self.assertEqual(program.left_behind(), [])


class DataFolder(DisplayTestCase):
    def test_site_data_persists_in_the_identifier_folder_across_runs(self):
        server = self.serve({"/tarvin/": ("text/html", "<!doctype html><title>t</title><p>service</p>")})
        # The service stores a cookie, as its login does.
        server.set_cookie = "session=abc123; Max-Age=3600; Path=/"
        data_home = self.folder()
        first = self.start(env={"XDG_DATA_HOME": data_home})
        window = first.window()
        wait_for(lambda: server.requested("/tarvin/"), what="the first visit")
        time.sleep(1)
        first.close_from_window_manager(window)
        self.assertEqual(first.wait(), 0)
        self.assertEqual(first.left_behind(), [])
        self.assertEqual(server.cookies_seen, [])
        self.assertTrue(os.path.isdir(os.path.join(data_home, "app.orvelane.desktop")))

        server.set_cookie = None
        server.requests.clear()
        second = self.start(env={"XDG_DATA_HOME": data_home})
        second.window()
        wait_for(lambda: server.requested("/tarvin/"), what="the second visit")
        self.assertIn("session=abc123", server.cookies_seen)


class ScaledWindow(DisplayTestCase):
    display_size = (3840, 2400)

    def test_scale_two_doubles_the_physical_client_area(self):
        self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        program = self.start(env={"GDK_SCALE": "2"})
        window = program.window()
        wait_for(lambda: geometry(self.display, window)[2:] == (2560, 1640), what="2560 x 1640 physical pixels")
        wait_for_minimum_size(self.display, window, 760, 1200)


class FailedStarts(unittest.TestCase):
    START_FAILURE = "ORVELANE n'a pas pu démarrer: "

    def test_no_display_ends_with_101_and_the_start_failure_line_once(self):
        program = Program(None, env={"DISPLAY": ""})
        self.addCleanup(program.stop)
        self.assertEqual(program.wait(), 101)
        self.assertEqual(program.stderr().count(self.START_FAILURE), 1)
        self.assertEqual(program.left_behind(), [])

    def test_without_standard_error_a_failed_start_still_ends_with_101(self):
        program = Program(None, without_stderr=True)
        self.addCleanup(program.stop)
        self.assertEqual(program.wait(), 101)

    def test_unusable_data_folder_is_a_setup_failure(self):
        display = Display()
        self.addCleanup(display.close)
        program = Program(display, env={"XDG_DATA_HOME": "/proc/orvelane-cannot-be-here"})
        self.addCleanup(program.stop)
        self.assertEqual(program.wait(), 101)
        err = program.stderr()
        self.assertIn("Failed to setup app: ", err)
        self.assertNotIn(self.START_FAILURE, err)
        self.assertEqual(program.left_behind(), [])

    def test_address_without_scheme_stops_before_any_window(self):
        display = Display()
        self.addCleanup(display.close)
        program = Program(display, name="orvelane-noscheme")
        self.addCleanup(program.stop)
        self.assertEqual(program.wait(), 101)
        self.assertIn("stopped at", program.stderr())
        self.assertEqual(display.windows_named("ORVELANE"), [])


if __name__ == "__main__":
    unittest.main()
