#!/usr/bin/env python3
"""Compiles a Windows resource script into a C++ resource table.

    rc2table.py --symbol NAME [--fallback OTHER] [--depfile FILE] script.rc out.cpp

The output defines `const ResourceModule NAME` (platform/resource_module.h)
holding every resource the script names, each stored byte for byte as a
Windows resource compiler stores it, so the layer's FindResourceA,
LoadResource and friends hand the game what Windows would. With --fallback,
a resource the script does not name is looked up in the module OTHER: a
small table of translated pictures stands over the executable's own.

The script is ordinary resource-script syntax, so a Windows resource compiler
takes the same file unchanged. The subset understood:

    // line comments and /* block comments */
    #include ... and other preprocessor lines (ignored)
    LANGUAGE <primary>, <sub>         numbers or LANG_*/SUBLANG_* names
    <id> BITMAP "<file.bmp>"          stored without the 14-byte file header
    <id> ICON "<file.ico>"            one RT_ICON per image plus an RT_GROUP_ICON
    <id> RT_MANIFEST "<file>"         or the number 24; the file as it is
    <id> <number> "<file>"            any numbered type; the file as it is
    <id> RCDATA "<file>"              the file as it is
    <id> <NAME> "<file>"              a type named by a string (WAVE); the file as it is

Memory options that older scripts put before the file name (PRELOAD,
DISCARDABLE, ...) are accepted and have no effect. File names are relative to
the script. Any error prints file:line and exits with status 1 without
touching the output.
"""

import argparse
import os
import re
import struct
import sys
import tempfile

RT_BITMAP = 2
RT_ICON = 3
RT_RCDATA = 10
RT_GROUP_ICON = 14
RT_MANIFEST = 24

DEFAULT_LANGUAGE = 0x0409  # English (United States), what rc uses without a LANGUAGE statement

LANGUAGE_NAMES = {
    "LANG_NEUTRAL": 0x00,
    "LANG_ENGLISH": 0x09,
    "SUBLANG_NEUTRAL": 0x00,
    "SUBLANG_DEFAULT": 0x01,
    "SUBLANG_SYS_DEFAULT": 0x02,
    "SUBLANG_ENGLISH_US": 0x01,
    "SUBLANG_ENGLISH_UK": 0x02,
}

TYPE_NAMES = {
    "BITMAP": RT_BITMAP,
    "ICON": RT_ICON,  # handled specially: becomes RT_ICON images and an RT_GROUP_ICON
    "RCDATA": RT_RCDATA,
    "RT_MANIFEST": RT_MANIFEST,
}

# Keywords of the resource-script language whose data is not a plain file in
# the form we store; naming them as a custom type would silently store the
# wrong bytes, so they are refused.
UNSUPPORTED_TYPES = {
    "ACCELERATORS", "ANICURSOR", "ANIICON", "CURSOR", "DIALOG", "DIALOGEX", "DLGINCLUDE", "FONT",
    "FONTDIR", "HTML", "MENU", "MENUEX", "MESSAGETABLE", "PLUGPLAY", "STRINGTABLE", "TEXTINCLUDE",
    "TOOLBAR", "VERSIONINFO", "VXD", "BEGIN", "END",
}

MEMORY_OPTIONS = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE",
                  "SHARED", "NONSHARED"}


class ScriptError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: error: {message}")


class Token:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind = kind  # "number", "name", "string", ","
        self.text = text
        self.line = line


TOKEN_PATTERN = re.compile(
    r"""
    (?P<space>[ \t\r\f\v]+)
  | (?P<newline>\n)
  | (?P<linecomment>//[^\n]*)
  | (?P<blockcomment>/\*.*?\*/)
  | (?P<string>"(?:[^"\\\n]|\\.|"")*")
  | (?P<number>(?:0[xX][0-9A-Fa-f]+|[0-9]+)[lLuU]*(?![A-Za-z0-9_]))
  | (?P<name>[A-Za-z_][A-Za-z0-9_.]*)
  | (?P<comma>,)
    """,
    re.VERBOSE | re.DOTALL,
)


