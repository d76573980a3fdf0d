#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Vistrel needs.
# Quick when everything is present: apt is only called for what is missing.
set -euo pipefail

packages=(
  # build; ccache and lld only make it faster
  cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev ccache lld
  # codecs and help
  libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libtiff-dev libgif-dev zlib1g-dev
  libchm-dev fp-utils
  # movies and sounds: Qt Multimedia over GStreamer, its codecs, and the
  # command-line tools the tests make their little clips with
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-libav gstreamer1.0-tools
  # tests, benchmarks, sanitizers
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # jpegtran: the reference for lossless JPEG copies in the tests and benchmarks
  libjpeg-turbo-progs
  # reference reader in the decoder benchmarks
  libstb-dev
  # EPS preview extraction, the reference for the EPS decoder tests
  epstool
  # artwork script
  imagemagick fonts-dejavu-core python3-pil
  # reference reader of RLA samples in the format tests
  graphicsmagick
  # independent WebVTT reader for the movie annotation tests
  python3-webvtt
  # installing and packaging: checks of the menu entry and the software-centre
  # file, the MIME database they name, the Debian package tools, opening files
  desktop-file-utils appstream shared-mime-info dpkg-dev file xdg-utils
  # real X session for end-to-end checks and screen-reader dumps
  xvfb xauth xdotool openbox x11-utils dbus-x11 dbus-daemon at-spi2-core python3-pyatspi
  gir1.2-atspi-2.0 qt6-qpa-plugins libqt6svg6
  # a notification area for checking the tray icon in that session
  trayer
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
