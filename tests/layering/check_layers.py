#!/usr/bin/env python3
"""Fails when a folder of the client includes a folder above it, or when Qt shows up outside the
screen layers.

Folders of src/ sit in tiers, lowest first. A file may include its own folder, folders of lower
tiers and folders of its own tier; anything above is an error. A folder of src/ not named below is
a feature (one folder per subsystem); a feature's screens/ folder sits with ui/, whose views it
uses. Features stand side by side: no feature (nor its screens) includes another one; what two
of them share goes down into common/, channels/ or an interface there. app/ sits on top of
everything.

Qt (an include of <Q...> or of a Qt module folder) is allowed only in app/, src/ui/ and in any
screens/ folder. Stores are opened only in src/storage/: everything else reaches them through the
storage manager.

Only app/ and src/core/ look up the objects of the running client core: the registry of running
instances (RunningInstance, RunningShared) is read with find(), and written with exchange() or a
Scoped registration, nowhere else in src/, app/ or tools/; and a shared accessor that reads it (the
one whose body is RunningInstance<T>::get("Class::accessor")) is called as Class::accessor()
nowhere else either, but in the few places below the features listed in LOOKUPS_LEFT. Everything
else is handed what it uses when it is made.

Usage: check_layers.py <source root>
"""

import pathlib
import re
import sys

TIERS = [
    ["foundation"],
    ["platform"],
    ["config"],                 # what the application bundle states: identity and deployment settings
    ["protocol"],
    ["zavuzuv"],
    ["transport", "storage"],
    ["session", "viewmodel", "channels"],
    ["common", "circlemodel", "addressbook", "media"],  # what features share (voices too); the class circle's model, below the
                                             # queue; the address book and receiver lists
    ["taskqueue"],              # the persistent task queue that features queue their work through
    ["im"],                     # the IM client and chat manager, below the messages tab and chat screens
    None,                       # features: every folder not named elsewhere
    ["core"],                   # the composition root
    ["ui"],
    ["app"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
QT_HEADER = re.compile(r'^(Q[A-Za-z0-9]*|Qt[A-Za-z0-9]*/.*|q[a-z0-9_]*\.h)$')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
STORE_OPENING = re.compile(r'KeyValueStore::open(At|InLibrary)\b')
REGISTRY_USE = re.compile(r'\bRunning(?:Instance|Shared)\s*<[^;{}()]*?>\s*::\s*(find|exchange|Scoped)\b')
ACCESSOR = re.compile(r'\bRunning(?:Instance|Shared)\s*<[^;{}()]*?>\s*::\s*get\s*\(\s*"(\w+)::(\w+)"')
# Lookups of the running core below the features that are still to be handed their collaborator.
LOOKUPS_LEFT = {
    "src/circlemodel/FeedProvdier.cpp",
    "src/session/QKLProfileFetches.cpp",
    "src/taskqueue/QKLUploadTask.cpp",
}


def tier_of(folder, named):
    if folder in named:
        return named[folder]
    return FEATURE_TIER


named_tiers = {}
FEATURE_TIER = None
for index, folders in enumerate(TIERS):
    if folders is None:
        FEATURE_TIER = index
        continue
    for folder in folders:
        named_tiers[folder] = index


def folder_of(path, root):
    """The layer folder of a file: app, or the first folder under src/."""
    parts = path.relative_to(root).parts
    if parts[0] == "app":
        return "app"
    if parts[0] == "src" and len(parts) > 2:
        return parts[1]
    return None


def qt_allowed(path, root):
    parts = path.relative_to(root).parts
    return parts[0] == "app" or parts[:2] == ("src", "ui") or "screens" in parts[:-1]


def may_look_up(path, root):
    parts = path.relative_to(root).parts
    return parts[0] == "app" or parts[:2] == ("src", "core")


def source_files(root, bases):
    for base in bases:
        if not (root / base).is_dir():
            continue
        for path in sorted((root / base).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield path


def check_lookups(root):
    """Lookups of the running core's objects outside app/ and src/core/."""
    errors = []
    files = [(path, path.read_text(encoding="utf-8", errors="replace"))
             for path in source_files(root, ("src", "app", "tools"))]
    accessors = {match.groups() for _, text in files for match in ACCESSOR.finditer(text)}
    calls = [(cls, name, re.compile(r'\b' + cls + r'\s*::\s*' + name + r'\s*\(\s*\)(\s*(const\s*)?\{)?'))
             for cls, name in sorted(accessors)]
    for path, text in files:
        if may_look_up(path, root):
            continue
        relative = path.relative_to(root)
        for match in REGISTRY_USE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            errors.append(f"{relative}:{line}: {match.group(1)} on the running instances outside app/ and src/core/")
        if relative.as_posix() in LOOKUPS_LEFT:
            continue
        for cls, name, call in calls:
            for match in call.finditer(text):
                if match.group(1):  # the accessor's definition
                    continue
                line = text.count("\n", 0, match.start()) + 1
                errors.append(f"{relative}:{line}: looks up the running {cls} ({cls}::{name}) outside app/ and src/core/")
    return errors


def check(root):
    errors = check_lookups(root)
    src_folders = {p.name for p in (root / "src").iterdir() if p.is_dir()}
    for base in ("src", "app"):
        if not (root / base).is_dir():
            continue
        for path in sorted((root / base).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            folder = folder_of(path, root)
            if folder is None:
                continue
            own = tier_of(folder, named_tiers)
            if "screens" in path.relative_to(root).parts[:-1]:
                own = max(own, named_tiers["ui"])
            text = path.read_text(encoding="utf-8", errors="replace")
            if folder != "storage":
                for match in STORE_OPENING.finditer(text):
                    line = text.count("\n", 0, match.start()) + 1
                    errors.append(f"{path.relative_to(root)}:{line}: opens a store past the storage manager")
            for match in INCLUDE.finditer(text):
                bracket, header = match.groups()
                line = text.count("\n", 0, match.start()) + 1
                where = f"{path.relative_to(root)}:{line}"
                if bracket == "<" and QT_HEADER.match(header) and not qt_allowed(path, root):
                    errors.append(f"{where}: Qt header <{header}> outside app/, src/ui/ and screens/")
                if bracket != '"' or "/" not in header:
                    continue
                target = header.split("/", 1)[0]
                if target not in src_folders:
                    continue
                target_tier = tier_of(target, named_tiers)
                if "/screens/" in header:
                    target_tier = max(target_tier, named_tiers["ui"])
                if target == folder and target_tier <= own:
                    continue
                if target_tier > own:
                    errors.append(f"{where}: {folder}/ includes {header}, a layer above it")
                elif (target != folder and tier_of(folder, named_tiers) == FEATURE_TIER
                      and tier_of(target, named_tiers) == FEATURE_TIER):
                    errors.append(f"{where}: feature {folder}/ includes {header} of feature {target}/")
    return errors


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    errors = check(pathlib.Path(sys.argv[1]).resolve())
    for error in errors:
        print(error)
    if errors:
        print(f"{len(errors)} layering error(s)")
        return 1
    print("layers are one-way")
    return 0


if __name__ == "__main__":
    sys.exit(main())
