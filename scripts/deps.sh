# Sourced by ./play and ./test: installs whatever Debian packages the build and the tests need.
# Only missing packages are installed; a machine that already has them is left alone.
AX_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libbullet-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libfreetype-dev libpng-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format xvfb xauth python3
)

ax_missing_packages() {
  local p missing=()
  for p in "${AX_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  echo "${missing[@]}"
}

ax_install_deps() {
  local missing
  missing=$(ax_missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing missing packages: $missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq || { echo "apt-get update failed" >&2; return 1; }
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing \
    || { echo "apt-get install failed" >&2; return 1; }
}

# Installs whichever of the Debian packages named is missing (for the browser build's extras).
ax_install_these() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq || { echo "apt-get update failed" >&2; return 1; }
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 \
    || { echo "apt-get install failed" >&2; return 1; }
}

# Debian's python (which sees Debian's python3-brotli), else whatever python3 is on PATH.
ax_python() {
  if [ -x /usr/bin/python3 ]; then echo /usr/bin/python3; else echo python3; fi
}

# Serves the browser build in SITE on a free localhost port (scripts/serve-web.py), its output in
# LOG; waits until the server has written its port to PORT_FILE (at most a minute) and leaves its
# process id in ax_server. Fails when the server ended or never listened.
ax_serve_web() {
  local site="$1" port_file="$2" log="$3"
  "$(ax_python)" scripts/serve-web.py "$site" --port-file "$port_file" >"$log" 2>&1 &
  ax_server=$!
  for _ in $(seq 1 600); do
    [ -s "$port_file" ] && return 0
    kill -0 "$ax_server" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
