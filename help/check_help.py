#!/usr/bin/env python3
"""Checks the compiled help of every program against its code.

    check_help.py SOURCE_ROOT STAGE_DIR

For each program: every context number its code opens is a row of its
help/<name>/contexts.txt and every row is opened by the code (so a new
number cannot be forgotten, nor a stale one kept); then the staged .chm
(named as the program's language file says) is read back: every context
number of the table resolves to the table's topic, which exists in the file
and has a non-empty title, and every topic of the file is reachable from its
table of contents. Without STAGE_DIR only the code is checked.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import helptables  # noqa: E402

# name, help folder, language file, staged help folder, code folders
PROGRAMS = [
    ("kelvane", "res/kelvane/Lang/default.lng", "kelv/help",
     ["shell", "kelvane", "sysinfo", "scanreg", "scanfiles", "startup", "procs", "tweaks", "uninstall"]),
    ("ombrell", "res/ombrell/lang/default.lng", "help", ["hub"]),
    ("tidemark", "res/tdmk/Lang/default.lng", "tdmk/help", ["memopt", "tray"]),
]

# The functions through which the programs open their help at a context.
HELP_CALLS = ("OpenHelpContext", "OpenHelp", "ShowHelp")
CALL = re.compile(r"\b(%s)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)" % "|".join(HELP_CALLS))


def sources(root, folders):
    for folder in folders:
        for dirpath, _, files in os.walk(os.path.join(root, "src", folder)):
            for f in sorted(files):
                if f.endswith((".cpp", ".h")):
                    path = os.path.join(dirpath, f)
                    with open(path, encoding="utf-8", errors="replace") as fh:
                        yield path, fh.read()


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def constant_values(files, path, name):
    """The numbers a named constant or constant array holds: defined in the
    calling file, else in its folder, else anywhere in the program; one
    definition at the nearest of these places, or None."""
    base = name.split("::")[-1]
    pattern = re.compile(r"\b%s\s*(\[[^\]]*\])?\s*=\s*(\{[^}]*\}|-?\d+)" % re.escape(base))
    scopes = [lambda p: p == path, lambda p: os.path.dirname(p) == os.path.dirname(path), lambda p: True]
    for in_scope in scopes:
        found = []
        for p, text in files:
            if in_scope(p):
                found.extend([int(v) for v in re.findall(r"-?\d+", m.group(2))] for m in pattern.finditer(text))
        if found:
            return found[0] if len(found) == 1 else None
    return None


def code_contexts(root, folders):
    """{context number: [where]} of every help call of the program's code.
    0 opens the contents, not a context; it is left out."""
    files = [(p, strip_comments(t)) for p, t in sources(root, folders)]
    out, unresolved = {}, []
    for path, text in files:
        for m in CALL.finditer(text):
            arg = m.group(2).strip()
            where = "%s: %s(%s)" % (os.path.relpath(path, root), m.group(1), arg)
            if re.match(r"^(int|DWORD|UINT)\s+\w+$", arg):
                continue  # the definition of the help function itself
            if re.match(r"^-?\d+$", arg):
                values = [int(arg)]
            else:
                name = re.match(r"^([\w:]+)", arg)
                values = constant_values(files, path, name.group(1)) if name else None
            if values is None:
                unresolved.append(where)
                continue
            for v in values:
                if v:
                    out.setdefault(v, []).append(where)
    return out, unresolved


def help_file_name(lng_path):
    section = None
    with open(lng_path, encoding="latin-1") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                section = line.strip("[]").upper()
            elif section == "LANGUAGE" and line.startswith("4="):
                return line[2:].strip()
    return ""


def check_code(root, name, folders, table, faults):
    used, unresolved = code_contexts(root, folders)
    for where in unresolved:
        faults.append("%s: a help call whose context number cannot be read: %s" % (name, where))
    mapped = {n for n, _ in table.contexts}
    for n in sorted(set(used) - mapped):
        faults.append("%s: context %d is opened by the code (%s) but missing from help/%s/contexts.txt"
                      % (name, n, used[n][0], name))
    for n in sorted(mapped - set(used)):
        faults.append("%s: context %d is in help/%s/contexts.txt but no code opens it" % (name, n, name))
    numbers = [n for n, _ in table.contexts]
    if len(numbers) != len(set(numbers)):
        faults.append("%s: a context number appears twice in contexts.txt" % name)
    if not used:
        faults.append("%s: no help call found in the code (the check itself is broken)" % name)


def check_chm(path, name, table, faults):
    import struct
    import make_help
    streams = dict(make_help.read_streams(path))
    ivb, strings = streams.get(b"/#IVB", b""), streams.get(b"/#STRINGS", b"")
    size = struct.unpack_from("<I", ivb)[0] if len(ivb) >= 4 else 0
    resolved = {}
    for i in range(size // 8):
        number, offset = struct.unpack_from("<II", ivb, 4 + 8 * i)
        end = strings.find(b"\0", offset)
        resolved[number] = strings[offset:end].decode("utf-8", "replace")
    topics = {n.decode()[1:] for n in streams if n.endswith(b".htm")}
    for number, topic in table.contexts:
        target = resolved.get(number)
        if target is None:
            faults.append("%s: context %d is not in the compiled map of %s" % (name, number, path))
            continue
        if target != "/" + topic:
            faults.append("%s: context %d opens %r, the table says %r" % (name, number, target, topic))
        page = streams.get(target.encode())
        if page is None:
            faults.append("%s: context %d opens %s, which the file does not hold" % (name, number, target))
            continue
        m = re.search(rb"<title>(.*?)</title>", page, re.S | re.I)
        if not m or not m.group(1).strip():
            faults.append("%s: topic %s of context %d has no title" % (name, target, number))
    contents = streams.get(b"/contents.hhc", b"").decode("utf-8", "replace")
    reachable = set(re.findall(r'<param name="Local" value="([^"]+)">', contents))
    for topic in sorted(topics - reachable):
        faults.append("%s: topic %s is not in the table of contents" % (name, topic))
    for topic in sorted(reachable - topics):
        faults.append("%s: the table of contents names %s, which the file does not hold" % (name, topic))
    if not topics:
        faults.append("%s: %s holds no topic" % (name, path))


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    root = os.path.abspath(sys.argv[1])
    stage = sys.argv[2] if len(sys.argv) == 3 else None
    faults = []
    for name, lng, staged, folders in PROGRAMS:
        table = helptables.load(os.path.join(HERE, name))
        check_code(root, name, folders, table, faults)
        if stage:
            chm = help_file_name(os.path.join(root, lng))
            path = os.path.join(stage, staged, chm)
            if not chm or not os.path.isfile(path):
                faults.append("%s: no help file %r in %s" % (name, chm, os.path.join(stage, staged)))
            else:
                check_chm(path, name, table, faults)
        print("%-9s contexts %s" % (name, ", ".join("%d=%s" % c for c in sorted(table.contexts))))
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
