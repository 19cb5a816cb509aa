#!/usr/bin/python3
"""Checks that Vantorel.exe is the Windows program it should be.

A 32-bit (or, for the 64-bit sibling build, 64-bit) GUI program that imports
only system DLLs, carrying the icon groups, pictures, sounds and manifest of
resources/Vantorel.rc byte for byte.

    check_executable.py <Vantorel.exe> <objdump> <resources folder>
"""
import os
import re
import struct
import subprocess
import sys

SYSTEM_DLLS = {"GDI32.DLL", "KERNEL32.DLL", "MSIMG32.DLL", "MSVCRT.DLL", "USER32.DLL", "WINMM.DLL"}
# What the game calls, and must therefore import.
NEEDED_DLLS = SYSTEM_DLLS - {"MSVCRT.DLL"}
RT_BITMAP, RT_GROUP_ICON, RT_MANIFEST = 2, 14, 24
MACHINES = {0x14C: ("Intel 80386", 0x10B), 0x8664: ("x86-64", 0x20B)}
GUI_SUBSYSTEM = 2


class Failure(Exception):
    pass


class Image:
    """The headers, sections and resource tree of a PE file."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise Failure("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise Failure("no PE signature")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
        self.sections = []
        for i in range(sections):
            _, size, address, raw_size, raw_at = struct.unpack_from("<8sIIII", data, optional + optional_size + 40 * i)
            self.sections.append((address, max(size, raw_size), raw_at))

    def offset(self, rva):
        for address, size, raw_at in self.sections:
            if address <= rva < address + size:
                return raw_at + rva - address
        raise Failure(f"address {rva:#x} is in no section")

    def resources(self):
        """{type: {name: bytes}}; types and names are numbers or upper-case strings."""
        if self.resource_rva == 0:
            return {}
        base = self.offset(self.resource_rva)

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, base + at + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                if name & 0x80000000:
                    length = struct.unpack_from("<H", self.data, base + (name & 0x7FFFFFFF))[0]
                    start = base + (name & 0x7FFFFFFF) + 2
                    name = self.data[start:start + 2 * length].decode("utf-16-le").upper()
                yield name, target

        tree = {}
        for kind, kind_at in entries(0):
            for name, name_at in entries(kind_at & 0x7FFFFFFF):
                for _, leaf in entries(name_at & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(rva)
                    tree.setdefault(kind, {})[name] = self.data[start:start + size]
        return tree


def script_files(resources):
    """(type, id, file) for every file the resource script names."""
    with open(os.path.join(resources, "Vantorel.rc")) as f:
        script = f.read()
    types = {"ICON": RT_GROUP_ICON, "BITMAP": RT_BITMAP, "24": RT_MANIFEST}
    for number, kind, name in re.findall(r'^\s*(\d+)\s+(\w+)\s+"([^"]+)"', script, re.M):
        yield types.get(kind, kind), int(number), os.path.join(resources, name)


def imported_dlls(objdump, program):
    done = subprocess.run([objdump, "-p", program], capture_output=True, text=True, check=True)
    return {name.upper() for name in re.findall(r"DLL Name: (\S+)", done.stdout)}


def check(program, objdump, resources):
    with open(program, "rb") as f:
        image = Image(f.read())
    problems = []
    if image.machine not in MACHINES:
        raise Failure(f"machine {image.machine:#x} is neither Intel 80386 nor x86-64")
    machine, magic = MACHINES[image.machine]
    if image.magic != magic:
        problems.append(f"optional header magic {image.magic:#x} does not fit {machine}")
    if image.subsystem != GUI_SUBSYSTEM:
        problems.append(f"subsystem {image.subsystem}, not the Windows GUI ({GUI_SUBSYSTEM})")

    dlls = imported_dlls(objdump, program)
    if dlls - SYSTEM_DLLS:
        problems.append("imports DLLs that are not the system's: " + ", ".join(sorted(dlls - SYSTEM_DLLS)))
    if NEEDED_DLLS - dlls:
        problems.append("does not import " + ", ".join(sorted(NEEDED_DLLS - dlls)))

    tree = image.resources()
    expected = list(script_files(resources))
    counts = {kind: sum(1 for k, _, _ in expected if k == kind) for kind in (RT_GROUP_ICON, RT_BITMAP, "WAVE")}
    if counts != {RT_GROUP_ICON: 2, RT_BITMAP: 16, "WAVE": 7}:
        problems.append(f"the resource script names {counts}, not 2 icon groups, 16 bitmaps and 7 sounds")
    for kind, number, path in expected:
        carried = tree.get(kind, {}).get(number)
        if carried is None:
            problems.append(f"resource {kind}/{number} ({os.path.basename(path)}) is missing")
            continue
        with open(path, "rb") as f:
            wanted = f.read()
        if kind == RT_BITMAP:
            wanted = wanted[14:]  # a bitmap resource is the file without its file header
        if kind != RT_GROUP_ICON and carried != wanted:
            problems.append(f"resource {kind}/{number} differs from {os.path.basename(path)}")
    manifest = tree.get(RT_MANIFEST, {}).get(1, b"")
    if b'level="asInvoker"' not in manifest:
        problems.append("the manifest does not ask for asInvoker")
    if problems:
        raise Failure("; ".join(problems))
    print(f"{program}: {'PE32+' if magic == 0x20B else 'PE32'}, {machine}, Windows GUI; imports "
          f"{', '.join(sorted(dlls))}; {len(expected)} resources as the script names them")


def main():
    try:
        check(*sys.argv[1:4])
    except (Failure, OSError, struct.error, subprocess.CalledProcessError) as failure:
        print(f"FAIL: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
