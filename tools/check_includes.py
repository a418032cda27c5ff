#!/usr/bin/env python3
"""Checks that the program's folders include each other one way only.

Every #include "folder/file.h" in a folder's sources must name the folder
itself or one the table below allows. Prints each wrong-way include as
file:line: folder -> folder and exits 1 when there is any.

    check_includes.py [SOURCE_ROOT]
"""
import pathlib
import re
import sys

# The folders each folder may include, bottom layer first. Tests, benchmarks
# and tools may include anything.
ALLOWED = {
    "base": set(),
    "ui": {"base"},
    "resources": {"base", "ui"},
    "monitors": {"base", "ui", "resources"},
    "clock": {"base", "ui", "resources", "monitors"},
    "hotkeys": {"base", "ui"},
    "config": {"base", "ui", "clock"},
    "timesync": {"base", "ui", "clock"},
    "rundown": {"base", "ui", "clock", "config"},
    "settings": {"base", "ui", "resources", "monitors", "clock", "config", "timesync",
                 "rundown"},
    "remote": {"base", "ui", "clock", "config", "settings", "rundown"},
    "osc": {"base", "ui", "clock", "config", "settings", "remote", "rundown"},
    "app": {"base", "ui", "resources", "monitors", "clock", "hotkeys", "config", "timesync",
            "settings", "remote", "rundown", "osc"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"')


def wrong_way_includes(root):
    for folder, allowed in ALLOWED.items():
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp", ".rc"):
                continue
            lines = path.read_text(encoding="utf-8").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if target != folder and target in ALLOWED and target not in allowed:
                    yield f"{path.relative_to(root)}:{number}: {folder} -> {target}"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    missing = [folder for folder in ALLOWED if not (root / folder).is_dir()]
    if missing:
        print("no such folder: " + ", ".join(missing))
        return 1
    found = list(wrong_way_includes(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) against the folder layering in tools/check_includes.py")
        return 1
    print("every include points down the folder layering")
    return 0


if __name__ == "__main__":
    sys.exit(main())
