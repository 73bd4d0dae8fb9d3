#!/usr/bin/env python3
"""Merges kelvanec JSON reports of many machines into one CSV table.

Usage: fleet-summary.py [-o SUMMARY.csv] REPORT.json|FOLDER...

Folders are searched for *.json files (at any depth, so a folder of fetched
reports with one sub-folder per machine works as it is). Every document that
kelvanec wrote counts; other files are skipped with a warning. One row per
machine (sorted by name) with, from the newest document of each kind:

  machine, time (the newest document), reports (documents read),
  registryFindings and one column per registry scan category (scan registry),
  fileFindings, fileBytes (scan files), startupEntries, startupEnabled
  (report or startup list), installedSoftware, softwareKeys (report or
  software list).

A cell stays empty when no document of that machine carries the figure.
Exit code 0, or 1 when no report was read.
"""
import argparse
import csv
import json
import pathlib
import sys

CATEGORIES = ['valueNames', 'valueData', 'curVer', 'typeLib', 'progId', 'classClsid',
              'emptyVendor', 'extension', 'font', 'uninstall', 'classesRoot']
COLUMNS = (['machine', 'time', 'reports', 'registryFindings'] + ['reg_' + c for c in CATEGORIES] +
           ['fileFindings', 'fileBytes', 'startupEntries', 'startupEnabled', 'installedSoftware', 'softwareKeys'])


def documents(paths):
    for given in paths:
        path = pathlib.Path(given)
        files = sorted(path.rglob('*.json')) if path.is_dir() else [path]
        for f in files:
            try:
                doc = json.loads(f.read_text(encoding='utf-8-sig'))
            except (OSError, ValueError) as e:
                print(f'fleet-summary: skipped {f}: {e}', file=sys.stderr)
                continue
            if not isinstance(doc, dict) or doc.get('program') != 'kelvanec' or 'machine' not in doc:
                print(f'fleet-summary: skipped {f}: not a kelvanec report', file=sys.stderr)
                continue
            yield doc


def figures(doc):
    """The summary figures one document carries."""
    command = doc.get('command')
    out = {}
    if command == 'scan registry':
        out['registryFindings'] = doc.get('count', len(doc.get('findings', [])))
        counts = doc.get('countsByCategory', {})
        for c in CATEGORIES:
            out['reg_' + c] = counts.get(c, 0)
    elif command == 'scan files':
        out['fileFindings'] = doc.get('count', len(doc.get('findings', [])))
        out['fileBytes'] = doc.get('totalBytes', '')
    if command in ('report', 'startup list'):
        entries = doc.get('startup' if command == 'report' else 'entries', [])
        out['startupEntries'] = len(entries)
        out['startupEnabled'] = sum(1 for e in entries if e.get('enabled'))
    if command in ('report', 'software list'):
        out['installedSoftware'] = len(doc.get('installed', []))
        out['softwareKeys'] = len(doc.get('softwareKeys', []))
    return out


def summarise(docs):
    machines = {}
    for doc in sorted(docs, key=lambda d: str(d.get('time', ''))):
        row = machines.setdefault(doc['machine'], {'machine': doc['machine'], 'reports': 0})
        row['reports'] += 1
        row['time'] = doc.get('time', '')
        row.update(figures(doc))  # newer documents replace older figures
    return [machines[m] for m in sorted(machines, key=str.lower)]


def main():
    parser = argparse.ArgumentParser(description='Merge kelvanec JSON reports into one CSV table.')
    parser.add_argument('-o', '--out', help='CSV file to write (default: standard output)')
    parser.add_argument('reports', nargs='+', help='report files or folders of them')
    args = parser.parse_args()
    rows = summarise(list(documents(args.reports)))
    if not rows:
        print('fleet-summary: no kelvanec report found', file=sys.stderr)
        return 1
    out = open(args.out, 'w', newline='', encoding='utf-8') if args.out else sys.stdout
    writer = csv.DictWriter(out, fieldnames=COLUMNS, restval='', lineterminator='\r\n')
    writer.writeheader()
    writer.writerows(rows)
    if args.out:
        out.close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
