#!/bin/sh
# Runs on the host before removal_tests: plants in the test prefix's C: drive
# what a Win32 program cannot make there, twice (one tree for each removal
# engine):
#   C:\rmtable\<engine>\plain.tmp      a plain file
#   C:\rmtable\<engine>\filelink.tmp   file link to C:\rmtable\outside\secret.tmp
#                                      (Wine shows it as a plain file, 0x20)
#   C:\rmtable\<engine>\dirlink        folder link to C:\rmtable\outside (0x410)
#   C:\rmtable\<engine>\trail.         a name with a trailing dot, next to a
#   C:\rmtable\<engine>\trail          file that the trimmed name would reach
#   C:\rmtable\<engine>\space          a name ending in a space ("space ")
#   C:\rmtable\<engine>\q?x            a name with a question mark
set -eu
: "${WINEPREFIX:?the test prefix must be set}"
base="$WINEPREFIX/drive_c/rmtable"
rm -rf "$base"
mkdir -p "$base/outside/inner"
echo secret > "$base/outside/secret.tmp"
echo keep > "$base/outside/inner/keep.txt"
for engine in scan uninstall; do
  tree="$base/$engine"
  mkdir -p "$tree"
  echo plain > "$tree/plain.tmp"
  ln -s ../outside/secret.tmp "$tree/filelink.tmp"
  ln -s ../outside "$tree/dirlink"
  echo dot > "$tree/trail."
  echo decoy > "$tree/trail"
  echo space > "$tree/space "
  echo question > "$tree/q?x"
done