def Tokenize(path, text):
    tokens = []
    line = 1
    position = 0
    atLineStart = True
    while position < len(text):
        if atLineStart:
            # Preprocessor lines (#include, #define, #pragma ...), with continuations.
            stripped = re.match(r"[ \t]*#", text[position:position + 256])
            if stripped:
                end = position
                while True:
                    newline = text.find("\n", end)
                    if newline < 0:
                        end = len(text)
                        break
                    if text[end:newline].rstrip("\r").endswith("\\"):
                        line += 1
                        end = newline + 1
                        continue
                    end = newline
                    break
                position = end
                atLineStart = False
                continue
        match = TOKEN_PATTERN.match(text, position)
        if not match:
            if text.startswith("/*", position):
                raise ScriptError(path, line, "unterminated comment")
            if text[position] == '"':
                raise ScriptError(path, line, "unterminated string")
            raise ScriptError(path, line, f"unexpected character {text[position]!r}")
        kind = match.lastgroup
        value = match.group(kind)
        if kind == "newline":
            line += 1
            atLineStart = True
        elif kind == "blockcomment":
            line += value.count("\n")
        elif kind in ("string", "number", "name", "comma"):
            atLineStart = False
            if kind == "string":
                value = UnquoteString(value)
            tokens.append(Token("," if kind == "comma" else kind, value, line))
        position = match.end()
    return tokens


def UnquoteString(quoted):
    body = quoted[1:-1]
    # A doubled quote stands for one quote; backslash escapes as in C.
    escapes = {"\\\\": "\\", '\\"': '"', '""': '"', "\\n": "\n", "\\t": "\t"}
    return re.sub(r'\\\\|\\"|""|\\n|\\t', lambda m: escapes[m.group(0)], body)


def NumberValue(token):
    text = token.text.rstrip("lLuU")
    return int(text, 16) if text.lower().startswith("0x") else int(text, 10)


class Resource:
    def __init__(self, typeName, typeId, id, language, data, line):
        self.typeName = typeName
        self.typeId = typeId
        self.id = id
        self.language = language
        self.data = data
        self.line = line


