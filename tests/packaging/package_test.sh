#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The two Debian packages that CPack makes from a build tree:
#   package_test.sh build    BUILD_DIR PACKAGE_DIR SOURCE_DIR   makes them
#   package_test.sh contents BUILD_DIR PACKAGE_DIR SOURCE_DIR   each holds its part, with its
#                                                               dependencies, and no build path
#   package_test.sh run      BUILD_DIR PACKAGE_DIR SOURCE_DIR   unpacked, the programs run the
#                                                               manual pages' examples
#   package_test.sh lintian  BUILD_DIR PACKAGE_DIR SOURCE_DIR   no error or warning from lintian
# Exits 77 (skipped) when the tool a check needs is not installed.
set -u
mode="$1"; build="$2"; packages="$3"; source_dir="$4"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/package_checks.sh"
version="$(grep -o 'CPACK_PACKAGE_VERSION "[^"]*"' "$build/CPackConfig.cmake" | cut -d'"' -f2)"
cli="$(ls "$packages"/qelwright-cli_"$version"_*.deb 2>/dev/null | head -n 1)"
window="$(ls "$packages"/qelwright_"$version"_*.deb 2>/dev/null | head -n 1)"

case "$mode" in
build)
  need cpack; need dpkg-deb; need dpkg-shlibdeps; need objcopy
  rm -rf "$packages"; mkdir -p "$packages"
  cpack --config "$build/CPackConfig.cmake" -B "$packages" >"$packages/cpack.log" 2>&1 ||
    { cat "$packages/cpack.log"; exit 1; }
  for name in qelwright-cli qelwright; do
    check "CPack made ${name}_${version}_ARCH.deb" compgen -G "$packages/${name}_${version}_*.deb"
    check "CPack made ${name}-dbgsym_${version}_ARCH.ddeb" compgen -G "$packages/${name}-dbgsym_${version}_*.ddeb"
  done
  ;;
contents)
  need dpkg-deb
  check_contents "$cli" "$window" "$version"
  for dbgsym in "$packages"/*-dbgsym_*.ddeb; do
    check "$(basename "$dbgsym") lists its files relative to the root" \
      bash -c "dpkg-deb --ctrl-tarfile '$dbgsym' | tar -xO ./md5sums | grep -qE '^[0-9a-f]+  usr/lib/debug/'"
  done
  if [ "${QEL_SANITIZED_BUILD:-}" = 1 ]; then
    echo "skipped: no build path (the checkers of this build name the sources in the programs)"
  else
    check_no_build_path "$source_dir" "$build" -- "$cli" "$window"
  fi
  ;;
run)
  need dpkg
  check_run "$cli" "$window" "$source_dir"
  ;;
lintian)
  need lintian
  # A build tree of the developers' own has no hardening flags: info tags
  # are shown, not counted (the Debian build is held to all of them).
  lintian --pedantic -I -E --fail-on error,warning "$cli" "$window" >"$packages/lintian.txt" 2>&1; status=$?
  grep -v 'root privileges' "$packages/lintian.txt"
  check "lintian reports no error or warning" test $status -eq 0
  ;;
*) echo "unknown mode $mode"; exit 2 ;;
esac
finish
