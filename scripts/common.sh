# Shared by scripts/test and scripts/demo: installs what is missing and builds into build/ (or
# $VERDO_BUILD_DIR). The package names are the same on Debian 12 and Debian 13.
# shellcheck shell=bash

VERDO_BUILD_DIR=${VERDO_BUILD_DIR:-build}

VERDO_PACKAGES=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-qpa-plugins qt6-webengine-dev qt6-declarative-dev qt6-webchannel-dev qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev
    qt6-webengine-dev-tools qt6-pdf-dev hunspell-en-us
    libsodium-dev libqrencode-dev libssl-dev openssl qtkeychain-qt6-dev libsecret-1-0
    xvfb xauth xdotool fonts-wqy-microhei desktop-file-utils dpkg-dev
    dbus-daemon gnome-keyring lintian appstream qt6-translations-l10n weston qt6-wayland trayer openbox
    qt6-gtk-platformtheme at-spi2-core
)

verdo_install_packages() {
    local missing=()
    local package
    for package in "${VERDO_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# verdo_build [target...]: everything, or only the named targets.
verdo_build() {
    # Only the Qt version line of the configure step is printed.
    cmake -S . -B "$VERDO_BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo | grep 'Building against Qt' || true
    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    cmake --build "$VERDO_BUILD_DIR" -j2 "${targets[@]}"
}
