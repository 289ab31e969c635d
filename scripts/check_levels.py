#!/usr/bin/env python3
"""The level check: every #include of the tree points where the folder table allows.

The one source of the rules is the table under "## The folders" in
ARCHITECTURE.md (one row per folder: its level and what it may include); the
picture under "## The levels" shows the same levels to people. This script
reads both and every C and C++ file of the tree, and fails on:
  - an include of another folder that the including folder's row does not name
    (an include that goes up, or sideways without the table saying so);
  - a C++ file that belongs to no row, or to a row that holds no C++;
  - a table that names an unknown folder, names a row above its own, has two
    rows for one folder, or leaves a top folder out; a picture that does not
    show every top folder exactly once.

    python3 scripts/check_levels.py [--root DIR]   check the tree
    python3 scripts/check_levels.py --self-test    show that planted faults fail
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".hh", ".c", ".cc", ".cpp", ".cxx", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
TABLE_HEADING = "## The folders"
PICTURE_HEADING = "## The levels"
EVERYTHING_BELOW = "everything below"


class Row:
    def __init__(self, path, level, cell, line):
        self.path = path  # without the trailing slash
        self.level = level  # an int, or None for a folder without C++ of its own
        self.cell = cell  # the "may include" cell as written
        self.line = line
        self.folders = []  # rows it names explicitly
        self.files = set()  # single files it names
        self.allowed = set()  # paths of every row it may include


def top_folders(root):
    return sorted(
        name
        for name in os.listdir(root)
        if os.path.isdir(os.path.join(root, name)) and not name.startswith(".") and not name.startswith("build")
    )


def source_files(root):
    for top in top_folders(root):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def section(lines, heading):
    start = next((i for i, line in enumerate(lines) if line.strip() == heading), None)
    if start is None:
        return []
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    return [(i + 1, lines[i]) for i in range(start + 1, end)]


def read_table(lines, errors):
    rows = {}
    for number, line in section(lines, TABLE_HEADING):
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.startswith("|") or len(cells) != 4 or not cells[0].startswith("`"):
            continue
        path = cells[0].strip("`").rstrip("/")
        if cells[1] == "-":
            level = None
        elif cells[1].isdigit():
            level = int(cells[1])
        else:
            errors.append(f"ARCHITECTURE.md:{number}: level of `{path}/` is neither a number nor -")
            continue
        if path in rows:
            errors.append(f"ARCHITECTURE.md:{number}: a second row for `{path}/` (first on line {rows[path].line})")
            continue
        rows[path] = Row(path, level, cells[3], number)
    if not rows:
        errors.append(f'ARCHITECTURE.md: no table under "{TABLE_HEADING}"')
    return rows


def resolve_rules(root, rows, errors):
    def inside(row, container):
        return row.path.startswith(container.path + "/")

    for row in rows.values():
        tokens = re.findall(r"`([^`]+)`", row.cell)
        if row.level is None and (tokens or EVERYTHING_BELOW in row.cell):
            errors.append(f"ARCHITECTURE.md:{row.line}: `{row.path}/` holds no C++ but names what it may include")
            continue
        for token in tokens:
            if token.endswith("/"):
                named = rows.get(token.rstrip("/"))
                if named is None:
                    errors.append(f"ARCHITECTURE.md:{row.line}: `{row.path}/` names `{token}`, which has no row")
                    continue
                covered = [named] if named.level is not None else [r for r in rows.values() if inside(r, named)]
                for target in covered:
                    if target.level is None:
                        continue
                    if target.level > row.level:
                        errors.append(
                            f"ARCHITECTURE.md:{row.line}: `{row.path}/` (level {row.level}) names "
                            f"`{target.path}/`, which is above it (level {target.level})"
                        )
                        continue
                    row.allowed.add(target.path)
                row.folders.append(named.path)
            elif "/" in token:
                if not os.path.isfile(os.path.join(root, token)):
                    errors.append(f"ARCHITECTURE.md:{row.line}: `{row.path}/` names `{token}`, which does not exist")
                    continue
                owner = row_of(rows, token)
                if owner is not None and owner.level is not None and owner.level > row.level:
                    errors.append(f"ARCHITECTURE.md:{row.line}: `{row.path}/` names `{token}`, which is above it")
                    continue
                row.files.add(token)
        if EVERYTHING_BELOW in row.cell and row.level is not None:
            row.allowed.update(r.path for r in rows.values() if r.level is not None and r.level < row.level)


def check_coverage(root, lines, rows, errors):
    tops = top_folders(root)
    for top in tops:
        if top not in rows:
            errors.append(f"ARCHITECTURE.md: the top folder `{top}/` has no row in the table")
    for row in rows.values():
        if not os.path.isdir(os.path.join(root, row.path)):
            errors.append(f"ARCHITECTURE.md:{row.line}: `{row.path}/` is not a folder of the tree")
    text = "\n".join(line for _, line in section(lines, PICTURE_HEADING)).split("```")
    if len(text) < 3:
        errors.append(f'ARCHITECTURE.md: no picture (a ``` block) under "{PICTURE_HEADING}"')
        return
    text = text[1]
    for top in tops:
        count = len(re.findall(r"(?<![\w/'`])" + re.escape(top) + r"/", text))
        if count != 1:
            errors.append(f"ARCHITECTURE.md: the picture shows `{top}/` {count} times (once is right)")


def row_of(rows, path):
    best = None
    for row in rows.values():
        if path == row.path or path.startswith(row.path + "/"):
            if best is None or len(row.path) > len(best.path):
                best = row
    return best


def check_includes(root, rows, errors):
    tops = {path.split("/")[0] for path in rows}
    files = includes = 0
    for source in source_files(root):
        files += 1
        row = row_of(rows, source)
        if row is None:
            errors.append(f"{source}: belongs to no row of the table")
            continue
        if row.level is None:
            errors.append(f"{source}: `{row.path}/` holds no C++ of its own; give the file a folder with a row")
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as handle:
            for number, line in enumerate(handle, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1) or match.group(2)
                if name.split("/")[0] not in tops:
                    beside = os.path.normpath(os.path.join(os.path.dirname(source), name)).replace(os.sep, "/")
                    if match.group(1) is None or not os.path.isfile(os.path.join(root, beside)):
                        continue  # a library's header
                    name = beside
                includes += 1
                target = row_of(rows, name)
                if target is row or name in row.files or (target is not None and target.path in row.allowed):
                    continue
                where = f"`{target.path}/`, level {target.level}" if target else "no row"
                errors.append(
                    f"{source}:{number}: includes {name} ({where}), which `{row.path}/` (level {row.level}) "
                    "may not include; let the lower folder own an interface or callback, or change the table"
                )
    return files, includes


def check(root):
    errors = []
    path = os.path.join(root, "ARCHITECTURE.md")
    try:
        with open(path, encoding="utf-8") as handle:
            lines = handle.read().splitlines()
    except OSError as error:
        return [f"ARCHITECTURE.md: {error.strerror}"], 0, 0
    rows = read_table(lines, errors)
    resolve_rules(root, rows, errors)
    check_coverage(root, lines, rows, errors)
    files, includes = check_includes(root, rows, errors)
    return errors, files, includes


def self_test(tree):
    """Copies the tree's sources and table, checks the copy, then plants faults one at a time."""
    with tempfile.TemporaryDirectory(prefix="levels-") as copy:
        for top in top_folders(tree):
            os.makedirs(os.path.join(copy, top))
        for source in source_files(tree):
            os.makedirs(os.path.dirname(os.path.join(copy, source)), exist_ok=True)
            shutil.copyfile(os.path.join(tree, source), os.path.join(copy, source))
        shutil.copyfile(os.path.join(tree, "ARCHITECTURE.md"), os.path.join(copy, "ARCHITECTURE.md"))

        def first_source(folder):
            return next(s for s in source_files(copy) if s.startswith(folder + "/") and s.endswith(".cpp"))

        def planted(source, text):
            path = os.path.join(copy, source)
            with open(path, encoding="utf-8") as handle:
                kept = handle.read()
            with open(path, "a", encoding="utf-8") as handle:
                handle.write(text)
            try:
                return check(copy)[0]
            finally:
                with open(path, "w", encoding="utf-8") as handle:
                    handle.write(kept)

        failures = []
        errors = check(copy)[0]
        if errors:
            failures.append("the unchanged copy fails:\n  " + "\n  ".join(errors))

        cases = [
            ("platform/foundation", '#include "app/AppDelegate.h"\n', True, "platform includes the app"),
            ("bookdata", '#include "reader/ChapterManager.h"\n', True, "bookdata includes the reader above it"),
            ("storepages", '#include "purchases/PurchaseLook.h"\n', True, "one screen includes another"),
            ("bookdata", '#include "account/session/UserInfoManager.h"\n', True, "account/ does not cover its session"),
            ("platform/ui", '#include "../../app/AppDelegate.h"\n', True, "a relative include climbing up"),
            ("tools/bookservice", '#include "bookdata/DUVORequest.h"\n', True, "bookdata beyond the exception"),
            ("tools/bookservice", '#include "bookdata/RCBookManager.h"\n', False, "the documented exception"),
            ("reader", '#include "reader/controls/ReadingTheme.h"\n', False, "reader and its controls"),
            ("shelf", '#include "platform/ui/View.h"\n', False, "a screen includes the platform"),
        ]
        for folder, text, should_fail, what in cases:
            source = first_source(folder)
            errors = planted(source, text)
            named = any(e.startswith(source + ":") for e in errors)
            if should_fail and not named:
                failures.append(f"not caught: {what} ({source})")
            if not should_fail and errors:
                failures.append(f"refused: {what} ({source}):\n  " + "\n  ".join(errors))

        table = os.path.join(copy, "ARCHITECTURE.md")
        with open(table, encoding="utf-8") as handle:
            kept = handle.read()
        stale = [
            (re.sub(r"^\| `shelf/` .*\n", "", kept, flags=re.M), "a top folder without a row"),
            (kept.replace("| `shell/` | 5 |", "| `shell/` | 12 |"), "a row naming a row above it"),
            (kept.replace("readinghistory/ ", "", 1), "a picture leaving a folder out"),
        ]
        for text, what in stale:
            with open(table, "w", encoding="utf-8") as handle:
                handle.write(text)
            if not check(copy)[0]:
                failures.append(f"not caught: {what}")
        with open(table, "w", encoding="utf-8") as handle:
            handle.write(kept)

    if failures:
        print("level check self-test failed:", *failures, sep="\n  ", file=sys.stderr)
        return 1
    print(f"level check self-test: {len(cases) + len(stale) + 1} cases ok")
    return 0


def main():
    parser = argparse.ArgumentParser(description="Checks every #include against ARCHITECTURE.md's folder table.")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--self-test", action="store_true", help="check that planted faults are caught")
    arguments = parser.parse_args()
    root = os.path.abspath(arguments.root)
    if arguments.self_test:
        return self_test(root)
    errors, files, includes = check(root)
    if errors:
        print("Level check failed (rules: ARCHITECTURE.md, \"The folders\"):", file=sys.stderr)
        for error in errors:
            print("  " + error, file=sys.stderr)
        return 1
    print(f"level check: {includes} includes in {files} files, all allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
