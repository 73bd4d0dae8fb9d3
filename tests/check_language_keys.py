#!/usr/bin/env python3
"""Fails when the source asks for a language key that the shipped file lacks.

Usage: check_language_keys.py SOURCE_DIR LANGUAGE_FILE

Keys are found in calls of the functions that take a key (LangText, Lang,
ShowMessage, AskYesNo, ShowWarning, SetSplashText) and in arrays whose name
ends in "Keys". Keys that code computes are covered by the window tests, which
record every lookup of a missing key.
"""
import configparser
import pathlib
import re
import sys

CALL = re.compile(r'\b(?:LangText|Lang|ShowMessage|AskYesNo|ShowWarning|SetSplashText)\s*\(([^;]*?)\)')
KEY = re.compile(r'"(\d+)"')
ARRAY = re.compile(r'\w*Keys\s*\[[^\]]*\]\s*=\s*\{([^}]*)\}')


def used_keys(source_dir):
    found = {}
    for path in sorted(pathlib.Path(source_dir).rglob('*.cpp')):
        text = path.read_text(encoding='latin-1')
        for pattern in (CALL, ARRAY):
            for match in pattern.finditer(text):
                for key in KEY.findall(match.group(1)):
                    found.setdefault(key, path.relative_to(source_dir).as_posix())
    return found


def shipped_keys(language_file):
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    parser.read(language_file, encoding='latin-1')
    return set(parser['INTERFACE']) if parser.has_section('INTERFACE') else set()


def main():
    used = used_keys(sys.argv[1])
    shipped = shipped_keys(sys.argv[2])
    missing = sorted((k for k in used if k not in shipped), key=int)
    for key in missing:
        print(f'missing key {key} (used in {used[key]})')
    print(f'{len(used)} keys used, {len(missing)} missing')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
