#!/usr/bin/python3
"""Generates data/licences/*.txt: the licence documents of the licences window, one text per
document, from the copyright files of the Debian packages whose code and data the program
contains or links (/usr/share/doc/<package>/copyright), the full Apache License 2.0 text of
Debian's common licences, and the copyright notices (name ID 0) of the embedded fonts.

Run from the repository root:  /usr/bin/python3 tools/gen_licences.py
The output is committed; the build embeds it and does not run this script.
"""

import pathlib
import re
import subprocess
import sys

from fontTools.ttLib import TTFont

DOC = pathlib.Path("/usr/share/doc")
OUT = pathlib.Path("data/licences")


def copyright_file(package):
    return (DOC / package / "copyright").read_text(encoding="utf-8")


def paragraphs(text):
    """The paragraphs of a machine-readable copyright file, each a dict of field -> value, a
    value's continuation lines kept with their first blank removed."""
    result = []
    for block in re.split(r"\n\s*\n", text):
        fields = {}
        key = None
        for line in block.split("\n"):
            if not line:
                continue
            if line[0] in " \t" and key is not None:
                fields[key] += "\n" + line
            else:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        if fields:
            result.append(fields)
    return result


def licence_body(value):
    """A licence paragraph's text: the first line (the licence's name) dropped, one leading
    blank taken off each line, and a line holding only "." made empty."""
    lines = value.split("\n")[1:]
    out = []
    for line in lines:
        line = line[1:] if line.startswith(" ") else line
        out.append("" if line.strip() == "." else line.rstrip())
    return "\n".join(out).strip("\n")


def stand_alone_licence(package, name):
    """The text of the stand-alone "License: <name>" paragraph of a package."""
    for p in paragraphs(copyright_file(package)):
        if set(p) == {"License"} and p["License"].split("\n")[0].strip() == name:
            return licence_body(p["License"])
    sys.exit(f"{package}: no stand-alone licence paragraph {name!r}")


def main_copyright(package):
    """The holders of the package's "Files: *" paragraph, one per line."""
    for p in paragraphs(copyright_file(package)):
        if p.get("Files", "").strip() == "*" and "Copyright" in p:
            holders = [h.strip() for h in p["Copyright"].split("\n") if h.strip()]
            return "\n".join("Copyright (c) " + h for h in holders)
    sys.exit(f"{package}: no copyright for Files: *")


def version(package):
    return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", package], check=True,
                          capture_output=True, text=True).stdout.split("-")[0].split("+")[0]


def font_notice(path, number=-1):
    with TTFont(path, lazy=True, fontNumber=number) as font:
        return font["name"].getDebugName(0)


def unicode_v3():
    """The Unicode License V3 as the nodejs package's copyright file carries it (for its ICU
    copy), without its indentation and without the ICU third-party section after it."""
    text = copyright_file("nodejs")
    start = text.index("UNICODE LICENSE V3")
    end = text.index("SPDX-License-Identifier: Unicode-3.0", start)
    lines = [line[4:] if line.startswith("    ") else line.strip()
             for line in text[start:end].split("\n")]
    body = "\n".join(lines).strip("\n")
    body = re.sub(r"Copyright © \d{4}-\d{4} Unicode, Inc\.",
                  "Copyright © 1991-2025 Unicode, Inc.", body)
    return body + "\n\nSPDX-License-Identifier: Unicode-3.0"


