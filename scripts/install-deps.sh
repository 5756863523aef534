#!/usr/bin/env bash
# Installs the Debian 12 packages Stratovue needs to build, test and run, if any is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
    libxlsxwriter-dev
    fonts-dejavu-core xvfb xauth
    clang-format
    desktop-file-utils dpkg-dev lintian
    poppler-utils unzip fonts-liberation2
    locales clang libclang-rt-14-dev lld
    libmosquitto-dev mosquitto mosquitto-clients openssl
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests also run under a comma-decimal desktop locale.
if ! locale -a 2>/dev/null | grep -qix 'it_IT.utf8'; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO localedef -i it_IT -f UTF-8 it_IT.UTF-8
fi
