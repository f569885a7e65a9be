#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running QuillOrbit need.
# Idempotent: only missing packages are installed. Works as root or through sudo.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config lld
    # the sanitizer build's compiler and its sanitizer runtimes
    clang libclang-rt-dev
    # Qt, fonts
    qt6-base-dev qt6-svg-dev fonts-inter
    # FFmpeg libraries
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libavfilter-dev
    # the application's memory allocator
    libgoogle-perftools-dev
    # fast pixel conversion on hot paths
    libyuv-dev
    # X11 through xcb, keyboard layout, cursor theme images
    libxcb1-dev libxcb-shm0-dev libxcb-damage0-dev libxcb-randr0-dev libxcb-xfixes0-dev
    libxcb-xinput-dev libxcb-xkb-dev libxkbcommon-x11-dev libxcursor-dev
    # audio, webcam, speech, upload
    libpulse-dev linux-libc-dev
    libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
    libcurl4-openssl-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # test environment
    xvfb xauth xdotool pulseaudio pulseaudio-utils adwaita-icon-theme ffmpeg espeak-ng xclip
    chromium-headless-shell openssl openbox x11-utils
)

# One query for every package: the installed ones are those whose status says so.
declare -A installed=()
while read -r status name; do
    [ "$status" = "ii" ] && installed[$name]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
