#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, as root: Debian packages that
# are missing, Node.js when there is none, and the front end's packages from its lock file.
#   scripts/setup.sh [--test]
set -euo pipefail
cd "$(dirname "$0")/.."

build_packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libsecret-1-dev libssh-dev
  libcurl4-openssl-dev libasio-dev nlohmann-json3-dev libicu-dev libssl-dev zlib1g-dev libpng-dev
  fonts-noto-cjk fonts-jetbrains-mono
)
test_packages=(
  libgtest-dev clang-format xvfb xauth webkit2gtk-driver openssh-server openssh-sftp-server openssh-client
  gnome-keyring libsecret-tools dbus dbus-x11 libglib2.0-bin python3 xdotool xclip imagemagick procps
  x11-utils xsettingsd zsh fish python3-gi gir1.2-gtk-3.0 gir1.2-atspi-2.0 at-spi2-core openssl locales
  dropbear-bin python3-asyncssh
)

packages=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then
  packages+=("${test_packages[@]}")
fi
if ! command -v node >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the installed tree does not match the lock file.
if [[ ! -f frontend/node_modules/.package-lock.json ||
      frontend/package-lock.json -nt frontend/node_modules/.package-lock.json ]]; then
  (cd frontend && npm ci --no-audit --no-fund)
fi
