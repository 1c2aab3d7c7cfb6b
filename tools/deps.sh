# Shared by ./run, ./test and ./fuzz: installs the Debian packages the build needs, when missing.
# shellcheck shell=bash

# desktop-file-utils, appstream, lintian, logrotate: the install test validates the desktop
# entry, the AppStream metainfo and the logger's logrotate snippet, and checks the built
# packages with lintian. xvfb, dbus, at-spi2-core and
# python3-pyatspi: the accessibility-bus test runs the program under Xvfb with a session bus and
# the accessibility bus of its own, and reads it as a screen reader does. pkg-config and
# libxcb-damage0-dev: the cold-start benchmark, built with everything, asks the X server when a
# window is first drawn. libmosquitto-dev: vq742-cli log publishes to an MQTT broker;
# qt6-svg-dev: its plots as SVG; mosquitto, mosquitto-clients: the broker and subscriber the
# log's tests run on loopback; openssl: those tests make the certificates of a TLS broker.
# libfontconfig-dev: the program reads the font configuration
# ahead, on a thread of its own, while it connects to the display.
VQ742_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libgl-dev fonts-dejavu-core
    libfontconfig-dev
    desktop-file-utils appstream lintian logrotate xvfb dbus at-spi2-core python3-pyatspi pkg-config
    libxcb-damage0-dev libmosquitto-dev qt6-svg-dev mosquitto mosquitto-clients openssl)
# The fuzz build (./fuzz, and briefly ./test): clang with libFuzzer and the sanitizer runtimes.
VQ742_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

ensure_packages() {
    local missing=()
    local pkg
    for pkg in "${VQ742_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
