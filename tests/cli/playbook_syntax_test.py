#!/usr/bin/env python3
"""The Ansible playbook of the fleet guide passes Ansible's own syntax check.

Usage: playbook_syntax_test.py ANSIBLE_PLAYBOOK FLEET_GUIDE.md

Takes the guide's first ```yaml block as it stands and runs
"ansible-playbook --syntax-check" on it, with Ansible's own files kept in a
scratch folder.
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile


def main():
    ansible, guide = sys.argv[1], pathlib.Path(sys.argv[2])
    blocks = re.findall(r'```yaml\n(.*?)```', guide.read_text(encoding='utf-8'), re.S)
    if not blocks:
        print(f'no yaml block in {guide}')
        return 1
    with tempfile.TemporaryDirectory() as scratch:
        playbook = pathlib.Path(scratch) / 'kelvanec-fleet.yml'
        playbook.write_text(blocks[0], encoding='utf-8')
        env = dict(os.environ, HOME=scratch, ANSIBLE_LOCAL_TEMP=scratch, ANSIBLE_NOCOLOR='1')
        result = subprocess.run([ansible, '--syntax-check', '-i', 'localhost,', str(playbook)],
                                capture_output=True, text=True, env=env, cwd=scratch)
    print(result.stdout, result.stderr)
    return result.returncode


if __name__ == '__main__':
    sys.exit(main())
