#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine:
#   ./dev.sh run    install what is missing, build, start the authoring program
#   ./dev.sh test   install what is missing, build, run every test
#                   (then the headless tests again under ASan and UBSan)
#   ./dev.sh build  install what is missing and build
#   ./dev.sh format lay out the lines this branch changed (.clang-format)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg-dev libfreetype-dev libfontconfig-dev
  libmpg123-dev libsdl2-dev libx11-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-symbola
  clang libclang-rt-14-dev clang-format
  qt6-translations-l10n
  locales
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs)"
}

cmd=${1:-run}
case "$cmd" in
  run)
    install_missing
    build build
    # Floating panels and full-screen windows place themselves only on X11.
    [ -n "${QT_QPA_PLATFORM:-}" ] || export QT_QPA_PLATFORM=xcb
    exec build/bin/MorvaFlashBuilder "${@:2}"
    ;;
  build)
    install_missing
    build build
    ;;
  test)
    install_missing
    # Layout is checked on the lines this branch changed only.
    tests/tools/check_format.sh
    build build
    ctest --test-dir build --output-on-failure -j "$(jobs)"
    build build-asan -DMORVA_SANITIZE=ON -DMORVA_HEADLESS_ONLY=ON -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j "$(jobs)" -L headless
    # Every reader of outside bytes gets a short fuzzing run on its corpus, so
    # a change that crashes on known inputs fails here; integer wrap and lossy
    # conversion stop a run too.
    if command -v clang++ >/dev/null 2>&1; then
      CC=clang CXX=clang++ build build-fuzz -DMORVA_FUZZ=ON -DMORVA_FUZZ_INTEGER=ON -DMORVA_HEADLESS_ONLY=ON \
        -DMORVA_BUILD_BENCH=OFF
      ctest --test-dir build-fuzz --output-on-failure -j "$(jobs)" -L fuzz
    fi
    ;;
  format)
    install_missing
    if git rev-parse --verify -q main >/dev/null; then
      git clang-format --extensions cpp,h "$(git merge-base HEAD main)"
    fi
    ;;
  *)
    echo "usage: $0 run|test|build|format" >&2
    exit 2
    ;;
esac
