#!/bin/sh
# Runs on the host after the tests that need them: removes the symbolic links
# (and their trees) that scanfiles/make_links.sh and removal/make_tree.sh
# planted, so the test prefix keeps no link under drive_c once the run ends.
set -eu
: "${WINEPREFIX:?the test prefix must be set}"
rm -rf "$WINEPREFIX/drive_c/sflinks" "$WINEPREFIX/drive_c/rmtable"
