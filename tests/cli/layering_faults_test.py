#!/usr/bin/env python3
"""The layering check catches a console program that reaches the shell or a page.

Usage: layering_faults_test.py SOURCE_DIR

Copies the source tree's CMake files and sources to a scratch folder, plants
one fault at a time into src/cli and expects the check to name it.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE.parent / 'check_layering.py'


def run(src):
    result = subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True, text=True)
    return result.returncode, result.stdout


def main():
    real = pathlib.Path(sys.argv[1])
    failures = []
    faults = [
        ('links a page', 'CMakeLists.txt', 'scanreg uninstall ui)', 'scanreg uninstall ui startup_page)',
         'cli (the console program) links startup_page'),
        ('includes the shell', 'commands.cpp', '#include "cli/ids.h"', '#include "cli/ids.h"\n#include "shell/settings.h"',
         'cli/commands.cpp (the console program) includes shell/settings.h'),
        ('includes a page header', 'report.cpp', '#include "cli/commands.h"',
         '#include "cli/commands.h"\n#include "startup/startup_page.h"',
         'cli/report.cpp (the console program) includes startup/startup_page.h'),
        ("includes a page's header-only helper", 'commands.cpp', '#include "cli/ids.h"',
         '#include "cli/ids.h"\n#include "scanreg/page_parts.h"',
         'includes scanreg/page_parts.h, which belongs to no library'),
    ]
    code, out = run(real)
    if code != 0:
        failures.append(f'the real tree fails the check:\n{out}')
    for what, name, old, new, expected in faults:
        with tempfile.TemporaryDirectory() as scratch:
            src = pathlib.Path(scratch) / 'src'
            shutil.copytree(real, src)
            target = src / 'cli' / name
            text = target.read_text()
            if old not in text:
                failures.append(f'{what}: "{old}" not found in {name}')
                continue
            target.write_text(text.replace(old, new, 1))
            code, out = run(src)
            if code == 0 or expected not in out:
                failures.append(f'{what}: expected "{expected}", got exit {code}:\n{out}')
    for f in failures:
        print(f)
    print(f'{len(faults)} faults planted, {len(failures)} problems')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
