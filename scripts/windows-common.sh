# Shared by scripts/test-windows and scripts/build-windows (sourced, not run): where the Windows
# cross-build keeps what it builds once, and how it builds GoogleTest, libxml2, liborcus, libharu and
# libxlsxwriter
# for Windows into that cache folder, MORVAK_WINDOWS_CACHE (by default ~/.cache/morvak-windows).
# Expects root (the clone) to be set.

cache=${MORVAK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/morvak-windows}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths inside the clone are hashed relative to it, so that another clone of the tree hits the cache.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# What the zip and the installer carry.
. "$root/scripts/windows-package.sh"

# Debian's deb-src lines, which apt-get source needs; added once when the system has none.
add_deb_src() {
  # grep reads to the end (no -q): an early exit would kill apt-cache with SIGPIPE, which pipefail
  # reports as a failure on a fast machine.
  apt-cache showsrc libxml2 2>/dev/null | grep "^Package: libxml2" >/dev/null && return
  echo "Añadiendo las fuentes de Debian (deb-src) para descargar libxml2, liborcus y Qt."
  # deb-src twins of the system's deb entries, in whichever of apt's two forms they are written.
  local f list=/etc/apt/sources.list.d/morvak-deb-src.sources
  for f in /etc/apt/sources.list.d/*.sources; do
    if [ "$f" != "$list" ] && [ -f "$f" ]; then cat "$f" && echo; fi
  done | awk 'BEGIN { RS = ""; ORS = "\n\n" }
    /(^|\n)Types:[^\n]*[ \t]deb([ \t\n]|$)/ { sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' |
    $sudo tee "$list" >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list | $sudo tee /etc/apt/sources.list.d/morvak-deb-src.list >/dev/null
  fi
  mkdir -p "$cache"
  $sudo apt-get update -q >"$cache/apt-update.log" 2>&1 || { cat "$cache/apt-update.log" >&2; exit 1; }
}

# Unpacks Debian's source of package=version into folder (made anew); prints the unpacked folder.
debian_source() {
  local package=$1 version=$2 folder=$3
  rm -rf "$folder" && mkdir -p "$folder"
  (cd "$folder" && apt-get source -q "$package=$version" >apt-source.log 2>&1) ||
    { cat "$folder/apt-source.log" >&2; return 1; }
  find "$folder" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -1
}

# libharu, which draws the certificates: Debian's original tarball of the version Debian 12 ships,
# pinned by its digest. apt-get source would also fetch Debian's packaging of it, which the build
# does not use and which the mirror may no longer hold.
haru_tarball=libharu_2.3.0+dfsg.orig.tar.xz
haru_url=http://deb.debian.org/debian/pool/main/libh/libharu/libharu_2.3.0%2bdfsg.orig.tar.xz
haru_sha256=87e8269d4b1b333a6e44168b4209bc6442ae3a11557cc8dc386fed65400bd34e

libxml2_version=$(dpkg-query -W -f='${Version}' libxml2-dev)
orcus_version=$(dpkg-query -W -f='${source:Version}' liborcus-dev)
xlsxwriter_version=$(dpkg-query -W -f='${source:Version}' libxlsxwriter-dev)
deps_key="mingw $(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
googletest $(dpkg-query -W -f='${Version}' googletest)
libxml2 $libxml2_version $(sha256sum <"$root/cmake/libxml2-windows-checks.cmake" | cut -c1-16)
liborcus $orcus_version $(sha256sum <"$root/cmake/liborcus-windows/CMakeLists.txt" | cut -c1-16)
libharu $haru_sha256
libxlsxwriter $xlsxwriter_version
toolchain $(sha256sum <"$toolchain" | cut -c1-16)"

# Each library is configured, built and installed into the prefix by a job of its own; they run
# side by side, since each alone keeps two cores busy only part of the time.
build_googletest() {
  cmake -S /usr/src/googletest -B "$deps/build/googletest" "$@" -DBUILD_GMOCK=OFF
  cmake --build "$deps/build/googletest" -j "$jobs" --target install
}

build_libxml2() {
  local src
  src=$(debian_source libxml2 "$libxml2_version" "$deps/src/libxml2")
  # Only the parser, the tree, the push parser and the reader the program and the tests use: no
  # compression, network, iconv, HTML, XPath, schemas or writer. The results of libxml2's configure
  # checks for MinGW are given beforehand (cmake/libxml2-windows-checks.cmake): found one by one,
  # they took more time than the build.
  local off=() module
  for module in ICONV LZMA ZLIB PYTHON PROGRAMS TESTS HTTP FTP MODULES C14N CATALOG DEBUG DOCB HTML LEGACY \
    SCHEMAS SCHEMATRON WRITER XINCLUDE XPATH XPTR REGEXPS PATTERN; do
    off+=("-DLIBXML2_WITH_$module=OFF")
  done
  cmake -C "$root/cmake/libxml2-windows-checks.cmake" -S "$src" -B "$deps/build/libxml2" "$@" "${off[@]}"
  cmake --build "$deps/build/libxml2" -j "$jobs" --target install
}

build_liborcus() {
  # The same liborcus as the host's, its parser and the xlsx and ods filters, with our own CMake file
  # (cmake/liborcus-windows says why); Boost and mdds are headers only, taken from the host's packages.
  local src
  src=$(debian_source liborcus "$orcus_version" "$deps/src/liborcus")
  mkdir -p "$deps/src/boost-headers"
  ln -sfn /usr/include/boost "$deps/src/boost-headers/boost"
  cmake -S "$root/cmake/liborcus-windows" -B "$deps/build/liborcus" "$@" -DORCUS_SOURCE="$src" \
    -DBOOST_INCLUDE="$deps/src/boost-headers" -DMDDS_INCLUDE="$(echo /usr/include/mdds-*)"
  cmake --build "$deps/build/liborcus" -j "$jobs" --target install
}

build_libharu() {
  # Downloaded over plain HTTP like apt's files, and likewise trusted only once its digest matches.
  local tarball=$deps/src/$haru_tarball src=$deps/src/libharu
  curl -fsSL --retry 3 -o "$tarball" "$haru_url"
  echo "$haru_sha256  $tarball" | sha256sum -c --quiet - ||
    { echo "$haru_tarball no coincide con su suma SHA-256." >&2; return 1; }
  mkdir -p "$src" && tar -xf "$tarball" -C "$src" --strip-components=1
  # Its own CMake file, the static library alone (libhpdfs.a), compressing with MinGW's zlib. No
  # libpng: the certificates draw no pictures, and without it libharu refuses only PNG images.
  cmake -S "$src" -B "$deps/build/libharu" "$@" -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON \
    -DLIBHPDF_EXAMPLES=OFF -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -Wno-dev
  cmake --build "$deps/build/libharu" -j "$jobs" --target install
}

build_libxlsxwriter() {
  # The host's version, which writes the IVA books' workbooks. Its source opens files by their UTF-8
  # names through Windows' wide calls only under MSVC; MinGW is given the same (a user's temporary
  # folder may hold an "é"). Numbers are written by its own conversion, which no locale changes.
  local src
  src=$(debian_source libxlsxwriter "$xlsxwriter_version" "$deps/src/libxlsxwriter")
  sed -i '/^#ifdef __MINGW32__$/{N;N;/#undef _WIN32\n#endif/d}' "$src/src/utility.c" "$src/src/packager.c"
  sed -i 's|^    if(MSVC)$|    if(WIN32)|' "$src/CMakeLists.txt"
  cmake -S "$src" -B "$deps/build/libxlsxwriter" "$@" -DUSE_DTOA_LIBRARY=ON -DBUILD_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF -Wno-dev
  cmake --build "$deps/build/libxlsxwriter" -j "$jobs" --target install
}

# Builds the five libraries into the prefix unless their folder already holds them. A run that finds
# another one building them waits for it.
ensure_windows_deps() {
  mkdir -p "$cache"
  local lock
  exec {lock}>"$deps.lock"
  flock "$lock"
  if [ "$(cat "$deps/deps.key" 2>/dev/null)" = "$deps_key" ]; then
    touch "$deps"
    flock -u "$lock"
    return
  fi
  echo "Compilando GoogleTest, libxml2, liborcus, libharu y libxlsxwriter para Windows en $deps (una sola vez)."
  add_deb_src
  rm -rf "$deps"
  mkdir -p "$deps/src" "$deps/build"
  local common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "${launcher[@]}")
  local library pids=() failed=""
  for library in googletest libxml2 liborcus libharu libxlsxwriter; do
    "build_$library" "${common[@]}" >"$deps/build/$library.log" 2>&1 &
    pids+=($!)
  done
  local i=0
  for library in googletest libxml2 liborcus libharu libxlsxwriter; do
    if ! wait "${pids[$i]}"; then
      echo "No se pudo compilar $library para Windows:" >&2
      tail -40 "$deps/build/$library.log" >&2
      failed=1
    fi
    i=$((i + 1))
  done
  [ -z "$failed" ] || exit 1
  rm -rf "$deps/src" "$deps/build"
  printf '%s\n' "$deps_key" >"$deps/deps.key"
  flock -u "$lock"
  # The folders of keys no run has used for two weeks, and the single one of earlier versions.
  find "$cache" -mindepth 1 -maxdepth 1 -name 'deps-*' -mtime +14 -exec rm -rf {} +
  rm -rf "$cache/prefix" "$cache/deps.key"
}

# A build folder configured against another key's libraries would go on linking those: it is
# configured anew.
forget_other_deps() {
  local cache_file=$1/CMakeCache.txt
  [ -f "$cache_file" ] && ! grep -qF "$prefix" "$cache_file" && rm -f "$cache_file"
  return 0
}

# How the libraries are built counts in their key too, but not the rest of this file: a change
# elsewhere in it (the installer's part) does not build them again.
deps_key="$deps_key
build $(declare -f debian_source build_googletest build_libxml2 build_liborcus build_libharu build_libxlsxwriter ensure_windows_deps | sha256sum | cut -c1-16)"
# Each key has a folder of its own, so that clones at other commits on the same machine (another
# branch, CI) each keep theirs rather than building over the one another is using. Folders unused
# for two weeks go.
deps=$cache/deps-$(printf '%s\n' "$deps_key" | sha256sum | cut -c1-16)
prefix=$deps/prefix

# The tests run under Wine in a prefix of their own, in the cache. No offer to install Mono or Gecko:
# nothing here needs them.
export WINEPREFIX=$cache/wine WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="

# Starts Wine's server and services for the tests, away from ctest's output: a service started by a
# test would hold ctest's pipe open after the test ended. A server left from an earlier run would
# refuse to be made persistent. The server ends with the script.
start_wine_server() {
  wineserver -k >/dev/null 2>&1 || true
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  wineserver -p </dev/null >/dev/null 2>&1
  wineboot </dev/null >/dev/null 2>&1
}

# The version of project() in CMakeLists.txt, which the programs report.
project_version() { sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt"; }

# Makes the installer (scripts/instalador-windows.nsi) from a folder holding what it installs.
make_installer() {
  # makensis reads and writes relative to the .nsi's folder: full paths.
  local origin output
  origin=$(realpath "$1") output=$(realpath -m "$2")
  local programs
  programs=$(mktemp --suffix=.nsh)
  installer_programs "$origin" >"$programs"
  # The picture of the first and last pages: the presentation logo on its own blue, in the size and
  # the BMP kind those pages take.
  local side
  side=$(mktemp --suffix=.bmp)
  convert "$root/resources/logo.png" -resize 164x314 -background '#0b2d5b' -gravity center -extent 164x314 \
    BMP3:"$side"
  makensis -V2 -DVERSION="$(project_version)" -DORIGEN="$origin" -DICONO="$root/resources/morvak-anexo.ico" \
    -DLADO="$side" -DSALIDA="$output" -DPROGRAMAS="$programs" "$root/scripts/instalador-windows.nsi" >/dev/null ||
    { rm -f "$side" "$programs"; return 1; }
  rm -f "$side" "$programs"
}
