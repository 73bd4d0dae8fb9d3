#!/bin/sh
# Fails when any symbolic link under the test prefix's C: drive leads out of
# the prefix: a walk or a deletion through it would reach the host's files.
set -eu
: "${WINEPREFIX:?the test prefix must be set}"
prefix="$(realpath "$WINEPREFIX")"
bad=0
links=$(mktemp)
find "$prefix/drive_c" -type l > "$links"
while IFS= read -r link; do
  # -m: a link whose target is missing still names where it leads.
  target="$(realpath -m "$link")"
  case "$target" in
    "$prefix"/*) ;;
    *)
      echo "link out of the prefix: $link -> $(readlink "$link")"
      bad=1
      ;;
  esac
done < "$links"
rm -f "$links"
exit "$bad"
