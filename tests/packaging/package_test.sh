#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package:
#   package_test.sh build    BUILD_DIR PACKAGE_DIR   makes the .deb with CPack
#   package_test.sh contents BUILD_DIR PACKAGE_DIR   it holds what a user needs
#   package_test.sh run      BUILD_DIR PACKAGE_DIR   unpacked, qel runs a sample
#   package_test.sh lintian  BUILD_DIR PACKAGE_DIR   lintian reports no error
# Exits 77 (skipped) when the tool a check needs is not installed.
set -u
mode="$1"; build="$2"; packages="$3"
need() { command -v "$1" >/dev/null || { echo "SKIPPED: $1 is not installed"; exit 77; }; }
version="$(grep -o 'CPACK_PACKAGE_VERSION "[^"]*"' "$build/CPackConfig.cmake" | cut -d'"' -f2)"
deb="$(ls "$packages"/qelwright_"$version"_*.deb 2>/dev/null | head -n 1)"
failures=0
check() {  # description, condition...
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

case "$mode" in
build)
  need cpack; need dpkg-deb; need dpkg-shlibdeps
  rm -rf "$packages"; mkdir -p "$packages"
  cpack --config "$build/CPackConfig.cmake" -B "$packages" >"$packages/cpack.log" 2>&1 ||
    { cat "$packages/cpack.log"; exit 1; }
  deb="$(ls "$packages"/qelwright_"$version"_*.deb 2>/dev/null | head -n 1)"
  check "the package is named qelwright_${version}_ARCH.deb" test -n "$deb"
  ;;
contents)
  need dpkg-deb
  dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$packages/contents.txt"
  for path in /usr/bin/qel /usr/bin/vrk /usr/lib/qelwright/qel /usr/lib/qelwright/qel-window \
              /usr/lib/qelwright/vrk /usr/lib/qelwright/lib/std.lcl /usr/lib/qelwright/samples/factorial.lcp \
              /usr/lib/qelwright/samples/samples.qel /usr/lib/qelwright/language.md \
              /usr/share/man/man1/qel.1.gz /usr/share/man/man1/vrk.1.gz \
              /usr/share/applications/qelwright.desktop /usr/share/mime/packages/qelwright.xml \
              /usr/share/metainfo/org.example.qelwright.metainfo.xml \
              /usr/share/icons/hicolor/scalable/apps/qelwright.svg \
              /usr/share/icons/hicolor/scalable/mimetypes/application-x-qelwright-workspace.svg \
              /usr/share/bash-completion/completions/qel /usr/share/bash-completion/completions/vrk \
              /usr/share/doc/qelwright/copyright /usr/share/doc/qelwright/changelog.gz; do
    check "the package holds $path" grep -qx -- "$path" "$packages/contents.txt"
  done
  for size in 16 22 24 32 48 64 128 256; do
    check "the package holds the ${size}x${size} icons" bash -c \
      "grep -qx /usr/share/icons/hicolor/${size}x${size}/apps/qelwright.png '$packages/contents.txt' &&
       grep -qx /usr/share/icons/hicolor/${size}x${size}/mimetypes/application-x-qelwright-workspace.png '$packages/contents.txt'"
  done
  depends="$(dpkg-deb --field "$deb" Depends)"
  check "the dependencies come from the shared libraries ($depends)" \
    bash -c "grep -q 'libqt6core6' <<<'$depends' && grep -q 'libc6' <<<'$depends'"
  ;;
run)
  need dpkg
  root="$(mktemp -d)"; trap 'rm -rf "$root"' EXIT
  dpkg -x "$deb" "$root"
  export XDG_CONFIG_HOME="$root/config"
  samples="$root/usr/lib/qelwright/samples"
  "$root/usr/bin/qel" --execute "$samples/factorial.lcp" --quiet >"$root/out.txt" 2>"$root/err.txt"; status=$?
  check "the unpacked qel compiles and runs a sample (status $status)" test $status -eq 0
  check "the run ends with its statistics line" grep -q '^factorial.vrk - [0-9]* step(s) - ' "$root/out.txt"
  check "the unpacked vrk found the unpacked library" test -s "$samples/factorial.vrk"
  check "the run wrote its output file" test -s "$samples/factorial.lco"
  "$root/usr/bin/vrk" --version >/dev/null; check "the unpacked vrk runs" test $? -eq 0
  if command -v man >/dev/null; then
    for page in qel vrk; do
      text="$(MANWIDTH=80 man -l "$root/usr/share/man/man1/$page.1.gz" 2>&1)"
      check "man -l reads the packaged $page page" bash -c "grep -q 'EXIT STATUS' <<<\"\$1\"" _ "$text"
    done
  fi
  ;;
lintian)
  need lintian
  lintian --fail-on error "$deb" >"$packages/lintian.txt" 2>&1; status=$?
  cat "$packages/lintian.txt"
  check "lintian reports no error" test $status -eq 0
  ;;
*) echo "unknown mode $mode"; exit 2 ;;
esac
test $failures -eq 0
