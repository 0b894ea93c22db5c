#!/usr/bin/env bash
# Builds every library of the browser build (WebAssembly through Debian's emscripten) from Debian's
# own source packages, into a cache outside the checkout:
#   ${AX_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-~/.cache}/axeway-web-deps}/<key>/prefix
# The key is a hash of what goes into the build (the emscripten version, each source package's
# version, this script), so a security update of any of them builds a fresh prefix beside the old
# one instead of mixing the two. <key>/manifest.txt records what was built; it is written last, so
# a prefix without it is an interrupted build and starts over. Emscripten's own ports download
# their sources at build time and cannot be used: everything here comes from Debian's archive.
#
#   scripts/web-deps.sh                 install what is missing, build what is not cached; the
#                                       prefix is the last line printed
#   scripts/web-deps.sh --print-prefix  print the prefix for the current versions if it is built,
#                                       fail otherwise (installs and builds nothing)
#   scripts/web-deps.sh --browser       also install Debian's chromium (for the browser checks)
#
# AX_WEB_DEPS_CACHE moves the cache, AX_WEB_DEPS_JOBS sets the build jobs (default: every core),
# AX_WEB_DEPS_PTHREADS=1 builds the libraries for a threaded module (-pthread; a key of its own,
# since objects without atomics cannot join a shared-memory module).
# shellcheck disable=SC2016 # ${...} in single quotes: pkg-config's own variables
set -euo pipefail

script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
mode=build
want_browser=0
for arg in "$@"; do
  case "$arg" in
    --print-prefix) mode=print ;;
    --browser) want_browser=1 ;;
    -h | --help)
      sed -n '2,/^# shellcheck/p' "$script" | sed '$d; s/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "web-deps: unknown option '$arg' (try --help)" >&2
      exit 2
      ;;
  esac
done

cache_root="${AX_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/axeway-web-deps}"
jobs="${AX_WEB_DEPS_JOBS:-$(nproc)}"
threads="${AX_WEB_DEPS_PTHREADS:-0}"
[ "$threads" = 1 ] || threads=0

# Source packages, in the order they are listed in the manifest.
sources=(libsdl2 libsdl2-mixer bullet freetype libpng1.6 zlib sqlite3 nlohmann-json3)
host_packages=(emscripten cmake ninja-build make pkg-config gcc dpkg-dev xz-utils bzip2 tcl
  googletest python3)
src_list=/etc/apt/sources.list.d/axeway-deb-src.sources

say() { echo "web-deps: $*" >&2; }
die() {
  say "$*"
  exit 1
}

sudo_cmd() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing missing packages: ${missing[*]}"
  sudo_cmd apt-get update -qq || die "apt-get update failed"
  sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >&2 || die "apt-get install failed"
}

# True when some source list already offers Debian's source packages.
have_deb_src() {
  [ -e "$src_list" ] && return 0
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -r "$f" ] && grep -Eq '^[[:space:]]*deb-src[[:space:]]' "$f" && return 0
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -r "$f" ] && grep -Eiq '^Types:.*[[:space:]]deb-src([[:space:]]|$)' "$f" && return 0
  done
  return 1
}

# A copy of each binary stanza (Types: deb) of Debian's list, as a source stanza, in a file of its
# own; the machine's own lists are left as they are.
enable_deb_src() {
  have_deb_src && return 1
  local deb822=/etc/apt/sources.list.d/debian.sources text
  if [ -r "$deb822" ]; then
    text=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
      /(^|\n)[Ee]nabled:[[:space:]]*no/ { next }
      /(^|\n)Types:([^\n]*[[:space:]])?deb([[:space:]]|\n|$)/ {
        sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$deb822")
  elif [ -r /etc/apt/sources.list ]; then
    text=$(sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list)
    src_list=/etc/apt/sources.list.d/axeway-deb-src.list
  fi
  [ -n "${text:-}" ] || die "no Debian binary sources found to mirror as source stanzas"
  say "enabling Debian source packages in $src_list"
  printf '%s\n' "$text" | sudo_cmd tee "$src_list" >/dev/null
  return 0
}

# Prints "package dsc-file" for every source package, as apt would fetch it now.
source_dscs() {
  local out
  out=$(cd /tmp && apt-get source --print-uris -qq "${sources[@]}" 2>/dev/null) || return 1
  local p dsc
  for p in "${sources[@]}"; do
    dsc=$(printf '%s\n' "$out" | awk -v p="$p" '$2 ~ ("^" p "_[^_]*\\.dsc$") { print $2; exit }')
    [ -n "$dsc" ] || return 1
    echo "$p $dsc"
  done
}

version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }

