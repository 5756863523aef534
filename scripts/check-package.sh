#!/usr/bin/env bash
# Builds the Debian package in the given build folder (default: build) and checks it: the
# files it must install, and no lintian errors.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}

cmake --build "$BUILD" --target deb
DEB=$(ls "$BUILD"/stratovue_*.deb)
CONTENTS=$(dpkg-deb --contents "$DEB" | awk '{print $6}')
for f in ./usr/bin/Stratovue \
         ./usr/share/applications/stratovue.desktop \
         ./usr/share/icons/hicolor/64x64/apps/stratovue.png \
         ./usr/share/man/man1/Stratovue.1.gz \
         ./usr/share/doc/stratovue/copyright \
         ./usr/share/doc/stratovue/changelog.gz \
         ./usr/share/stratovue/Stratovue.ini \
         ./usr/share/stratovue/Connection.ini \
         ./usr/share/stratovue/License.txt \
         ./usr/share/stratovue/plant.bmp \
         ./usr/share/stratovue/HelpVue5/HomeVue5.htm \
         ./usr/share/stratovue/HelpVue5/Main.htm \
         ./usr/share/stratovue/HelpVue5/Images/Image001.jpg; do
    if ! grep -qxF "$f" <<<"$CONTENTS"; then
        echo "check-package: $DEB lacks $f" >&2
        exit 1
    fi
done
dpkg-deb --field "$DEB" Depends | grep -q libqt6widgets6
dpkg-deb --field "$DEB" Depends | grep -q libmosquitto1
lintian --fail-on error "$DEB"
echo "check-package: $DEB is complete and lintian finds no errors"
