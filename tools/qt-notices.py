#!/usr/bin/env python3
"""Prints the notices of the third-party code that Qt for Windows, as
tools/windows-qt.sh configures it, builds into Qt6Core, Qt6Gui, Qt6Widgets
and the windows platform plugin: each part's name, use, copyright and licence
text, from Qt's own qt_attribution.json files.

usage: python3 tools/qt-notices.py QTBASE-SOURCE >resources/windows/qt-third-party.txt
Run it again when Qt's version changes.
"""
import json
import pathlib
import sys

# What the configure options leave in: no network, OpenGL, D-Bus, FreeType,
# JPEG or Vulkan, and none of another platform's parts.
PARTS = [
    "src/3rdparty/blake2", "src/3rdparty/double-conversion", "src/3rdparty/easing",
    "src/3rdparty/harfbuzz-ng", "src/3rdparty/icc", "src/3rdparty/libpng",
    "src/3rdparty/md4", "src/3rdparty/md4c", "src/3rdparty/md5", "src/3rdparty/pcre2",
    "src/3rdparty/rfc6234", "src/3rdparty/sha1", "src/3rdparty/sha3",
    "src/3rdparty/tinycbor", "src/3rdparty/zlib", "src/corelib/text",
    "src/corelib/tools", "src/gui/painting", "src/gui/text",
]


def main(root: pathlib.Path) -> None:
    out = sys.stdout
    for part in PARTS:
        folder = root / part
        entries = json.loads((folder / "qt_attribution.json").read_text(), strict=False)
        for entry in entries if isinstance(entries, list) else [entries]:
            out.write("-" * 72 + "\n")
            out.write(f"{entry['Name']}\n{entry.get('QtUsage', '').strip()}\n\n")
            copyright = entry.get("Copyright", "").strip()
            if copyright:
                out.write(f"{copyright}\n\n")
            out.write(f"Licence: {entry.get('License', entry.get('LicenseId', ''))}\n")
            licence = entry.get("LicenseFile")
            if licence:
                out.write("\n" + (folder / licence).read_text(errors="replace").strip() + "\n")
            out.write("\n")


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]))
