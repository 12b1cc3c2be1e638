# Installs the named Debian packages that are missing; quiet when all are there.
# Usage: source this file, then: ensure_packages pkg...
# Fails, naming them on standard error, when some of the packages are still missing afterwards.

# Prints the packages among the arguments that are not installed, separated by blanks.
missing_packages() {
    local p missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    echo "${missing[*]}"
}

ensure_packages() {
    local missing
    read -r -a missing <<<"$(missing_packages "$@")"
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "installing: ${missing[*]}" >&2
    if [ -z "${QLN_APT_UPDATED:-}" ]; then
        $sudo apt-get update -q >/dev/null 2>&1 || true
        export QLN_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}" >&2
    local still
    still=$(missing_packages "${missing[@]}")
    [ -z "$still" ] && return 0
    echo "could not install: $still" >&2
    return 1
}

# What the native build needs.
QLN_BUILD_PACKAGES=(cmake ninja-build g++ libgtest-dev googletest)
# What the Windows build and its tests under Wine and Xvfb need, plus the reference tools, and what
# the Debian package and the tests of the installed manual page and completions need.
QLN_TEST_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth imagemagick python3 python3-pytest
                   php-cli openssl rhash b3sum xxhash coreutils time clang libclang-rt-14-dev
                   python3-pycryptodome attr
                   dpkg-dev man-db mandoc lintian zsh bash-completion parallel)
