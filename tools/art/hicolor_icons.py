#!/usr/bin/python3
"""The desktop's icons: the program's two icons as PNG files of the hicolor theme.

    /usr/bin/python3 tools/art/hicolor_icons.py <Vantorel.ico> <VantorelSmall.ico> <output folder>

Writes <output folder>/<N>x<N>/apps/vantorel.png for N = 16, 32, 48, 64, 128
and 256. Each size is one of the two pixel-art icons enlarged by a whole
factor, every icon pixel an exact square, so the art stays crisp; 24 pixels
would need a factor of 1.5 and is left to the desktop's own scaling. Only the
standard library is used, so building needs nothing beyond Python itself.
"""
import os
import struct
import sys
import zlib

NAME = "vantorel"
# Size, icon (0 = the 32-pixel one, 1 = the 16-pixel one), enlargement.
SIZES = [(16, 1, 1), (32, 0, 1), (48, 1, 3), (64, 0, 2), (128, 0, 4), (256, 0, 8)]


def read_ico8(path):
    """The single 8-bit image of one of the program's .ico files, as rows of
    (r, g, b, a), top row first; a pixel the AND mask marks is see-through."""
    with open(path, "rb") as f:
        data = f.read()

    def unpack(fmt, at):
        if at + struct.calcsize(fmt) > len(data):
            raise SystemExit(f"{path}: truncated")
        return struct.unpack_from(fmt, data, at)

    reserved, kind, count = unpack("<HHH", 0)
    if (reserved, kind, count) != (0, 1, 1):
        raise SystemExit(f"{path}: not a one-image icon")
    size, offset = unpack("<II", 6 + 8)
    at = offset
    header, width, height2, _, bits = unpack("<IiiHH", at)
    height = height2 // 2
    if header != 40 or bits != 8 or not 0 < width <= 256 or height != width:
        raise SystemExit(f"{path}: expected a square 8-bit icon")
    colours = unpack("<I", at + 32)[0] or 256
    table_at = at + header
    pixels_at = table_at + 4 * colours
    stride = (width + 3) // 4 * 4
    mask_stride = (width + 31) // 32 * 4
    mask_at = pixels_at + stride * height
    if colours > 256 or mask_at + mask_stride * height > min(len(data), offset + size):
        raise SystemExit(f"{path}: truncated")
    table = [unpack("<BBB", table_at + 4 * i)[::-1] for i in range(colours)]
    rows = []
    for y in range(height - 1, -1, -1):
        row = []
        for x in range(width):
            index = data[pixels_at + y * stride + x]
            if index >= colours:
                raise SystemExit(f"{path}: colour index {index} outside the table")
            clear = data[mask_at + y * mask_stride + x // 8] & (0x80 >> (x % 8))
            row.append(table[index] + ((0,) if clear else (255,)))
        rows.append(row)
    return rows


def enlarge(rows, factor):
    return [[pixel for pixel in row for _ in range(factor)] for row in rows for _ in range(factor)]


def png(rows):
    """An 8-bit RGBA PNG; no time stamp, so the same art gives the same bytes."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__.strip().splitlines()[2].strip())
    icons = [read_ico8(sys.argv[1]), read_ico8(sys.argv[2])]
    for size, which, factor in SIZES:
        rows = enlarge(icons[which], factor)
        if len(rows) != size:
            raise SystemExit(f"the icon for {size} pixels comes out {len(rows)} pixels high")
        folder = os.path.join(sys.argv[3], f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, NAME + ".png"), "wb") as f:
            f.write(png(rows))


if __name__ == "__main__":
    main()
