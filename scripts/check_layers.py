#!/usr/bin/env python3
"""Fails when a library of src/ includes a header of a library it does not link.

Each folder of src/ declares its libraries in its CMakeLists.txt. A header belongs to the
library of its folder that compiles the .cpp of the same name, else to the folder's first
library. A file may include headers of its own library and of every library it links,
directly or through them, and never a header of a folder in a higher layer:
base <- state / shell / ssh <- the subsystems <- lib. GTK/WebKit headers are for src/shell alone,
libssh's for src/ssh and the subsystems that drive their own channels.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SRC = ROOT / "src"
PLATFORM_HEADERS = {
    "gtk/": {"shell"},
    "gdk/": {"shell"},
    "webkit2/": {"shell"},
    "jsc/": {"shell"},
    "libssh/": {"ssh", "sftp", "terminal"},
}
# Every folder of src/ has a layer; a folder includes only folders of its own layer or below.
LAYERS = {
    "base": 0,
    "state": 1,
    "shell": 1,
    "ssh": 1,
    "terminal": 2,
    "sftp": 2,
    "monitor": 2,
    "background": 2,
    "backup": 2,
    "autobackup": 2,
    "ai": 2,
    "lib": 3,
}


def cmake_calls(text, name):
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(name + r"\s*\(([^)]*)\)", text):
        yield match.group(1).split()


def read_targets():
    targets = {}  # name -> {"folder", "sources", "links"}
    for cmake in sorted(SRC.glob("*/CMakeLists.txt")):
        folder = cmake.parent.name
        text = cmake.read_text()
        for words in list(cmake_calls(text, "add_library")) + list(cmake_calls(text, "add_executable")):
            name, rest = words[0], words[1:]
            sources = {Path(w).stem for w in rest if w.endswith(".cpp")}
            targets[name] = {"folder": folder, "sources": sources, "links": set(), "order": len(targets)}
        for words in cmake_calls(text, "target_link_libraries"):
            name = words[0]
            if name in targets:
                targets[name]["links"].update(w for w in words[1:] if w.startswith("vaxel_"))
    return targets


def reachable(targets, name, seen=None):
    seen = seen if seen is not None else set()
    for dep in targets.get(name, {}).get("links", ()):
        if dep not in seen:
            seen.add(dep)
            reachable(targets, dep, seen)
    return seen


def owner_of(targets, folder, stem):
    candidates = [n for n, t in targets.items() if t["folder"] == folder]
    if not candidates:
        return None
    for name in candidates:
        if stem in targets[name]["sources"]:
            return name
    return min(candidates, key=lambda n: targets[n]["order"])


def main():
    targets = read_targets()
    problems = []
    for folder in sorted({t["folder"] for t in targets.values()} - LAYERS.keys()):
        problems.append(f"src/{folder}: no layer in scripts/check_layers.py")
    for path in sorted(SRC.glob("*/*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.parent.name
        me = owner_of(targets, folder, path.stem)
        if me is None:
            continue
        allowed = {me} | reachable(targets, me)
        for number, line in enumerate(path.read_text().splitlines(), 1):
            quoted = re.match(r'\s*#\s*include\s+"([a-z_]+)/([^"]+)"', line)
            if quoted:
                dep_folder, header = quoted.groups()
                if dep_folder not in {t["folder"] for t in targets.values()}:
                    continue
                if LAYERS.get(dep_folder, 0) > LAYERS.get(folder, 0):
                    problems.append(f"{path.relative_to(ROOT)}:{number}: {folder} includes "
                                    f"{dep_folder}/{header} of a higher layer")
                    continue
                dep = owner_of(targets, dep_folder, Path(header).stem)
                if dep not in allowed:
                    problems.append(f"{path.relative_to(ROOT)}:{number}: {me} includes "
                                    f"{dep_folder}/{header} of {dep}, which it does not link")
            angled = re.match(r"\s*#\s*include\s+<([^>]+)>", line)
            if angled:
                for prefix, folders in PLATFORM_HEADERS.items():
                    if angled.group(1).startswith(prefix) and folder not in folders:
                        problems.append(f"{path.relative_to(ROOT)}:{number}: <{angled.group(1)}> "
                                        f"belongs to {', '.join(sorted(folders))} only")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) cross a layer", file=sys.stderr)
        return 1
    print("layers: every include is of a linked library of its layer or below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
