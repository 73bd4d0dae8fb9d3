#!/bin/sh
# Runs on the host before scanfiles_tests: plants symbolic links in the test
# prefix's C: drive, which Wine shows as reparse points (attributes 0x410).
#   C:\sflinks\tree\a.tmp     a plain file
#   C:\sflinks\tree\out       link to C:\sflinks\outside (secret.tmp, emptyout\)
#   C:\sflinks\tree\loop      link to the tree itself
#   C:\sflinks\tree\emptylink link to the empty C:\sflinks\outside\emptyout
set -eu
: "${WINEPREFIX:?the test prefix must be set}"
base="$WINEPREFIX/drive_c/sflinks"
rm -rf "$base"
mkdir -p "$base/tree" "$base/outside/emptyout"
echo secret > "$base/outside/secret.tmp"
echo a > "$base/tree/a.tmp"
ln -s ../outside "$base/tree/out"
ln -s . "$base/tree/loop"
ln -s ../outside/emptyout "$base/tree/emptylink"
