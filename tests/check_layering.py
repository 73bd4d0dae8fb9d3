#!/usr/bin/env python3
"""Checks that dependencies run one way.

Usage: check_layering.py SOURCE_DIR

Reads every src/<folder>/CMakeLists.txt for its libraries (add_library) and
their links (target_link_libraries), then checks:
1. the link graph has no cycle (no two libraries link each other);
2. a library that does not link kelvane's shell includes nothing from
   src/shell or src/kelvane (engines and ui stay usable by every program);
3. the shell includes no header of a library that links the shell (it names
   no page; the program's page table does);
4. ui includes nothing but ui and the system;
5. the console program (every library and executable of src/cli) links
   neither the shell nor a page, and includes only its own headers, the
   engines' and ui's (no shell, program or page header, and no header that
   belongs to no library, such as a page's header-only helper).
"""
import pathlib
import re
import sys

ADD = re.compile(r'add_library\(\s*(\w+)\s+(?:STATIC|OBJECT|SHARED)?([^)]*)\)', re.S)
EXE = re.compile(r'add_executable\(\s*(\w+)\s+(?:WIN32)?([^)]*)\)', re.S)
LINK = re.compile(r'target_link_libraries\(\s*(\w+)\s+(?:PUBLIC|PRIVATE|INTERFACE)?([^)]*)\)', re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    src = pathlib.Path(sys.argv[1])
    sources, links, console = {}, {}, {}
    for cmake in src.glob('*/CMakeLists.txt'):
        folder = cmake.parent
        text = cmake.read_text()
        for name, body in ADD.findall(text):
            files = [folder / f for f in body.split() if f.endswith(('.cpp', '.h', '.rc'))]
            sources[name] = files
            if folder.name == 'cli':
                console[name] = files
        if folder.name == 'cli':
            for name, body in EXE.findall(text):
                console[name] = [folder / f for f in body.split() if f.endswith(('.cpp', '.h'))]
        for name, body in LINK.findall(text):
            links.setdefault(name, set()).update(w for w in body.split() if w not in ('PUBLIC', 'PRIVATE'))
    libs = set(sources)
    graph = {name: {l for l in links.get(name, ()) if l in libs} for name in libs | set(console)}

    problems = []

    def reaches(start, goal, seen=None):
        seen = seen or set()
        for nxt in graph.get(start, ()):
            if nxt == goal or (nxt not in seen and reaches(nxt, goal, seen | {nxt})):
                return True
        return False

    for name in sorted(libs):
        if reaches(name, name):
            problems.append(f'{name} links itself through a cycle')

    def headers_of(files):
        for f in files:
            if f.suffix == '.cpp':
                yield f
                header = f.with_suffix('.h')
                if header.exists():
                    yield header

    owner = {}
    for name, files in sources.items():
        for f in headers_of(files):
            owner[f.relative_to(src).as_posix()] = name

    shell_linked = {n for n in libs if n == 'shell' or reaches(n, 'shell')}
    for name in sorted(libs):
        for f in headers_of(sources[name]):
            rel = f.relative_to(src).as_posix()
            for inc in INCLUDE.findall(f.read_text(encoding='latin-1')):
                if name not in shell_linked and inc.startswith(('shell/', 'kelvane/')):
                    problems.append(f'{rel} ({name}, an engine) includes {inc}')
                if name == 'shell' and owner.get(inc) in shell_linked - {'shell'}:
                    problems.append(f'{rel} (the shell) includes the page header {inc}')
                if name == 'ui' and '/' in inc and not inc.startswith('ui/'):
                    problems.append(f'{rel} (ui) includes {inc}')
    folders = {p.name for p in src.iterdir() if p.is_dir()}
    # Folders whose every library stays clear of the shell: a header there
    # that no library lists (ui/win32_handles.h) is an engine's or ui's.
    page_folders = {f.parent.name for n in shell_linked for f in sources[n]}
    for name in sorted(console):
        for lib in sorted(l for l in libs if l == 'shell' or l in shell_linked):
            if lib in graph.get(name, ()) or reaches(name, lib):
                problems.append(f'{name} (the console program) links {lib}')
        for f in headers_of(console[name]):
            if not f.exists():
                continue
            rel = f.relative_to(src).as_posix()
            for inc in INCLUDE.findall(f.read_text(encoding='latin-1')):
                top = inc.split('/')[0]
                if '/' not in inc or top not in folders:
                    continue  # the system's or a library's own headers (nlohmann/...)
                if top in ('shell', 'kelvane') or owner.get(inc) in shell_linked:
                    problems.append(f'{rel} (the console program) includes {inc}')
                elif inc not in owner and top in page_folders:
                    problems.append(f'{rel} (the console program) includes {inc}, which belongs to no library')
    for p in problems:
        print(p)
    print(f'{len(libs)} libraries, {len(problems)} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