class Compiler:
    def __init__(self, scriptPath):
        self.scriptPath = scriptPath
        self.scriptDir = os.path.dirname(os.path.abspath(scriptPath))
        self.displayPath = scriptPath
        self.language = DEFAULT_LANGUAGE
        self.resources = []
        self.inputs = [os.path.abspath(scriptPath)]
        self.nextIconId = 1
        self.seen = {}

    def Error(self, line, message):
        return ScriptError(self.displayPath, line, message)

    def Compile(self):
        try:
            with open(self.scriptPath, "rb") as f:
                raw = f.read()
        except OSError as e:
            raise ScriptError(self.displayPath, 0, f"cannot read script: {e.strerror}")
        if raw.startswith(b"\xef\xbb\xbf"):
            raw = raw[3:]
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError:
            text = raw.decode("latin-1")
        tokens = Tokenize(self.displayPath, text)
        i = 0
        while i < len(tokens):
            token = tokens[i]
            if token.kind == "name" and token.text.upper() == "LANGUAGE":
                i = self.ParseLanguage(tokens, i)
            elif token.kind == "number":
                i = self.ParseResource(tokens, i)
            elif token.kind == "name" and token.text.upper() in UNSUPPORTED_TYPES:
                raise self.Error(token.line, f"{token.text} statements are not supported")
            elif token.kind == "name":
                raise self.Error(token.line, f"unsupported statement or named resource '{token.text}' "
                                 "(resource names must be 16-bit integers)")
            elif token.kind == "string":
                raise self.Error(token.line, "resource names must be 16-bit integers")
            else:
                raise self.Error(token.line, "unexpected ','")
        return self.resources

    def Expect(self, tokens, i, line, what):
        if i >= len(tokens):
            raise self.Error(line, f"expected {what} at end of script")
        return tokens[i]

    def LanguagePart(self, token, limit, what):
        if token.kind == "number":
            value = NumberValue(token)
        elif token.kind == "name" and token.text.upper() in LANGUAGE_NAMES:
            value = LANGUAGE_NAMES[token.text.upper()]
        else:
            raise self.Error(token.line, f"expected a {what} language number, found '{token.text}'")
        if value > limit:
            raise self.Error(token.line, f"{what} language {value} out of range (0 to {limit})")
        return value

    def ParseLanguage(self, tokens, i):
        line = tokens[i].line
        primary = self.LanguagePart(self.Expect(tokens, i + 1, line, "a primary language"), 0x3FF, "primary")
        comma = self.Expect(tokens, i + 2, line, "','")
        if comma.kind != ",":
            raise self.Error(comma.line, "expected ',' between primary and sub language")
        sub = self.LanguagePart(self.Expect(tokens, i + 3, line, "a sub language"), 0x3F, "sub")
        self.language = (sub << 10) | primary
        return i + 4

    def ParseResource(self, tokens, i):
        idToken = tokens[i]
        line = idToken.line
        id = NumberValue(idToken)
        if id < 1 or id > 0xFFFF:
            raise self.Error(line, f"resource id {idToken.text} out of range (1 to 65535)")
        typeToken = self.Expect(tokens, i + 1, line, "a resource type")
        if typeToken.kind == "number":
            typeId = NumberValue(typeToken)
            if typeId < 1 or typeId > 0xFFFF:
                raise self.Error(typeToken.line, f"resource type {typeToken.text} out of range (1 to 65535)")
            typeName = None
        elif typeToken.kind == "name":
            upper = typeToken.text.upper()
            if upper in UNSUPPORTED_TYPES:
                raise self.Error(typeToken.line, f"resource type {typeToken.text} is not supported")
            if upper in TYPE_NAMES:
                typeId, typeName = TYPE_NAMES[upper], None
            else:
                # Windows keeps named types in capitals and looks them up the same way.
                typeId, typeName = 0, upper
        else:
            raise self.Error(typeToken.line, "expected a resource type after the id")
        j = i + 2
        while j < len(tokens) and tokens[j].kind == "name" and tokens[j].text.upper() in MEMORY_OPTIONS:
            j += 1
        fileToken = self.Expect(tokens, j, line, "a file name")
        if fileToken.kind != "string":
            raise self.Error(line, f"expected a quoted file name after {idToken.text} {typeToken.text}")
        data = self.ReadFile(fileToken)
        if typeName is None and typeId == RT_BITMAP and typeToken.kind == "name":
            self.AddBitmap(id, data, fileToken)
        elif typeName is None and typeId == RT_ICON and typeToken.kind == "name":
            self.AddIcon(id, data, fileToken)
        else:
            self.Add(Resource(typeName, typeId, id, self.language, data, line))
        return j + 1

    def ReadFile(self, token):
        path = os.path.join(self.scriptDir, token.text)
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as e:
            raise self.Error(token.line, f"cannot open '{token.text}': {e.strerror}")
        self.inputs.append(os.path.abspath(path))
        if len(data) > 0xFFFFFFFF:
            raise self.Error(token.line, f"'{token.text}' is too large for a resource")
        return data

    def Add(self, resource):
        key = (resource.typeName, resource.typeId, resource.id, resource.language)
        if key in self.seen:
            kind = resource.typeName or f"type {resource.typeId}"
            raise self.Error(resource.line, f"duplicate resource: {kind} id {resource.id} language "
                             f"{resource.language} (first at line {self.seen[key]})")
        self.seen[key] = resource.line
        self.resources.append(resource)

    def AddBitmap(self, id, data, token):
        if len(data) < 14 + 4 or data[0:2] != b"BM":
            raise self.Error(token.line, f"'{token.text}' is not a bitmap file (no 'BM' signature)")
        self.Add(Resource(None, RT_BITMAP, id, self.language, data[14:], token.line))

    def AddIcon(self, groupId, data, token):
        name = token.text
        if len(data) < 6:
            raise self.Error(token.line, f"'{name}' is not an icon file (too short)")
        reserved, kind, count = struct.unpack_from("<HHH", data, 0)
        if reserved != 0 or kind != 1:
            raise self.Error(token.line, f"'{name}' is not an icon file (bad header)")
        if count == 0:
            raise self.Error(token.line, f"'{name}' holds no images")
        if 6 + 16 * count > len(data):
            raise self.Error(token.line, f"'{name}' is truncated (directory of {count} images)")
        group = bytearray(struct.pack("<HHH", 0, 1, count))
        images = []
        for index in range(count):
            (width, height, colors, res, planes, bitCount, size,
             offset) = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
            if size == 0 or offset + size > len(data) or offset < 6 + 16 * count:
                raise self.Error(token.line, f"'{name}' image {index + 1} lies outside the file")
            image = data[offset:offset + size]
            # For a DIB image the resource compiler takes planes and bit count
            # from the image's own header, which Windows trusts over the directory.
            if size >= 40 and struct.unpack_from("<I", image, 0)[0] == 40:
                planes, bitCount = struct.unpack_from("<HH", image, 12)
            if self.nextIconId > 0xFFFF:
                raise self.Error(token.line, "too many icon images")
            imageId = self.nextIconId
            self.nextIconId += 1
            group += struct.pack("<BBBBHHIH", width, height, colors, res, planes, bitCount, size, imageId)
            images.append(Resource(None, RT_ICON, imageId, self.language, image, token.line))
        for image in images:
            self.Add(image)
        self.Add(Resource(None, RT_GROUP_ICON, groupId, self.language, bytes(group), token.line))