if [ "$mode" = build ]; then
  install_missing "${host_packages[@]}"
  [ "$want_browser" = 1 ] && install_missing chromium
  if enable_deb_src; then
    sudo_cmd apt-get update -qq || die "apt-get update failed"
  fi
fi

if ! dscs=$(source_dscs); then
  [ "$mode" = print ] && die "Debian's source packages are not available; run scripts/web-deps.sh"
  # Source lists enabled earlier but never fetched (or gone stale): fetch them once.
  sudo_cmd apt-get update -qq || die "apt-get update failed"
  dscs=$(source_dscs) || die "apt cannot find the source packages: ${sources[*]}"
fi

emscripten_version=$(version_of emscripten)
googletest_version=$(version_of googletest)
[ -n "$emscripten_version" ] || die "emscripten is not installed; run scripts/web-deps.sh"
[ -d /usr/src/googletest ] || die "/usr/src/googletest is missing; run scripts/web-deps.sh"

inputs=$(
  echo "recipe $(sha256sum "$script" | cut -c1-16)"
  echo "emscripten $emscripten_version"
  echo "pthreads $threads"
  printf '%s\n' "$dscs" | while read -r p dsc; do
    v=${dsc#"${p}_"}
    echo "$p ${v%.dsc}"
  done
  echo "googletest $googletest_version"
)
key="em${emscripten_version%%~*}-$([ "$threads" = 1 ] && echo mt-)$(printf '%s\n' "$inputs" | sha256sum | cut -c1-12)"
dir="$cache_root/$key"
prefix="$dir/prefix"

if [ -f "$dir/manifest.txt" ]; then
  [ "$mode" = print ] || say "up to date: $dir"
  echo "$prefix"
  exit 0
fi
[ "$mode" = print ] && die "the browser libraries for these versions are not built; run scripts/web-deps.sh"

mkdir -p "$cache_root"
exec 9>"$cache_root/.lock"
flock 9
if [ -f "$dir/manifest.txt" ]; then # another run built it while this one waited
  echo "$prefix"
  exit 0
fi

started=$SECONDS
srcdir="$cache_root/src"
rm -rf "$dir"
mkdir -p "$srcdir" "$prefix" "$dir/build" "$dir/logs"

# Debian's sources, patches applied. apt checks the files against the signed archive index and
# skips those it already has, so the downloads are kept (the extracted trees are not: they are
# ten times larger and take seconds to make again).
fetch_sources() {
  local p dsc v pins=()
  while read -r p dsc; do
    v=$(apt-cache showsrc --only-source "$p" | awk -v want="${dsc#"${p}_"}" '
      /^Version:/ { v = $2; bare = v; sub(/^[0-9]+:/, "", bare); if (bare ".dsc" == want) { print v; exit } }')
    pins+=("$p${v:+=$v}")
  done <<<"$dscs"
  say "fetching source packages: ${pins[*]}"
  (cd "$srcdir" && apt-get source --download-only -qq "${pins[@]}") >"$dir/logs/fetch.log" 2>&1 ||
    {
      cat "$dir/logs/fetch.log" >&2
      die "apt-get source failed"
    }
  mkdir -p "$dir/build/src"
  while read -r p dsc; do
    dpkg-source -x "$srcdir/$dsc" "$dir/build/src/${dsc%.dsc}" >>"$dir/logs/fetch.log" 2>&1 ||
      {
        tail -20 "$dir/logs/fetch.log" >&2
        die "dpkg-source -x $dsc failed"
      }
  done <<<"$dscs"
}

tree_of() { echo "$dir/build/src/$(awk -v p="$1" '$1 == p { sub(/\.dsc$/, "", $2); print $2 }' <<<"$dscs")"; }

# emcc's JS optimiser needs acorn, which Debian ships outside a non-Debian node's search path.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
export EM_PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# CMake builds add these to their Release flags (-O3 -DNDEBUG); the configure scripts get -O2.
extra_flags=""
[ "$threads" = 1 ] && extra_flags="-pthread"
cflags="-O2${extra_flags:+ $extra_flags}"

pc_file() { # name description version libs cflags [requires]
  mkdir -p "$prefix/lib/pkgconfig"
  printf '%s\n' "prefix=$prefix" 'libdir=${prefix}/lib' 'includedir=${prefix}/include' '' \
    "Name: $1" "Description: $2" "Version: $3" "Requires: ${6:-}" "Libs: -L\${libdir} $4" \
    "Cflags: $5" >"$prefix/lib/pkgconfig/$1.pc"
}

cmake_lib() { # name source-dir extra-cmake-args...
  local name=$1 src=$2
  shift 2
  emcmake cmake -S "$src" -B "$dir/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$extra_flags" -DCMAKE_CXX_FLAGS="$extra_flags${cxx_flags:+ $cxx_flags}" \
    -Wno-dev "$@" &&
    cmake --build "$dir/build/$name" -j "$jobs" &&
    cmake --install "$dir/build/$name"
}

build_zlib() {
  # zlib's CMakeLists names a Windows resource file that Debian's tarball leaves out; its own
  # configure script builds the same static library.
  local b="$dir/build/zlib"
  cp -a "$(tree_of zlib)" "$b"
  (cd "$b" && CFLAGS="$cflags" emconfigure ./configure --static --prefix="$prefix" &&
    emmake make -j "$jobs" libz.a && emmake make install)
}

build_libpng() {
  cmake_lib libpng "$(tree_of libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix"
}

build_freetype() {
  # FreeType carries its own copy of zlib for gzip fonts; built with that, the link sees zlib's
  # symbols twice. It must use ours.
  cmake_lib freetype "$(tree_of freetype)" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DZLIB_ROOT="$prefix"
}

build_sdl2() {
  # SDL's configure script runs in half the time of its CMake checks under emcc.
  local b="$dir/build/sdl2" threadopt=--disable-pthreads
  [ "$threads" = 1 ] && threadopt=--enable-pthreads
  mkdir -p "$b"
  (cd "$b" && CFLAGS="$cflags" emconfigure "$(tree_of libsdl2)/configure" \
    --host=wasm32-unknown-emscripten --prefix="$prefix" --disable-shared --enable-static \
    --disable-assembly --disable-cpuinfo "$threadopt" &&
    emmake make -j "$jobs" && emmake make install)
}

build_sdl2_mixer() {
  # Axeway plays WAV only; every decoder that would need another library stays out.
  cmake_lib sdl2_mixer "$(tree_of libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS= -DSDL2MIXER_WAVE=ON -DCMAKE_POSITION_INDEPENDENT_CODE=OFF ||
    return 1
  # Its CMake build writes a pkg-config file for a shared library only.
  local h="$prefix/include/SDL2/SDL_mixer.h" v
  v=$(awk '/#define SDL_MIXER_(MAJOR_VERSION|MINOR_VERSION|PATCHLEVEL)[[:space:]]/ { printf "%s%s", sep, $3; sep = "." }' "$h")
  pc_file SDL2_mixer "mixer library for Simple DirectMedia Layer" "$v" '-lSDL2_mixer' \
    '-I${includedir}/SDL2' 'sdl2'
}

build_bullet() {
  # Single precision, as Debian's libbullet-dev (the native build) has it.
  cmake_lib bullet "$(tree_of bullet)" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET3=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_EGL=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=ON
}

sqlite_defines="-DSQLITE_OMIT_LOAD_EXTENSION=1 -DSQLITE_THREADSAFE=$threads"
# shellcheck disable=SC2086 # the flags are lists
build_sqlite() {
  # Debian ships SQLite's full source tree; its amalgamation is made on the host (lemon and
  # tclsh), then compiled as one file.
  local b="$dir/build/sqlite3" v
  mkdir -p "$b"
  (cd "$b" && "$(tree_of sqlite3)/configure" --disable-tcl >/dev/null && make -j "$jobs" sqlite3.c) &&
    emcc $cflags $sqlite_defines -c "$b/sqlite3.c" -o "$b/sqlite3.o" &&
    emar rcs "$prefix/lib/libsqlite3.a" "$b/sqlite3.o" &&
    cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$prefix/include/" &&
    v=$(awk -F'"' '/^#define SQLITE_VERSION /{ print $2 }' "$b/sqlite3.h") &&
    pc_file sqlite3 "SQL database engine (amalgamation)" "$v" '-lsqlite3' '-I${includedir}'
}

build_json() {
  cmake_lib nlohmann-json "$(tree_of nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

build_googletest() {
  # The frame loop catches exceptions, and so must the tests: gtest is built with them on.
  cxx_flags=-fexceptions cmake_lib googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads="$([ "$threads" = 1 ] && echo OFF || echo ON)"
}

fetch_sources
mkdir -p "$prefix/include" "$prefix/lib"

# One build at a time would leave most cores idle during the configure scripts, so independent
# libraries build side by side; each chain lists libraries that need the ones before them.
declare -A took
run_step() { # name
  local t0=$SECONDS
  if "build_${1//-/_}" >"$dir/logs/$1.log" 2>&1; then
    echo "$1 $((SECONDS - t0))" >>"$dir/logs/times"
  else
    echo "$1 failed" >>"$dir/logs/times"
    return 1
  fi
}
chain() {
  local n
  for n in "$@"; do run_step "$n" || return 1; done
}
say "building into $dir ($jobs jobs)"
pids=()
chain sdl2 sdl2_mixer &
pids+=($!)
chain zlib libpng freetype &
pids+=($!)
chain bullet &
pids+=($!)
chain sqlite json googletest &
pids+=($!)
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
while read -r n t; do took[$n]=$t; done <"$dir/logs/times"
if [ "$failed" = 1 ]; then
  for n in "${!took[@]}"; do
    if [ "${took[$n]}" = failed ]; then
      say "building $n failed; the end of $dir/logs/$n.log:"
      tail -30 "$dir/logs/$n.log" >&2
    fi
  done
  exit 1
fi

# The libraries the browser build links, each of which must now be in the prefix.
for f in libSDL2.a libSDL2_mixer.a libBulletDynamics.a libBulletCollision.a libLinearMath.a \
  libfreetype.a libpng16.a libz.a libsqlite3.a libgtest.a libgmock.a; do
  [ -f "$prefix/lib/$f" ] || die "the build left out $prefix/lib/$f"
done
[ -f "$prefix/include/nlohmann/json.hpp" ] || die "the build left out nlohmann/json.hpp"
rm -rf "$dir/build"

{
  echo "# Axeway's browser libraries, built by scripts/web-deps.sh from Debian's source packages."
  echo "key $key"
  echo "built $(date -u +%Y-%m-%dT%H:%M:%SZ) in $((SECONDS - started)) s with $jobs jobs"
  echo "cflags $cflags (CMake builds: Release${extra_flags:+ $extra_flags}; googletest -fexceptions)"
  echo "sqlite-defines $sqlite_defines"
  printf '%s\n' "$inputs"
  echo "# seconds per library"
  sort "$dir/logs/times"
  echo "# files"
  (cd "$prefix" && find lib -maxdepth 1 -name '*.a' -printf '%p %s\n' | sort)
} >"$dir/manifest.tmp"
mv "$dir/manifest.tmp" "$dir/manifest.txt"
say "built in $((SECONDS - started)) s: $dir"
echo "$prefix"
