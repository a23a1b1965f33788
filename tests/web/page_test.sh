#!/usr/bin/env bash
# Builds the web page with emscripten (incrementally, in the build folder), installs the pinned
# browser driver from its lockfile and runs page_test.mjs. Skipped (77) where emscripten,
# Chromium, node or npm is missing.
#   tests/web/page_test.sh PROGRAM SOURCE_DIR BUILD_DIR
set -euo pipefail
program=$1 source=$2 build=$3
for tool in emcc chromium node npm; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "web.page skipped: $tool is not installed (.ci/install-dependencies --ci installs it)"
        exit 77
    fi
done
export NODE_PATH=/usr/share/nodejs
web=$build/web-page
if [ ! -f "$web/CMakeCache.txt" ]; then
    cmake -S "$source" -B "$web" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
        >"$web.configure.log" 2>&1 || { cat "$web.configure.log"; exit 1; }
fi
cmake --build "$web" -j 6 >"$web.build.log" 2>&1 || { cat "$web.build.log"; exit 1; }

driver=$build/web-driver
mkdir -p "$driver"
if ! cmp -s "$source/tests/web/package-lock.json" "$driver/package-lock.json"; then
    cp "$source/tests/web/package.json" "$source/tests/web/package-lock.json" "$driver/"
    # The lockfile pins every package with its hash; no install script is run.
    (cd "$driver" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$source/tests/web/page_test.mjs" "$driver/"
node "$driver/page_test.mjs" "$program" "$web/page" "$(command -v chromium)" "$scratch"
