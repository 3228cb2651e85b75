#!/usr/bin/env python3
"""Writes a Windows icon file with one monochrome (1 bit a pixel) 32 x 32 image.

    monochrome_icon_file.py OUTPUT.ico
"""
import struct
import sys

SIDE = 32


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    row_bytes = SIDE // 8  # rows of 1-bit pixels, already a multiple of 4 bytes
    # The picture: a checkerboard of 4-pixel squares; the mask: all opaque.
    picture = b"".join(bytes([0x0F if (y // 4) % 2 else 0xF0] * row_bytes) for y in range(SIDE))
    mask = bytes(row_bytes * SIDE)
    # The header's height counts the picture and the mask; a palette of black and white.
    header = struct.pack("<IiiHHIIiiII", 40, SIDE, 2 * SIDE, 1, 1, 0, len(picture) + len(mask), 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    image = header + palette + picture + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIDE, SIDE, 2, 0, 1, 1, len(image), 22)
    with open(sys.argv[1], "wb") as file:
        file.write(directory + image)


if __name__ == "__main__":
    main()
