#!/usr/bin/python3
"""Cuts the silence at the end of a 16-bit PCM WAVE file in place, keeping
half a second after the last audible sample. The start is left as it is, so
the music's timing does not move.

    /usr/bin/python3 tools/audio/trim_silence.py FILE.wav
"""
import array
import sys
import wave

THRESHOLD = 8  # of 32767: below what any speaker makes audible
KEEP_SECONDS = 0.5


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__.strip().splitlines()[-1].strip())
    path = sys.argv[1]
    with wave.open(path, "rb") as source:
        params = source.getparams()
        frames = source.readframes(params.nframes)
    if params.sampwidth != 2:
        raise SystemExit(f"{path}: not 16-bit PCM")
    samples = array.array("h", frames)
    if sys.byteorder == "big":
        samples.byteswap()
    channels = params.nchannels
    last = len(samples) - 1
    while last >= 0 and abs(samples[last]) <= THRESHOLD:
        last -= 1
    keep = min(params.nframes, last // channels + 1 + int(KEEP_SECONDS * params.framerate))
    with wave.open(path, "wb") as target:
        target.setparams(params)
        target.writeframes(frames[: keep * channels * 2])


if __name__ == "__main__":
    main()
