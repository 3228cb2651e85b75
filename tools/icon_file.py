#!/usr/bin/env python3
"""Writes a Windows icon file whose images are the given PNG files, stored as
PNG, in the order given: windres numbers the images 1, 2, ... in that order.

    icon_file.py OUTPUT.ico IMAGE.png...
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(path, data):
    # The first chunk of a PNG is IHDR: width, height, bit depth, colour type.
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"{path}: not a PNG file")
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    if depth != 8 or colour_type != 6:
        sys.exit(f"{path}: an icon image must be RGBA with 8 bits a channel")
    if not (1 <= width <= 256 and 1 <= height <= 256):
        sys.exit(f"{path}: an icon image is at most 256 pixels a side")
    return width, height


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    output, paths = sys.argv[1], sys.argv[2:]
    images = []
    for path in paths:
        with open(path, "rb") as file:
            data = file.read()
        images.append((png_size(path, data), data))

    header = struct.pack("<HHH", 0, 1, len(images))
    directory = b""
    offset = len(header) + 16 * len(images)
    for (width, height), data in images:
        # The directory writes 256 as 0; 32 bits a pixel, no palette.
        directory += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(output, "wb") as file:
        file.write(header + directory + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
