"""A minimal RIFF WAVE writer and a strict reader for mono PCM.

The bytes are laid out by hand so that a file holds exactly the RIFF header,
a 16-byte "fmt " chunk and a "data" chunk: general-purpose libraries tend to
add LIST or fact chunks, which the game's resources must not carry.
"""

import struct

RATE = 22050
PCM_FORMAT = 1


def WaveBytes(data, bits, rate=RATE):
    """Returns a complete mono PCM WAVE file around the sample bytes `data`."""
    if bits not in (8, 16):
        raise ValueError("only 8- and 16-bit samples are written")
    blockAlign = bits // 8
    if len(data) % blockAlign:
        raise ValueError("data does not hold whole samples")
    fmt = struct.pack("<HHIIHH", PCM_FORMAT, 1, rate, rate * blockAlign,
                      blockAlign, bits)
    # A chunk of odd length is followed by one zero byte so the next chunk
    # starts on a word boundary; the chunk's own size field leaves it out,
    # the RIFF size counts it.
    pad = b"\0" if len(data) % 2 else b""
    body = (b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt
            + b"data" + struct.pack("<I", len(data)) + data + pad)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def WriteWave(path, data, bits, rate=RATE):
    with open(path, "wb") as f:
        f.write(WaveBytes(data, bits, rate))


def ReadWave(path):
    """Reads a file written by WriteWave, refusing anything else.

    Returns (bits, rate, data).
    """
    with open(path, "rb") as f:
        raw = f.read()
    if len(raw) < 44 or raw[0:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF WAVE file")
    (riffSize,) = struct.unpack_from("<I", raw, 4)
    if riffSize != len(raw) - 8:
        raise ValueError(f"{path}: RIFF size {riffSize}, file holds {len(raw) - 8}")
    if raw[12:16] != b"fmt " or struct.unpack_from("<I", raw, 16)[0] != 16:
        raise ValueError(f"{path}: no 16-byte fmt chunk first")
    tag, channels, rate, byteRate, blockAlign, bits = struct.unpack_from(
        "<HHIIHH", raw, 20)
    if (tag, channels) != (PCM_FORMAT, 1) or bits not in (8, 16):
        raise ValueError(f"{path}: not mono 8- or 16-bit PCM")
    if blockAlign != bits // 8 or byteRate != rate * blockAlign:
        raise ValueError(f"{path}: byte rate or block align inconsistent")
    if raw[36:40] != b"data":
        raise ValueError(f"{path}: data chunk does not follow fmt")
    (size,) = struct.unpack_from("<I", raw, 40)
    end = 44 + size + (size % 2)
    if end != len(raw):
        raise ValueError(f"{path}: bytes after the data chunk or data cut short")
    if size % 2 and raw[-1] != 0:
        raise ValueError(f"{path}: pad byte is not zero")
    return bits, rate, raw[44:44 + size]
