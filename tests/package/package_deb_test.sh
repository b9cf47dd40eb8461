#!/usr/bin/env bash
# The Debian package of the build tree: cpack builds it into a scratch
# folder, dpkg -x unpacks it into a scratch root, and what is installed there
# runs with the system's libraries alone: tagwise-convert tells its version
# and converts a reference, the manual page is in place, and the package
# depends on the Qt packages that the programs link.
#   package_deb_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; exit 1; }
debs=("$scratch"/package/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack wrote no single .deb" >&2; exit 1; }
deb=${debs[0]}
root=$scratch/root
dpkg -x "$deb" "$root"

fail() { echo "$*" >&2; exit 1; }
convert=$root/usr/bin/tagwise-convert
[ -x "$convert" ] || fail "the package holds no usr/bin/tagwise-convert"
# Nothing of the build tree may be needed: no library path of the caller,
# no run path into the tree.
for program in "$root"/usr/bin/*; do
  if readelf -d "$program" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$program keeps a run path into the build tree"
  fi
  libraries=$(env -u LD_LIBRARY_PATH ldd "$program")
  if grep -q 'not found' <<<"$libraries"; then fail "$program: $libraries"; fi
done

got=$(env -u LD_LIBRARY_PATH "$convert" --version)
[ "$got" = "tagwise-convert $version" ] || fail "--version printed \"$got\""

config=$scratch/settings.ini
: >"$config"
printf 'TI  - A title\r\nAU  - Smith JA\r\nSO  - Lancet 1996 Apr 6;347(9008):1001-9\r\n' >"$scratch/PM001.TXT"
(cd "$scratch" && env -u LD_LIBRARY_PATH "$convert" --config "$config" -q -o out.txt PM001.TXT)
grep -q '^TY  - JOUR' "$scratch/out.txt" || fail "the installed program converted nothing"

[ -f "$root/usr/share/man/man1/tagwise-convert.1" ] || fail "the package holds no manual page"

depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6core6' <<<"$depends" || fail "the package does not depend on Qt: $depends"
