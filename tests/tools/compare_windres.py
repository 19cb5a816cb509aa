#!/usr/bin/env python3
"""Checks rc2table.py against a Windows resource compiler.

    compare_windres.py windres rc2table.py script.rc

Compiles the script with both and passes when they store the same resources
(type, id, language) with the same bytes. windres is the GNU resource
compiler for Windows targets; its .res output is the format the Windows
linker takes.
"""

import importlib.util
import os
import struct
import subprocess
import sys
import tempfile


def ReadName(data, at):
    if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def ReadRes(path):
    with open(path, "rb") as f:
        data = f.read()
    resources = {}
    at = 0
    while at + 8 <= len(data):
        dataSize, headerSize = struct.unpack_from("<II", data, at)
        kind, next = ReadName(data, at + 8)
        name, next = ReadName(data, next)
        next = (next + 3) & ~3
        language = struct.unpack_from("<H", data, next + 6)[0]
        body = data[at + headerSize:at + headerSize + dataSize]
        if not (dataSize == 0 and kind == 0 and name == 0):  # the empty first entry
            resources[(kind, name, language)] = body
        at = (at + headerSize + dataSize + 3) & ~3
    return resources


def LoadGenerator(path):
    sys.dont_write_bytecode = True  # leave no cache beside the generator in the source tree
    loader_spec = importlib.util.spec_from_file_location("rc2table", path)
    module = importlib.util.module_from_spec(loader_spec)
    loader_spec.loader.exec_module(module)
    return module


def main(windres, generatorPath, script):
    generator = LoadGenerator(generatorPath)
    directory = os.path.dirname(os.path.abspath(script))
    with tempfile.TemporaryDirectory() as temporary:
        res = os.path.join(temporary, "out.res")
        run = subprocess.run([windres, "-O", "res", os.path.basename(script), "-o", res], cwd=directory)
        if run.returncode != 0:
            print(f"{script}: the resource compiler refused the script")
            return 1
        theirs = ReadRes(res)
    os.chdir(directory)
    ours = {}
    for r in generator.Compiler(os.path.basename(script)).Compile():
        ours[(r.typeName if r.typeName else r.typeId, r.id, r.language)] = r.data
    problems = []
    for key in sorted(set(theirs) | set(ours), key=str):
        if key not in ours:
            problems.append(f"{key}: only the resource compiler stores it")
        elif key not in theirs:
            problems.append(f"{key}: only rc2table stores it")
        elif ours[key] != theirs[key]:
            problems.append(f"{key}: bytes differ ({len(ours[key])} against {len(theirs[key])})")
    for problem in problems:
        print(f"{script}: {problem}")
    print(f"{script}: {len(ours)} resources compared")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
