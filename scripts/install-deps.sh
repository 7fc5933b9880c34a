#!/usr/bin/env bash
# Installs the Debian packages kovrel needs to build, run, test and package;
# only the missing ones, through sudo when not root. fonts-wqy-zenhei is the
# font with Chinese that a fresh Debian lacks (the .deb accepts it or
# fonts-noto-cjk); librsvg2-bin draws the PNG icons; dpkg-dev, binutils,
# file, desktop-file-utils and appstream build and check the package; xvfb
# and xauth give the layout check a real X server; libsecret-1-0 lets
# QtKeychain reach the Secret Service, and gnome-keyring gives the keyring
# test a real one. qt6-l10n-tools and qt6-tools-dev build the English
# translation (lrelease, its CMake functions) and check it (lupdate).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin
  libgl-dev qcoro-qt6-dev libsodium-dev libsqlite3-dev libcpp-httplib-dev libssl-dev qt6-charts-dev
  qtkeychain-qt6-dev libsecret-1-0
  fonts-wqy-zenhei qt6-translations-l10n qt6-l10n-tools qt6-tools-dev dbus dbus-daemon
  librsvg2-bin dpkg-dev binutils file desktop-file-utils appstream xvfb xauth
  gnome-keyring
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
