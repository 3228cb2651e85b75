"""The window's icon as the window manager sees it (_NET_WM_ICON)."""

import os
import struct
import unittest
import zlib

from harness import DisplayTestCase, wait_for

ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "icons")


def png_argb(path):
    """The pixels of an 8-bit RGBA PNG as _NET_WM_ICON holds them: one
    cardinal a pixel, alpha in the top byte, then red, green and blue."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), "an 8-bit RGBA PNG without interlacing"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows, previous = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            left = row[x - 4] if x >= 4 else 0
            up, up_left = previous[x], previous[x - 4] if x >= 4 else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 0xFF
        rows.append(row)
        previous = row
    return [r[x + 3] << 24 | r[x] << 16 | r[x + 1] << 8 | r[x + 2] for r in rows for x in range(0, stride, 4)]


def window_icons(display, window):
    """Each (width, height, pixels) in the window's _NET_WM_ICON; none when the
    property is not set."""
    out = display.run("xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
    if "=" not in out:
        return []
    values = [int(v) for v in out.split("=", 1)[1].split(",")]
    icons = []
    while values:
        width, height = values[0], values[1]
        icons.append((width, height, values[2:2 + width * height]))
        values = values[2 + width * height:]
    return icons


class WindowIcon(DisplayTestCase):
    def test_the_window_shows_the_32_pixel_image_of_the_programs_icon(self):
        self.serve({"/tarvin/": ("text/html", "<p>service</p>")})
        program = self.start()
        window = program.window()
        icons = wait_for(lambda: window_icons(self.display, window), what="the window's icon")
        self.assertEqual([(w, h) for w, h, _ in icons], [(32, 32)])
        self.assertEqual(icons[0][2], png_argb(os.path.join(ICONS, "32x32.png")))

    def test_a_program_without_icon_group_32512_starts_normally_without_an_icon_of_its_own(self):
        server = self.serve({"/tarvin/": ("text/html", "<!doctype html><title>t</title><p>service</p>")})
        program = self.start(name="orvelane-noicon")
        window = program.window()
        wait_for(lambda: server.requested("/tarvin/"), what="the service page to be requested")
        # GTK may still give the window the theme's generic icon, as Windows
        # gives one to a window without its own; never the program's picture.
        ours = {tuple(png_argb(os.path.join(ICONS, f"{side}x{side}.png"))) for side in (16, 24, 32, 48, 64)}
        for _, _, pixels in window_icons(self.display, window):
            self.assertNotIn(tuple(pixels), ours)
        program.close_from_window_manager(window)
        self.assertEqual(program.wait(), 0)
        self.assertEqual(program.stderr(), "")


if __name__ == "__main__":
    unittest.main()
