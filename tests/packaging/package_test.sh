#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The two Debian packages that CPack makes from a build tree:
#   package_test.sh build    BUILD_DIR PACKAGE_DIR SOURCE_DIR   makes them
#   package_test.sh contents BUILD_DIR PACKAGE_DIR SOURCE_DIR   each holds its part, with its
#                                                               dependencies, no build path, and
#                                                               what the manual pages name
#   package_test.sh run      BUILD_DIR PACKAGE_DIR SOURCE_DIR   unpacked, the programs run the
#                                                               manual pages' examples; removing
#                                                               takes what runs left beside them
#   package_test.sh lintian  BUILD_DIR PACKAGE_DIR SOURCE_DIR   no error or warning from lintian,
#                                                               the -dbgsym packages included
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
    name="$(basename "$dbgsym")"; name="${name%%_*}"
    check "$name lists its files relative to the root" \
      bash -c "dpkg-deb --ctrl-tarfile '$dbgsym' | tar -xO ./md5sums | grep -qE '^[0-9a-f]+  usr/lib/debug/'"
    check "$name holds debug files that are not executable" \
      bash -c "dpkg-deb --contents '$dbgsym' | grep -q '\.debug\$' && ! dpkg-deb --contents '$dbgsym' | grep '\.debug\$' | grep -q '^-..x'"
    check "$name links its documentation to ${name%-dbgsym}'s" \
      bash -c "dpkg-deb --contents '$dbgsym' | grep -qF './usr/share/doc/$name -> ${name%-dbgsym}'"
  done
  multi_arch="$(awk '/^Package: qelwright-cli$/ {p = 1} p && /^Multi-Arch:/ {print $2; exit}' "$source_dir/debian/control")"
  check "qelwright-cli is Multi-Arch: $multi_arch, as debian/control says" \
    test -n "$multi_arch" -a "$(dpkg-deb --field "$cli" Multi-Arch)" = "$multi_arch"
  check_no_build_path "$source_dir" "$build" -- "$cli" "$window"
  check_manual_paths "$cli" "$window" "$source_dir/docs/man"
  ;;
run)
  need dpkg
  check_run "$cli" "$window" "$source_dir"
  check_removal "$cli"
  ;;
lintian)
  need lintian
  # A build tree of the developers' own has no hardening flags: info tags
  # are shown, not counted (the Debian build is held to all of them).  Nor
  # need it have debug information for its -dbgsym packages to hold.
  suppress=()
  grep -qE '^CMAKE_BUILD_TYPE:[A-Z]+=(Debug|RelWithDebInfo)$' "$build/CMakeCache.txt" ||
    grep -qE '^QEL_DISTRIBUTION_FLAGS:BOOL=ON$' "$build/CMakeCache.txt" ||
    suppress=(--suppress-tags debug-file-with-no-debug-symbols)
  lintian --pedantic -I -E --fail-on error,warning "${suppress[@]}" "$cli" "$window" "$packages"/*-dbgsym_*.ddeb \
    >"$packages/lintian.txt" 2>&1; status=$?
  grep -v 'root privileges' "$packages/lintian.txt"
  check "lintian reports no error or warning" test $status -eq 0
  ;;
*) echo "unknown mode $mode"; exit 2 ;;
esac
finish
