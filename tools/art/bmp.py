"""Writers for packed Windows bitmaps and single-image icons.

Every writer takes the picture as a list of rows, top row first, and stores
it the way the game's loader reads it: BITMAPFILEHEADER, a 40-byte
BITMAPINFOHEADER (one plane, BI_RGB, bottom-up rows), the colour table that
biClrUsed announces, then rows padded to 4 bytes. biSizeImage is always
filled in, because the loader copies exactly that many pixel bytes.

    write_bmp8(path, rows, table)        rows of indices, table of (r, g, b)
    write_bmp16(path, rows)              rows of (r, g, b), stored as 5-5-5
    write_bmp24(path, rows)              rows of (r, g, b)
    write_ico8(path, rows, table, mask)  one 8-bit icon image

extra_bytes=2 appends two zero bytes after the last row and counts them in
biSizeImage and bfSize; some resources carry that tail and the loader must
cope with it.
"""

import struct

FILE_HEADER_SIZE = 14
INFO_HEADER_SIZE = 40


def row_stride(width, bpp):
    """Bytes per stored row: width * bpp bits rounded up to whole dwords."""
    return (width * bpp + 31) // 32 * 4


def _size_of(rows):
    height = len(rows)
    if height == 0:
        raise ValueError("picture has no rows")
    width = len(rows[0])
    if width == 0 or any(len(r) != width for r in rows):
        raise ValueError("rows must be non-empty and of equal length")
    return width, height


def _info_header(width, height, bpp, size_image, clr_used):
    return struct.pack("<IiiHHIIiiII", INFO_HEADER_SIZE, width, height, 1, bpp,
                       0, size_image, 2835, 2835, clr_used, clr_used)


def _table_bytes(table):
    out = bytearray()
    for r, g, b in table:
        out += bytes((b, g, r, 0))
    return bytes(out)


def _pack_rows(rows, bpp, pack_pixel):
    width, _ = _size_of(rows)
    stride = row_stride(width, bpp)
    out = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for p in row:
            line += pack_pixel(p)
        line += bytes(stride - len(line))
        out += line
    return bytes(out)


def _write(path, rows, bpp, table, pixels, extra_bytes):
    width, height = _size_of(rows)
    size_image = len(pixels) + extra_bytes
    off_bits = FILE_HEADER_SIZE + INFO_HEADER_SIZE + 4 * len(table)
    file_size = off_bits + size_image
    data = (struct.pack("<2sIHHI", b"BM", file_size, 0, 0, off_bits)
            + _info_header(width, height, bpp, size_image, len(table))
            + _table_bytes(table) + pixels + bytes(extra_bytes))
    with open(path, "wb") as f:
        f.write(data)


def _check_table(table, rows):
    if not 1 <= len(table) <= 256:
        raise ValueError("an 8-bit table holds 1 to 256 entries")
    if any(not 0 <= p < len(table) for row in rows for p in row):
        raise ValueError("pixel index outside the colour table")


def _check_rgb(c):
    if len(c) != 3 or any(not 0 <= v <= 255 for v in c):
        raise ValueError("bad colour %r" % (c,))


def write_bmp8(path, rows, table, extra_bytes=0):
    """8 bits per pixel; biClrUsed is len(table), never 0."""
    _check_table(table, rows)
    pixels = _pack_rows(rows, 8, lambda p: bytes((p,)))
    _write(path, rows, 8, list(table), pixels, extra_bytes)


def rgb555(c):
    """(r, g, b) cut to the top five bits of each channel: 0RRRRRGGGGGBBBBB."""
    _check_rgb(c)
    r, g, b = c
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)


def write_bmp16(path, rows, extra_bytes=0):
    """16 bits per pixel, 5-5-5, no table (BI_RGB implies the 5-5-5 layout)."""
    pixels = _pack_rows(rows, 16, lambda c: struct.pack("<H", rgb555(c)))
    _write(path, rows, 16, [], pixels, extra_bytes)


def write_bmp24(path, rows, extra_bytes=0):
    """24 bits per pixel, no table; each pixel stored blue, green, red."""
    def pack(c):
        _check_rgb(c)
        return bytes((c[2], c[1], c[0]))
    pixels = _pack_rows(rows, 24, pack)
    _write(path, rows, 24, [], pixels, extra_bytes)


def write_ico8(path, rows, table, mask=None):
    """One-image .ico: ICONDIR, one ICONDIRENTRY, then the image.

    The image is a BITMAPINFOHEADER with doubled height (colour plus AND
    mask), the table padded to 256 entries, the index rows and the 1-bit
    mask rows, both bottom-up. mask is rows of 0/1 (1 = see-through);
    None means fully opaque.
    """
    width, height = _size_of(rows)
    if width > 256 or height > 256:
        raise ValueError("icons are at most 256 pixels a side")
    table = list(table) + [(0, 0, 0)] * (256 - len(table))
    _check_table(table, rows)
    if mask is None:
        mask = [[0] * width for _ in range(height)]
    if _size_of(mask) != (width, height):
        raise ValueError("mask must match the picture")

    colour = _pack_rows(rows, 8, lambda p: bytes((p,)))
    mask_stride = row_stride(width, 1)
    and_bits = bytearray()
    for row in reversed(mask):
        line = bytearray(mask_stride)
        for x, m in enumerate(row):
            if m:
                line[x // 8] |= 0x80 >> (x % 8)
        and_bits += line

    image = (_info_header(width, 2 * height, 8, len(colour) + len(and_bits),
                          256)
             + _table_bytes(table) + colour + bytes(and_bits))
    # In the directory entry a width or height byte of 0 stands for 256.
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 8,
                        len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1) + entry + image)
