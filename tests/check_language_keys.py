#!/usr/bin/env python3
"""Checks the source against the shipped language file.

Usage: check_language_keys.py SOURCE_DIR[,SOURCE_DIR...] LANGUAGE_FILE [SECTION]

Each program checks the folders of its own code against its own language
file and section (kelvane: "INTERFACE").

1. Every key the source asks for is in the file. Keys are found in calls of
   the functions that take a key (LangText, Lang, ShowMessage, AskYesNo,
   ShowWarning, their ready-text forms whose caption is a key, SetSplashText)
   and in arrays whose name ends in "Keys". Keys
   that code computes are covered by the window tests, which record every
   lookup of a missing key.
2. No language text is handed to a printf-family function as its format: a
   translated "%s" would read the stack. Texts with values go through
   FormatText.
3. Every FormatText call on a language text passes exactly the values that the
   shipped text's conversions take: as many, and of the right kind (%s takes
   a text; the others a number, which the check cannot see, so only %s is
   checked against a string literal or an obvious text).
"""
import configparser
import pathlib
import re
import sys

CALL = re.compile(r'\b(?:LangText|Lang|ShowMessage|AskYesNo|ShowWarning|ShowMessageText|AskYesNoText|ShowWarningText|'
                  r'SetSplashText|CreatePageButton)\s*\(([^;]*?)\)')
KEY = re.compile(r'"(\d+)"')
ARRAY = re.compile(r'\w*Keys\s*\[[^\]]*\]\s*=\s*\{([^}]*)\}')
PRINTF = re.compile(r'\b(?:std::)?(?:v?sn?printf|v?printf|v?fprintf|wsprintfA?|wvsprintfA?|_snprintf|_vsnprintf|'
                    r'StringCch\w*Printf\w*)\s*\(')
LANG_CALL = re.compile(r'\b(?:LangText|Lang|Text)\s*\(\s*"(\d+)"\s*\)')
FORMAT_CALL = re.compile(r'\bFormatText\s*\(\s*(?:LangText|Lang|Text)\s*\(\s*"(\d+)"\s*\)(?:\.c_str\(\))?\s*,\s*\{')
CONVERSION = re.compile(r'%%|%[-0]?\d*(?:hh|h|ll|l|I64)?([diuxXsc])')

# Language texts formatted through a variable (a lookup kept in a string and
# passed on): their keys and the values the code passes, by kind.
INDIRECT_FORMATS = {
    '1280': 'ddd',   # uptime: hours, minutes, seconds
    '1518': 'd',     # window opacity
}


def call_arguments(text, start):
    """The top-level arguments of the call whose '(' is at text[start - 1]."""
    depth, args, current, i = 1, [], '', start
    quote = None
    while i < len(text) and depth:
        c = text[i]
        if quote:
            current += c
            if c == '\\':
                current += text[i + 1]
                i += 1
            elif c == quote:
                quote = None
        elif c in '"\'':
            quote = c
            current += c
        elif c in '([{':
            depth += 1
            current += c
        elif c in ')]}':
            depth -= 1
            if depth:
                current += c
        elif c == ',' and depth == 1:
            args.append(current.strip())
            current = ''
        else:
            current += c
        i += 1
    if current.strip():
        args.append(current.strip())
    return args


def format_index(name):
    """Which argument of a printf-family function is the format."""
    if name.startswith('StringCch') or 'snprintf' in name:
        return 2
    if name in ('printf', 'vprintf'):
        return 0
    return 1  # sprintf, fprintf, wsprintf and their v-forms


def shipped_texts(language_file, section='INTERFACE'):
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    parser.read(language_file, encoding='latin-1')
    return dict(parser[section]) if parser.has_section(section) else {}


def conversions(text):
    return ''.join('s' if m.group(1) == 's' else 'd' for m in CONVERSION.finditer(text) if m.group(1))


def duplicate_keys(language_file, section):
    """Keys that appear twice in the section: only the first would be read."""
    current, seen, twice = None, set(), []
    for line in pathlib.Path(language_file).read_text(encoding='latin-1').splitlines():
        header = re.match(r'\s*\[(.*)\]', line)
        if header:
            current = header.group(1)
            continue
        key = re.match(r'\s*([^;=\s][^=]*?)\s*=', line)
        if current == section and key:
            name = key.group(1).lower()
            if name in seen:
                twice.append(key.group(1))
            seen.add(name)
    return twice


def check(source_dirs, language_file, section='INTERFACE'):
    if isinstance(source_dirs, (str, pathlib.Path)):
        source_dirs = [source_dirs]
    texts = shipped_texts(language_file, section)
    problems, used = [], {}
    paths = [(path, pathlib.Path(d)) for d in source_dirs for path in sorted(pathlib.Path(d).rglob('*.cpp'))]
    for path, source_dir in paths:
        rel = path.relative_to(source_dir.parent).as_posix()
        text = path.read_text(encoding='latin-1')
        for pattern in (CALL, ARRAY):
            for match in pattern.finditer(text):
                for key in KEY.findall(match.group(1)):
                    used.setdefault(key, rel)
        for match in PRINTF.finditer(text):
            name = match.group(0).strip('( ').replace('std::', '')
            args = call_arguments(text, match.end())
            index = format_index(name)
            if index < len(args) and LANG_CALL.search(args[index]):
                problems.append(f'{rel}: language text passed to {name} as its format: {args[index]}')
        for match in FORMAT_CALL.finditer(text):
            key = match.group(1)
            values = call_arguments(text, match.end())
            wanted = conversions(texts.get(key, ''))
            if len(values) != len(wanted):
                problems.append(f'{rel}: key {key} takes {len(wanted)} values ("{texts.get(key, "")}"), '
                                f'the code passes {len(values)}')
                continue
            for kind, value in zip(wanted, values):
                is_text = value.startswith('"')
                if kind == 'd' and is_text:
                    problems.append(f'{rel}: key {key} takes a number where the code passes the text {value}')
    for key in duplicate_keys(language_file, section):
        problems.append(f'key {key} appears more than once in [{section}]: only the first text is ever shown')
    for key, kinds in INDIRECT_FORMATS.items():
        if key in texts and conversions(texts[key]) != kinds:
            problems.append(f'key {key}: the shipped text takes "{conversions(texts[key])}", the code passes '
                            f'"{kinds}"')
    for key in sorted((k for k in used if k not in texts), key=int):
        problems.append(f'missing key {key} (used in {used[key]})')
    return used, problems


def main():
    section = sys.argv[3] if len(sys.argv) > 3 else 'INTERFACE'
    used, problems = check(sys.argv[1].split(','), sys.argv[2], section)
    for problem in problems:
        print(problem)
    print(f'{len(used)} keys used, {len(problems)} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
