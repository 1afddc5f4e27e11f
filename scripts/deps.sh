# Sourced by the other scripts: installs the Debian packages the build needs, only when
# something is missing, with apt-get as root and through sudo otherwise.
tarvenon_packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  nlohmann-json3-dev libsodium-dev libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libsqlite3-dev libssl-dev openssl libutf8proc-dev
  fonts-roboto fonts-dejavu-core fonts-lobster
  clang libclang-rt-14-dev
)

tarvenon_install_deps() {
  local missing=() p
  for p in "${tarvenon_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Missing Debian packages: ${missing[*]}" >&2
      echo "Run this script as root, or install sudo, so that they can be installed." >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  # sudo drops the environment, so the non-interactive front end goes through env.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

tarvenon_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# One build job a core unless TARVENON_JOBS says otherwise.
tarvenon_jobs() { echo "${TARVENON_JOBS:-$(nproc)}"; }

# tarvenon_build DIR [cmake options...] [--target TARGET]
tarvenon_build() {
  local dir="$1" target=()
  shift
  local options=()
  while [ $# -gt 0 ]; do
    if [ "$1" = --target ]; then target=(--target "$2"); shift 2; else options+=("$1"); shift; fi
  done
  cmake -S "$tarvenon_root" -B "$tarvenon_root/$dir" -G Ninja "${options[@]}" >/dev/null
  cmake --build "$tarvenon_root/$dir" -j "$(tarvenon_jobs)" "${target[@]}"
}
