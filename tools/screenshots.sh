#!/usr/bin/env bash
# Screenshots of the main window, of every command window and of the trend against the
# simulator, under Xvfb on a 1366 x 768 screen, at 100 % and at 200 % scaling:
# build/screenshots/{100,200}/.
# With --docs the README's three pictures in docs/ are made anew from the 100 % set.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/tools/deps.sh"
ensure_packages xvfb xauth optipng
cd "$here"
cmake --preset default >/dev/null
cmake --build build -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))"

work="$(mktemp -d)"
sim=""
cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# The program's folder for this run: the link to the simulator, the name lists, the capture.
ln -s "$here"/build/*.TXT "$work"/
build/vq742-sim --pty --link "$work/COM1" &
sim=$!
for _ in $(seq 50); do
    [ -e "$work/COM1" ] && break
    sleep 0.1
done

for scale in 100 200; do
    factor=$([ "$scale" = 200 ] && echo 2 || echo 1)
    QT_SCALE_FACTOR=$factor xvfb-run -a -s "-screen 0 1366x768x24" \
        build/vq742-screenshots "$work" "build/screenshots/$scale"
done

if [ "${1:-}" = "--docs" ]; then
    mkdir -p docs
    for name in main RPD RCS Backup Compare Trend; do
        cp "build/screenshots/100/$name.png" "docs/$name.png"
        optipng -quiet -o5 "docs/$name.png"
    done
fi
