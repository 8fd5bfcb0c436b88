#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Billable needs.
# Does nothing when they are all present. Run as root (or through sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  clang-tidy  # clang-tidy 14 and run-clang-tidy, for scripts/run-clang-tidy.sh
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl1-mesa-dev
  qt6-charts-dev libqt6opengl6-dev  # the reports' bar chart (its CMake package needs OpenGL's)
  qt6-l10n-tools qt6-tools-dev  # lupdate and lrelease, and their CMake package (the translations)
  qt6-translations-l10n  # Qt's own texts in German, for the standard dialogs
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 xvfb xauth xdotool fonts-dejavu-core
  poppler-utils
  # Names in every script on the invoice: Noto for most scripts and CJK; Symbola for emoji, as
  # outlines that print and stay text in a PDF (a colour emoji font's bitmaps print as nothing).
  fonts-noto-core fonts-noto-cjk fonts-symbola
  clang libclang-rt-14-dev  # libFuzzer, for the fuzz preset
  librsvg2-bin  # rsvg-convert draws the PNG icons from the SVG
  dpkg-dev lintian appstream desktop-file-utils file man-db  # the Debian package and its checks
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
