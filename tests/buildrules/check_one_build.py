#!/usr/bin/env python3
"""Every preset compiles the same code: no source reads the build type or the sanitizers' macros.

  check_one_build.py <source root>

The test command builds the sanitizer preset only. The presets use one compiler and the same unity
batches, so a fault that preset does not find could only hide in code that another preset alone
compiles: code under a preprocessor test of NDEBUG, __OPTIMIZE__, QT_NO_DEBUG or QT_DEBUG (the
build type), or of __SANITIZE_ADDRESS__, __has_feature or QKL_ADDRESS_SANITIZER (the sanitizers).
This check fails on any such test outside the files that define the project's one reading of each
(foundation/BuildKind.h's kOptimisedBuild, tested with `if constexpr`, and
foundation/AddressSanitizer.h) and ui/SanitizerDefaults.h, whose code only the sanitizer preset
compiles, which the test command builds.
"""

import pathlib
import re
import sys

FOLDERS = ("src", "app", "tools", "bench", "tests")
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c", ".inc"}
ALLOWED = {"src/foundation/BuildKind.h", "src/foundation/AddressSanitizer.h", "src/ui/SanitizerDefaults.h"}
CONDITIONAL = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|elifdef|elifndef)\b(.*)$")
MACROS = re.compile(r"\b(NDEBUG|__OPTIMIZE__|QT_NO_DEBUG|QT_DEBUG|__SANITIZE_ADDRESS__|__has_feature|"
                    r"QKL_ADDRESS_SANITIZER)\b")


def faults(root):
    found = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SUFFIXES or not path.is_file():
                continue
            name = path.relative_to(root).as_posix()
            if name in ALLOWED:
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = CONDITIONAL.match(line)
                if match and MACROS.search(match.group(2)):
                    found.append(f"{name}:{number}: {line.strip()}")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    found = faults(root)
    for fault in found:
        print(f"{fault}\n  compiled in some presets only; test qkl::kOptimisedBuild (foundation/BuildKind.h) "
              "with `if constexpr` instead")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
