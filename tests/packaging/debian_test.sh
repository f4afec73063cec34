#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian source packaging, as a distribution builds it:
#   debian_test.sh SOURCE_DIR WORK_DIR
# copies the source tree's files (git's view of them: tracked and new, not
# ignored) into two folders of different names, gives the second copy other
# file times, and runs dpkg-buildpackage -us -uc -b in both at once, the
# first with its tests, the second without.  Then:
#   - both make qelwright-cli, qelwright and their -dbgsym packages, the
#     first ran the tests, and neither looked for a test library;
#   - the two builds' packages are identical (the same SOURCE_DATE_EPOCH,
#     from debian/changelog);
#   - lintian --pedantic -I -E reports nothing at all;
#   - every program has the hardening that hardening-check looks for;
#   - the packages hold what they should and what the manual pages name,
#     name neither build folder, and their programs run the manual pages'
#     examples as a normal user; removing qelwright-cli takes away what
#     compiling the examples in place left beside them.
# Exits 77 (skipped) when a tool or a build dependency is missing.
set -u
source_dir="$(cd "$1" && pwd)"; work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/package_checks.sh"
for tool in dpkg-buildpackage dh dpkg-checkbuilddeps lintian hardening-check git; do need "$tool"; done
git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 || { echo "SKIPPED: $source_dir is no git checkout"; exit 77; }
dpkg-checkbuilddeps "$source_dir/debian/control" 2>/dev/null ||
  { echo "SKIPPED: the build dependencies are not installed ($(dpkg-checkbuilddeps "$source_dir/debian/control" 2>&1))"; exit 77; }

rm -rf "$work"; mkdir -p "$work/one" "$work/second-build"
copy() {  # the source tree's files into $1/qelwright
  mkdir -p "$1/qelwright"
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    (cd "$source_dir" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' _) |
    (cd "$source_dir" && tar --null -T - -cf -) | tar -xf - -C "$1/qelwright"
}
copy "$work/one"
copy "$work/second-build"
find "$work/second-build/qelwright" -exec touch -h -d '2001-02-03 04:05:06' {} +

jobs=$(( $(nproc) / 2 )); [ $jobs -ge 1 ] || jobs=1
(cd "$work/one/qelwright" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b >../build.log 2>&1) &
first=$!
(cd "$work/second-build/qelwright" &&
   DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -us -uc -b -Pnocheck >../build.log 2>&1) &
second=$!
wait $first; status_one=$?
wait $second; status_two=$?
check "dpkg-buildpackage builds the packages (status $status_one)" test $status_one -eq 0
check "dpkg-buildpackage builds them without tests in another folder (status $status_two)" test $status_two -eq 0
if [ $status_one -ne 0 ] || [ $status_two -ne 0 ]; then
  tail -n 40 "$work/one/build.log" "$work/second-build/build.log"
  finish; exit
fi
check "the build ran the tests of the programs, and they passed" grep -q '100% tests passed' "$work/one/build.log"
check "the build looked for no test library" \
  bash -c "! grep -qE '^(GTest|GMock|benchmark|Qt6Test)_DIR:' '$work/one/qelwright/'obj-*/CMakeCache.txt"

version="$(cd "$source_dir" && dpkg-parsechangelog -S Version)"
for name in qelwright-cli qelwright qelwright-cli-dbgsym qelwright-dbgsym; do
  deb="$(ls "$work/one/${name}_${version}_"*.deb 2>/dev/null)"
  check "the build made ${name}_${version}" test -n "$deb"
  other="$work/second-build/$(basename "$deb")"
  if [ -n "$deb" ] && ! cmp -s "$deb" "$other"; then
    check "$(basename "$deb") is the same from both builds" false
    command -v diffoscope >/dev/null && diffoscope "$deb" "$other" | head -n 60
  else
    check "$(basename "$deb") is the same from both builds" true
  fi
done

lintian --pedantic -I -E --tag-display-limit 0 "$work/one/qelwright_${version}_"*.changes 2>&1 |
  grep -v 'root privileges' >"$work/lintian.txt"
cat "$work/lintian.txt"
check "lintian --pedantic -I -E reports nothing" test ! -s "$work/lintian.txt"

compiles="$(grep -E '(c\+\+|g\+\+)[^ ]* .* -c ' "$work/one/build.log")"
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fcf-protection; do
  check "every compile has $flag" test -n "$compiles" -a -z "$(grep -v -- "$flag" <<<"$compiles")"
done
cli="$(ls "$work/one/qelwright-cli_${version}_"*.deb)"
window="$(ls "$work/one/qelwright_${version}_"*.deb)"
root="$(mktemp -d)"
dpkg -x "$cli" "$root"; dpkg -x "$window" "$root"
for program in "$root"/usr/bin/* "$root"/usr/libexec/qelwright/*; do
  name="$(basename "$program")"
  report="$(hardening-check "$program")"
  features=("Position Independent Executable" "Stack protected" "Read-only relocations" "Immediate binding"
            "Control flow integrity")
  # setup calls no function whose bounds the compiler could check (its
  # copies are of sizes known only at run time), which hardening-check
  # cannot tell from a build without the fortified functions.
  [ "$name" = setup ] || features+=("Fortify Source functions")
  for feature in "${features[@]}"; do
    check "$name: $feature" grep -q "$feature: yes" <<<"$report"
  done
done
rm -rf "$root"

check_contents "$cli" "$window" "$version"
check_no_build_path "$work/one/qelwright" "$work/second-build/qelwright" -- "$cli" "$window"
check_manual_paths "$cli" "$window" "$source_dir/docs/man"
check_run "$cli" "$window" "$source_dir"
check_removal "$cli"
finish
