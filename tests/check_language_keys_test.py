#!/usr/bin/env python3
"""The language check must catch what it is there for: run on a fixture with
known faults, it reports exactly those."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_language_keys  # noqa: E402

here = pathlib.Path(__file__).parent / 'langcheck'
_, problems = check_language_keys.check(here / 'src', here / 'default.lng')
expected = [
    'faults.cpp: language text passed to snprintf',
    'faults.cpp: key 2 takes 2 values',
    'faults.cpp: key 3 takes 1 values',
    'faults.cpp: key 2 takes a number where the code passes the text "text"',
    'missing key 77',
    'key 9 appears more than once',
]
ok = len(problems) == len(expected) and all(
    any(e in p for p in problems) for e in expected)
for p in problems:
    print(p)
print('ok' if ok else f'expected {len(expected)} problems: {expected}')
sys.exit(0 if ok else 1)
