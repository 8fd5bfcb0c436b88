#!/usr/bin/env bash
# Checks the Debian package in BUILD_DIR (default build/release) as a distribution would: lintian
# finds no error in it, and unpacked into a scratch root (dpkg -x) its desktop entry and AppStream
# metainfo validate, and every file that the desktop entry, the metainfo and the manual pages
# name is where they say. Prints what it checks; exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
fail() { echo "check-package: $*" >&2; exit 1; }

mapfile -t debs < <(find "$build" -maxdepth 1 -name 'billable_*.deb')
[ ${#debs[@]} -eq 1 ] || fail "expected one billable_<version>_<arch>.deb in $build, found ${#debs[@]}"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "billable_${version}_${arch}.deb" ] || fail "$deb: not named billable_${version}_${arch}.deb"
echo "== $deb"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libc6 qt6-qpa-plugins fonts-noto-core fonts-noto-cjk fonts-symbola; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done

echo "== lintian"
# Errors fail; warnings are shown. Runs as root here, which lintian allows only when told.
lintian_out=$(lintian --allow-root --tag-display-limit 0 "$deb" || true)
[ -z "$lintian_out" ] || echo "$lintian_out"
if grep -q '^E: ' <<<"$lintian_out"; then fail "lintian reports errors"; fi

root=$(mktemp -d "${TMPDIR:-/tmp}/billable-deb-XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
echo "== unpacked into $root"

has() { [ -e "$root$1" ] || fail "$1 is not in the package"; }

app_id=io.github.billable.Billable
desktop=/usr/share/applications/$app_id.desktop
metainfo=/usr/share/metainfo/$app_id.metainfo.xml
has "$desktop"
has "$metainfo"

echo "== desktop-file-validate $desktop"
desktop-file-validate "$root$desktop"
entry() { sed -n "s/^$1=//p" "$root$desktop" | head -1; }
exec_program=$(entry Exec | cut -d' ' -f1)
has "/usr/bin/$exec_program"
icon=$(entry Icon)
has "/usr/share/icons/hicolor/scalable/apps/$icon.svg"
for size in 48 128 256; do
  png=/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
  has "$png"
  file -b "$root$png" | grep -q "PNG image data, $size x $size" || fail "$png is not a $size px PNG"
done

echo "== appstreamcli validate --no-net $metainfo"
appstreamcli validate --no-net "$root$metainfo"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$root$metainfo")
[ "$launchable" = "$(basename "$desktop")" ] || fail "the metainfo launches '$launchable', not $(basename "$desktop")"
while read -r binary; do has "/usr/bin/$binary"; done < <(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$root$metainfo")
grep -q "<release version=\"$version\"" "$root$metainfo" || fail "the metainfo has no release notes for $version"
grep -q '<content_rating type="oars-1.1"' "$root$metainfo" || fail "the metainfo has no content rating"
grep -q '<screenshot type="default">' "$root$metainfo" || fail "the metainfo has no screenshot"

echo "== manual pages"
for program in billable billable-data; do
  page=/usr/share/man/man1/$program.1.gz
  has "$page"
  has "/usr/bin/$program"
  # groff's own warnings (a macro it does not know, a line it cannot break) count as failures.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$root$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$page: $warnings"
  # Every file of the package a page names is there.
  while read -r named; do has "$named"; done < <(zcat "$root$page" | grep -o '/usr/[^ ]*' | sed 's/[.,;)]*$//' | sort -u)
done

echo "== help pages"
for page in index.html helpFiles/Virivevir_uded/help_frameset.htm invoices.html preferences.html export.html data-tool.html; do
  has "/usr/share/billable/help/$page"
done
# Every link between the pages leads to a page of the package.
for html in $(cd "$root/usr/share/billable/help" && find . -name '*.htm*'); do
  dir=$(dirname "$root/usr/share/billable/help/$html")
  for target in $(grep -o 'href="[^"]*"' "$root/usr/share/billable/help/$html" | sed 's/^href="//; s/"$//; s/#.*//' | grep -v ':' | sort -u); do
    [ -e "$dir/$target" ] || fail "help page $html links to $target, which is not there"
  done
done
has /usr/share/doc/billable/copyright
has /usr/share/doc/billable/changelog.gz

echo "check-package: $deb is sound"