def documents():
    noto = "/usr/share/fonts/truetype/noto/"
    fonts = [
        ("Noto Sans", noto + "NotoSans-Regular.ttf"),
        ("Noto Sans Symbols", noto + "NotoSansSymbols-Regular.ttf"),
        ("Noto Sans Symbols 2", noto + "NotoSansSymbols2-Regular.ttf"),
        ("Noto Naskh Arabic", noto + "NotoNaskhArabic-Regular.ttf"),
    ] + [(f"Noto Sans {script}", noto + f"NotoSans{script}-Regular.ttf")
         for script in ("Hebrew", "Devanagari", "Bengali", "Tamil", "Thai", "Ethiopic",
                        "Armenian", "Georgian")]
    font_notices = "\n".join(f"{name}: {font_notice(path)}" for name, path in fonts)
    # Face 2 of the collection, subset by the build (src/fonts/interface/CMakeLists.txt).
    cjk = font_notice("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2)
    font_notices += (f"\nNoto Sans CJK SC {version('fonts-noto-cjk').split(':')[-1]} (a subset: "
                     f"the characters of the program's own texts): {cjk}")
    hack = font_notice("/usr/share/fonts/truetype/hack/Hack-Regular.ttf")
    apache = pathlib.Path("/usr/share/common-licenses/Apache-2.0").read_text(encoding="utf-8")

    return {
        "dear_imgui": (
            f"Dear ImGui {version('libimgui-dev')}, with its SDL2 and OpenGL 3 backends\n"
            + main_copyright("libimgui-dev")
            + "\nimstb_textedit.h: Copyright (c) 2014-2019 Sean Barrett (public domain or MIT)"
            + "\n\n" + stand_alone_licence("libimgui-dev", "Expat")),
        "sdl2": (
            f"SDL {version('libsdl2-2.0-0')}\n" + main_copyright("libsdl2-2.0-0") + "\n\n"
            + stand_alone_licence("libsdl2-2.0-0", "zlib/libpng")),
        "apache_2_0": (
            f"OpenSSL {version('libssl3')} (libcrypto: SHA-256)\n" + main_copyright("libssl3")
            + "\n\n"
            f"simdjson {version('libsimdjson14')} (UTF-8 validation)\n"
            + main_copyright("libsimdjson14") + "\n\n" + apache.strip("\n")),
        "unicode_v3": (
            "Unicode Character Database 17.0.0 (character names and blocks) and Unicode CLDR "
            "48.2 (exemplar characters of the language coverage)\n\n" + unicode_v3()),
        "freetype": (
            f"FreeType {version('libfreetype6')}\n"
            "Portions of this software are copyright (c) 1996-2022 The FreeType Project "
            "(www.freetype.org). All rights reserved.\n"
            + main_copyright("libfreetype6") + "\n\n"
            + stand_alone_licence("libfreetype6", "FTL")),
        "harfbuzz": (
            f"HarfBuzz {version('libharfbuzz0b')}\n" + main_copyright("libharfbuzz0b")
            + "\n\n" + stand_alone_licence("libharfbuzz0b", "MIT")),
        "libpng": (
            f"libpng {version('libpng16-16')}\n" + main_copyright("libpng16-16") + "\n\n"
            + stand_alone_licence("libpng16-16", "libpng")),
        "fmt": (
            f"{{fmt}} {version('libfmt9')}\n" + main_copyright("libfmt9") + "\n\n"
            + stand_alone_licence("libfmt9", "Expat with embedded exception")),
        "fonts": (
            "The interface fonts embedded in the program:\n" + font_notices + "\n"
            "These fonts are licensed under the SIL Open Font License, Version 1.1.\n\n"
            + stand_alone_licence("fonts-noto-core", "OFL-1.1")
            + "\n\n----------------------------------------------------------------------\n\n"
            f"Hack {version('fonts-hack')}, the monospace interface font: {hack}\n"
            "The work in the Hack project is licensed under the MIT (Expat) License; Bitstream "
            "Vera Sans Mono, on which it is based, is licensed under the Bitstream Vera License "
            "with the Reserved Font Names \"Bitstream\" and \"Vera\"; the DejaVu changes are in "
            "the public domain.\n\n"
            + stand_alone_licence("fonts-hack", "Expat") + "\n\nBitstream Vera License\n\n"
            + stand_alone_licence("fonts-hack", "BitstreamVera")),
        "icu": (
            f"ICU {version('libicu72')}\n"
            "Copyright (c) 1991-2022 Unicode, Inc.\n\n"
            + licence_body(next(p["License"] for p in paragraphs(copyright_file("libicu72"))
                                if p.get("Files", "").strip() == "*"))),
    }


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for name, text in documents().items():
        if "\r" in text or ")tolvane\"" in text:
            sys.exit(f"{name}: text cannot be embedded")
        (OUT / f"{name}.txt").write_text(text.rstrip("\n") + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
