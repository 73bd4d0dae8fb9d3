#!/usr/bin/env bash
# Installs the cross compiler, Wine (32-bit), Xvfb, ImageMagick, makensis, the
# help compiler, the JSON headers and Ansible when they are missing.
# Quiet and quick when everything is already there.
set -euo pipefail

need=()
command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-i686 binutils-mingw-w64-i686)
command -v cmake >/dev/null 2>&1 || need+=(cmake)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v wine >/dev/null 2>&1 || need+=(wine)
dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
command -v Xvfb >/dev/null 2>&1 || need+=(xvfb)
command -v xauth >/dev/null 2>&1 || need+=(xauth)
command -v import >/dev/null 2>&1 || need+=(imagemagick)
command -v python3 >/dev/null 2>&1 || need+=(python3)
# Builds the suite's setup and the installation monitor's round-trip setup.
command -v makensis >/dev/null 2>&1 || need+=(nsis)
# JSON for the console program (header-only; the build links its headers alone).
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
# Compiles the help files (chmcmd) and reads them back (the system Python's chm module).
command -v chmcmd >/dev/null 2>&1 || need+=(fp-utils)
/usr/bin/python3 -c "import chm.chmlib" >/dev/null 2>&1 || need+=(python3-chm)
# Checks the fleet guide's playbook (ansible-playbook --syntax-check).
command -v ansible-playbook >/dev/null 2>&1 || need+=(ansible)
# Wine's own fonts (window-frame glyphs, dialog fonts).
dpkg -s fonts-wine >/dev/null 2>&1 || need+=(fonts-wine)

[ ${#need[@]} -eq 0 ] && exit 0

# "env" carries the variable through sudo, which would otherwise drop it.
SUDO=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "deps: need root or sudo to install: ${need[*]}" >&2; exit 1; }
  SUDO=(sudo env DEBIAN_FRONTEND=noninteractive)
fi

echo "deps: installing ${need[*]}" >&2
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi
"${SUDO[@]}" apt-get update -qq >/dev/null
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
