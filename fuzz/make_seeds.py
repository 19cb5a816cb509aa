#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets.

Bitmap seeds are real pictures of the game, cut from resources/bitmaps/*.bmp
without their 14-byte file header (what a resource compiler stores), plus a
few small made-up pictures in the formats the game's pictures do not use.
MIDI seeds are the game's own "Music.mid", small well-formed files and a cut
one. High-score seeds are files a player could end up with.

Run once after changing a seed; the output is committed.
"""
import pathlib
import struct

FUZZ = pathlib.Path(__file__).resolve().parent
BITMAPS = FUZZ.parent / "resources" / "bitmaps"

# Small ones, so the fuzzer's inputs stay short: 24-bit and 8-bit with a
# 256-entry table, one with animation frames side by side.
CUT = ["LifeIcon", "Ship", "ShipMissile", "RocketMissile", "SmallBlast"]


def packed_dib(width, height, bits, table, pixel_rows, size_image_extra=0):
    row_bytes = (width * bits + 31) // 32 * 4
    pixels = b"".join(row.ljust(row_bytes, b"\0") for row in pixel_rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels) + size_image_extra,
                         2835, 2835, len(table), 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in table)
    return header + colours + pixels + b"\0" * size_image_extra


def made_up_bitmaps():
    # 8-bit with a 3-entry table like the defeat picture: black, white, magenta.
    rows = [bytes([(x + y) % 3 for x in range(12)]) for y in range(6)]
    yield "three-colours-8bit", packed_dib(12, 6, 8, [(0, 0, 0), (255, 255, 255), (255, 0, 255)], rows, 2)
    # 16-bit 5-5-5 with the key 0x7C1F in a checker pattern, like the title panel.
    rows = [b"".join(struct.pack("<H", 0x7C1F if (x + y) % 2 else 0x03E0) for x in range(10))
            for y in range(4)]
    yield "checker-16bit", packed_dib(10, 4, 16, [], rows)
    # 32-bit, which the layer accepts though the game has none.
    rows = [b"".join(struct.pack("<I", 0x00FF00FF if x == y else 0x00123456) for x in range(5))
            for y in range(5)]
    yield "diagonal-32bit", packed_dib(5, 5, 32, [], rows)
    # Three 4-pixel frames side by side, 24-bit.
    rows = [b"".join(bytes([40 * (x // 4), 0, 255]) for x in range(12)) for y in range(3)]
    yield "frames-24bit", packed_dib(12, 3, 24, [], rows)


def midi_file(format_, declared_tracks, tracks):
    header = b"MThd" + struct.pack(">IHHH", 6, format_, declared_tracks, 96)
    return header + b"".join(b"MTrk" + struct.pack(">I", len(t)) + t for t in tracks)


END_OF_TRACK = b"\x00\xff\x2f\x00"
NOTE = b"\x00\x90\x3c\x40\x60\x80\x3c\x00"


def midi_seeds():
    music = (FUZZ.parent / "resources" / "Music.mid").read_bytes()
    yield "Music.mid", music
    yield "one-track", midi_file(0, 1, [NOTE + END_OF_TRACK])
    yield "two-tracks-and-other-chunk", (midi_file(1, 2, [END_OF_TRACK, NOTE + END_OF_TRACK])
                                         + b"XFIH" + struct.pack(">I", 2) + b"ok")
    yield "cut-track", midi_file(0, 1, [NOTE + END_OF_TRACK])[:-3]
    # Sound chunks, but more notes at one moment than any music has.
    yield "dense-chord", midi_file(0, 1, [b"\x00\x90" + b"\x3c\x40\x00" * 1100 + b"\x3c\x40" + END_OF_TRACK])


HIGH_SCORES = {
    "valid": b"0050000400003000020000010",
    "zeros": b"0000000000000000000000000",
    "short": b"005000040000",
    "long": b"99999000120000300004000050000600007",
    "signed": b"-0005+0012-99990-001+++++",
    "blanks": b"  123 12 3\t\n 77\r\n0000 -",
    "garbage": bytes([0xFF, 0x00, 0x2D, 0x80, 0x39, 0x7F, 0x20, 0x2B, 0x30]) * 3,
    "letters": b"ABCDEfghij12abc-x5  +9zzzz",
}


def main():
    bitmap_dir = FUZZ / "corpus" / "bitmap"
    midi_dir = FUZZ / "corpus" / "midi"
    score_dir = FUZZ / "corpus" / "highscores"
    for folder in (bitmap_dir, midi_dir, score_dir):
        folder.mkdir(parents=True, exist_ok=True)
    for name in CUT:
        data = (BITMAPS / f"{name}.bmp").read_bytes()
        assert data[:2] == b"BM", name
        (bitmap_dir / f"{name}.dib").write_bytes(data[14:])
    for name, data in made_up_bitmaps():
        (bitmap_dir / f"{name}.dib").write_bytes(data)
    for name, data in midi_seeds():
        (midi_dir / name).write_bytes(data)
    for name, data in HIGH_SCORES.items():
        (score_dir / name).write_bytes(data)


if __name__ == "__main__":
    main()