def CppString(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def EmitTable(symbol, scriptName, resources, fallback=None):
    out = []
    out.append(f"// Made by tools/rc2table.py from {scriptName}; edit the script, not this file.")
    out.append('#include "platform/resource_module.h"')
    out.append("")
    names = []
    for index, resource in enumerate(resources):
        if not resource.data:
            names.append(None)
            continue
        name = f"resource{index}"
        names.append(name)
        kind = resource.typeName or f"type {resource.typeId}"
        out.append(f"// {kind}, id {resource.id}, language {resource.language}, {len(resource.data)} bytes")
        out.append(f"alignas(4) static const unsigned char {name}[] = {{")
        data = resource.data
        for start in range(0, len(data), 24):
            out.append("".join(f"0x{b:02x}," for b in data[start:start + 24]))
        out.append("};")
        out.append("")
    under = ""
    if fallback:
        out.append(f"extern const ResourceModule {fallback};")
        under = f", &{fallback}"
    if resources:
        out.append("static const ResourceEntry entries[] = {")
        for resource, name in zip(resources, names):
            typeName = CppString(resource.typeName) if resource.typeName else "nullptr"
            data = name if name else "nullptr"
            out.append(f"    {{{typeName}, {resource.typeId}, {resource.id}, {resource.language}, {data}, "
                       f"{len(resource.data)}}},")
        out.append("};")
        out.append("")
        out.append(f"extern const ResourceModule {symbol};")
        out.append(f"const ResourceModule {symbol} = {{entries, {len(resources)}{under}}};")
    else:
        out.append(f"extern const ResourceModule {symbol};")
        out.append(f"const ResourceModule {symbol} = {{nullptr, 0{under}}};")
    out.append("")
    return "\n".join(out)


def MakeEscape(path):
    return path.replace("\\", "/").replace(" ", "\\ ").replace("#", "\\#").replace("$", "$$")


def WriteAtomically(path, text):
    directory = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(dir=directory, prefix=".rc2table-")
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


def main(argv):
    parser = argparse.ArgumentParser(description="Compile a resource script into a C++ resource table.")
    parser.add_argument("--symbol", required=True, help="name of the ResourceModule to define")
    parser.add_argument("--fallback", help="the ResourceModule to look in for what the script does not name")
    parser.add_argument("--depfile", help="make-style dependency file to write")
    parser.add_argument("script")
    parser.add_argument("output")
    args = parser.parse_args(argv)
    for name in (args.symbol, args.fallback):
        if name is not None and not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
            print(f"rc2table: error: '{name}' is not a C++ identifier", file=sys.stderr)
            return 1
    compiler = Compiler(args.script)
    try:
        resources = compiler.Compile()
    except ScriptError as e:
        print(e, file=sys.stderr)
        return 1
    target = args.output
    try:
        WriteAtomically(target, EmitTable(args.symbol, os.path.basename(args.script), resources, args.fallback))
        target = args.depfile
        if args.depfile:
            output = MakeEscape(os.path.abspath(args.output))
            inputs = " \\\n  ".join(MakeEscape(p) for p in dict.fromkeys(compiler.inputs))
            WriteAtomically(args.depfile, f"{output}: \\\n  {inputs}\n")
    except OSError as e:
        print(f"rc2table: error: cannot write {target}: {e.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
