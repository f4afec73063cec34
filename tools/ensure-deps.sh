#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build and the tests need, when any is missing.
#   ensure-deps.sh               the build and the tests
#   ensure-deps.sh --sanitizers  also clang and its runtimes, for the
#                                sanitizer build and the fuzzers (.ci/run)
#   ensure-deps.sh --tidy        also clang-tidy (.ci/run)
set -euo pipefail
packages=(cmake g++ ninja-build qt6-base-dev qt6-svg-dev libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3 libx11-dev
          dpkg-dev lintian desktop-file-utils appstream bash-completion man-db shared-mime-info
          nlohmann-json3-dev neovim vim-nox libkf5syntaxhighlighting-tools gir1.2-gtksource-4 python3-gi
          nodejs libreadline-dev libxml2-utils perl debhelper git)
# Tools whose long lists of recommended packages the tests do not use.
bare_packages=(devscripts diffoscope-minimal)
if [ "${1:-}" = "--sanitizers" ]; then
  packages+=(clang libclang-rt-14-dev)
fi
if [ "${1:-}" = "--tidy" ]; then
  packages+=(clang-tidy)
fi
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t missing_packages < <(missing "${packages[@]}")
mapfile -t missing_bare < <(missing "${bare_packages[@]}")
if [ ${#missing_packages[@]} -gt 0 ] || [ ${#missing_bare[@]} -gt 0 ]; then
  echo "Missing Debian packages, installing them now with apt-get: ${missing_packages[*]} ${missing_bare[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  install=($SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq)
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  [ ${#missing_packages[@]} -eq 0 ] || "${install[@]}" "${missing_packages[@]}"
  [ ${#missing_bare[@]} -eq 0 ] || "${install[@]}" --no-install-recommends "${missing_bare[@]}"
fi
