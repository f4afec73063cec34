# SPDX-License-Identifier: GPL-3.0-or-later
# The checks of the two Debian packages that both ways of making them share
# (sourced by package_test.sh and debian_test.sh).

failures=0
need() { command -v "$1" >/dev/null || { echo "SKIPPED: $1 is not installed"; exit 77; }; }
check() {  # description, condition...
  local what="$1"; shift
  if "$@" >/dev/null 2>&1; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
finish() { test $failures -eq 0; }

# The files (not folders) of a package, as absolute paths.
package_files() {
  dpkg-deb --contents "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|'
}

# check_contents CLI.deb WINDOW.deb VERSION
check_contents() {
  local cli="$1" window="$2" version="$3" list path size
  list="$(mktemp -d)"
  package_files "$cli" | sort >"$list/cli"
  package_files "$window" | sort >"$list/window"
  for path in /usr/bin/qel /usr/bin/vrk /usr/share/qelwright/lib/std.lcl \
              /usr/share/doc/qelwright/language.md /usr/share/doc/qelwright/lib \
              /usr/share/doc/qelwright/examples/factorial.lcp /usr/share/doc/qelwright/examples/samples.qel \
              /usr/share/man/man1/qel.1.gz /usr/share/man/man1/vrk.1.gz \
              /usr/share/bash-completion/completions/qel /usr/share/bash-completion/completions/vrk \
              /usr/share/doc/qelwright-cli/copyright /usr/share/doc/qelwright-cli/changelog.gz; do
    check "qelwright-cli holds $path" grep -qx -- "$path" "$list/cli"
  done
  for path in /usr/libexec/qelwright/qel-window /usr/libexec/qelwright/setup \
              /usr/share/applications/io.github.qelwright.Qelwright.desktop \
              /usr/share/mime/packages/io.github.qelwright.Qelwright.xml \
              /usr/share/metainfo/io.github.qelwright.Qelwright.metainfo.xml \
              /usr/share/icons/hicolor/scalable/apps/io.github.qelwright.Qelwright.svg \
              /usr/share/icons/hicolor/scalable/mimetypes/application-x-qelwright-workspace.svg \
              /usr/share/doc/qelwright/copyright /usr/share/doc/qelwright/changelog.gz; do
    check "qelwright holds $path" grep -qx -- "$path" "$list/window"
  done
  for size in 16 22 24 32 48 64 128 256; do
    check "qelwright holds the ${size}x${size} icons" bash -c \
      "grep -qx /usr/share/icons/hicolor/${size}x${size}/apps/io.github.qelwright.Qelwright.png '$list/window' &&
       grep -qx /usr/share/icons/hicolor/${size}x${size}/mimetypes/application-x-qelwright-workspace.png '$list/window'"
  done
  check "no file is in both packages" test -z "$(comm -12 "$list/cli" "$list/window")"
  check "nothing lies in /usr/lib/qelwright or /usr/local" \
    bash -c "! grep -hE '^/usr/(lib/qelwright|local)/' '$list/cli' '$list/window'"
  check "the window lies only in qelwright" bash -c "! grep -E 'qel-window|/applications/|/metainfo/' '$list/cli'"
  local cli_depends window_depends
  cli_depends="$(dpkg-deb --field "$cli" Depends)"
  window_depends="$(dpkg-deb --field "$window" Depends)"
  check "qelwright-cli depends on no Qt library ($cli_depends)" \
    bash -c "grep -q libc6 <<<'$cli_depends' && ! grep -qi qt <<<'$cli_depends'"
  check "qelwright depends on qelwright-cli $version and on Qt ($window_depends)" \
    bash -c "grep -qF 'qelwright-cli (= $version)' <<<'$window_depends' && grep -q libqt6widgets6 <<<'$window_depends'"
  rm -rf "$list"
}

# check_manual_paths CLI.deb WINDOW.deb MAN_DIR
# Every file or folder under /usr that a manual page names (a * in a name
# stands for any part of it) is one the packages install.
check_manual_paths() {
  local entries path pattern
  entries="$(for deb in "$1" "$2"; do dpkg-deb --contents "$deb" | awk '{print $6}'; done | sed 's|^\.||; s|/$||')"
  while IFS= read -r path; do
    pattern="^$(sed 's/[.]/\\./g; s/[*]/[^\/]*/g' <<<"$path")\$"
    check "the packages install $path, which a manual page names" grep -qE -- "$pattern" <<<"$entries"
  done < <(sed 's/\\-/-/g' "$3"/*.1 | grep -oE "/usr/[^ \"')]*" | sed 's/[.,;:]*$//' | sort -u)
}

# check_removal CLI.deb
# Removing qelwright-cli takes away what compiling and running the installed
# examples in place left beside them, and nothing that it installed itself
# (its prerm, run on an unpacked tree as dpkg --root runs it).
check_removal() {
  local root examples status
  root="$(mktemp -d)"
  dpkg-deb -x "$1" "$root"
  examples="$root/usr/share/doc/qelwright/examples"
  touch "$examples/factorial.vrk" "$examples/factorial.lco" "$examples/exercises/answers.vrk"
  dpkg-deb --ctrl-tarfile "$1" | tar -xf - -C "$root" ./prerm 2>/dev/null
  check "qelwright-cli has a prerm" test -x "$root/prerm"
  DPKG_ROOT="$root" sh "$root/prerm" remove >/dev/null 2>&1; status=$?
  check "its prerm succeeds (status $status)" test $status -eq 0
  check "it removes the compiled programs and output files beside the examples" \
    test -z "$(find "$examples" -name '*.vrk' -o -name '*.lco')"
  check "it leaves the examples themselves" \
    test -f "$examples/factorial.lcp" -a -f "$examples/exercises/exercises.lct" -a -f "$examples/samples.qel"
  rm -rf "$root"
}

# check_no_build_path FORBIDDEN... -- PACKAGE.deb...
# No file of the packages names any of the folders the build used.
check_no_build_path() {
  local forbidden=() deb root folder
  while [ $# -gt 0 ] && [ "$1" != -- ]; do forbidden+=("$1"); shift; done
  shift
  root="$(mktemp -d)"
  for deb in "$@"; do dpkg-deb -x "$deb" "$root"; done
  for folder in "${forbidden[@]}"; do
    check "no packaged file names $folder" bash -c "! grep -rlaF -- '$folder' '$root'"
  done
  rm -rf "$root"
}

# The runnable lines of the examples in a manual page, as a user types them:
# the runs, checks and compiles (not the window, not copies, not files of
# one's own).
page_examples() {
  sed -n '/^\.EX/,/^\.EE/p' "$1" | grep -v '^\.E[XE]' | sed -E 's/\\-/-/g; s/\\e/\\/g' |
    grep -E '^(qel --(execute|eval|repl|check)|vrk /usr/|printf .*\| qel --execute)'
}

# check_run CLI.deb WINDOW.deb SOURCE_DIR
# Unpacked, the programs find each other and their data in the unpacked
# tree, and a normal user runs the manual pages' examples from the installed
# examples without writing beside them.
check_run() {
  local root examples user=() before example status
  root="$(mktemp -d)"; chmod 755 "$root"
  dpkg -x "$1" "$root"; dpkg -x "$2" "$root"
  examples="$root/usr/share/doc/qelwright/examples"
  before="$(ls -la "$examples")"
  mkdir -m 777 "$root/home"
  if [ "$(id -u)" -eq 0 ]; then
    user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  as_user() { (cd "$root/home" && HOME="$root/home" XDG_CONFIG_HOME="$root/home/config" PATH="$root/usr/bin:$PATH" \
                 "${user[@]}" "$@"); }

  "$root/usr/bin/qel" --execute "$examples/factorial.lcp" --quiet >"$root/out.txt" 2>"$root/err.txt"; status=$?
  check "qel runs an installed example (status $status)" test $status -eq 0
  check "the run ends with its statistics line" grep -q '^factorial.vrk - [0-9]* step(s) - ' "$root/out.txt"
  check "qel says once that nothing is written beside the example" \
    test "$(grep -c 'no factorial.vrk or factorial.lco is written beside' "$root/err.txt")" -eq 1
  while IFS= read -r example; do
    example="${example//\/usr\//$root/usr/}"
    as_user bash -c "$example" </dev/null >"$root/example.txt" 2>&1; status=$?
    check "as a normal user: $example (status $status)" test $status -eq 0
    [ $status -eq 0 ] || cat "$root/example.txt"
  done < <(page_examples "$3/docs/man/qel.1"; page_examples "$3/docs/man/vrk.1")
  check "the examples' folder is as it was installed" test "$before" = "$(ls -la "$examples")"
  check "qel starts the window program from $root/usr/libexec/qelwright" bash -c \
    "env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 '$root/usr/bin/qel' -platform no-such-platform 2>&1 |
       grep -q 'cannot open a window'"
  if command -v man >/dev/null; then
    for page in qel vrk; do
      check "man -l reads the packaged $page page" bash -c \
        "MANWIDTH=80 man -l '$root/usr/share/man/man1/$page.1.gz' 2>&1 | grep -q 'EXIT STATUS'"
    done
  fi
  rm -rf "$root"
}
