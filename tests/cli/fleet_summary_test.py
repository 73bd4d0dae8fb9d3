#!/usr/bin/env python3
"""The fleet summary over reports that the console program wrote in cli_tests.

Usage: fleet_summary_test.py FLEET_SUMMARY_SCRIPT REPORTS_FOLDER

The reports of one test machine stand for three machines: each copy gets
another machine name (one machine's scan carries one finding fewer, and the
startup list is older than the report, whose figures must win), in a
folder per machine as Ansible's fetch lays them out. The summary must have one
row per machine with the figures of the reports.
"""
import csv
import io
import json
import pathlib
import subprocess
import sys
import tempfile


def main():
    script, reports = sys.argv[1], pathlib.Path(sys.argv[2])
    needed = ['report.json', 'scan-registry.json', 'scan-files.json', 'startup-list.json']
    docs = {}
    for name in needed:
        path = reports / name
        if not path.exists():
            print(f'missing {path}: cli_tests writes it')
            return 1
        docs[name] = json.loads(path.read_text(encoding='utf-8'))
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        for n, machine in enumerate(['ws-alpha', 'WS-BETA', 'ws-gamma']):
            folder = root / machine / 'C:' / 'kelv'
            folder.mkdir(parents=True)
            for name, doc in docs.items():
                copy = dict(doc, machine=machine)
                if name == 'startup-list.json':
                    # Older than the report, whose startup figures must win.
                    copy['time'] = '2000-01-01T00:00:00Z'
                if name == 'scan-registry.json' and n == 1:
                    copy['findings'] = copy['findings'][1:]
                    copy['count'] = len(copy['findings'])
                    first = doc['findings'][0]['categoryName']
                    copy['countsByCategory'] = dict(copy['countsByCategory'])
                    copy['countsByCategory'][first] -= 1
                (folder / name).write_text(json.dumps(copy), encoding='utf-8')
        (root / 'notes.json').write_text('{"unrelated": true}', encoding='utf-8')
        result = subprocess.run([sys.executable, script, str(root)], capture_output=True, text=True)
        if result.returncode != 0:
            print(result.stdout, result.stderr)
            return 1
        if 'skipped' not in result.stderr:
            problems.append('the unrelated file was not reported as skipped')
        print(result.stdout)
        rows = list(csv.DictReader(io.StringIO(result.stdout)))
    if [r['machine'] for r in rows] != ['ws-alpha', 'WS-BETA', 'ws-gamma']:
        problems.append(f'machines: {[r["machine"] for r in rows]}')
    registry, report = docs['scan-registry.json'], docs['report.json']
    for n, row in enumerate(rows):
        count = registry['count'] - (1 if n == 1 else 0)
        expected = {
            'reports': '4',
            'registryFindings': str(count),
            'fileFindings': str(docs['scan-files.json']['count']),
            'startupEntries': str(len(report['startup'])),
            'startupEnabled': str(sum(1 for e in report['startup'] if e['enabled'])),
            'installedSoftware': str(len(report['installed'])),
            'softwareKeys': str(len(report['softwareKeys'])),
        }
        for column, value in expected.items():
            if row[column] != value:
                problems.append(f'{row["machine"]} {column}: {row[column]} instead of {value}')
        categories = sum(int(row[c]) for c in row if c.startswith('reg_'))
        if categories != count:
            problems.append(f'{row["machine"]}: categories add up to {categories}, not {count}')
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
