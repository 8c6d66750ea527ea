#!/bin/bash
# Builds the Debian package from the source tree $1 in a build of its own,
# checks it with lintian, installs it with dpkg, checks the package's own
# files (the program, the wrappers it reads, the man page and the bash, zsh
# and fish completions, wherever a source install under /usr/local may
# also be), extracts an archive with the installed program, and removes the
# package again, on every exit path. A source install is left as it was.
# Needs root, dpkg-dev, file, lintian, man-db and bash-completion; zsh and
# fish are checked when installed.
set -euo pipefail
source=$(realpath "$1")

skip() {
    printf 'SKIPPED: %s\n' "$1"
    exit 77
}
((EUID == 0)) || skip 'needs root, to install the package'
for tool in dpkg-shlibdeps file lintian man; do
    command -v "$tool" >/dev/null ||
        skip "needs $tool (Debian packages dpkg-dev file lintian man-db)"
done
[[ -f /usr/share/bash-completion/bash_completion ]] ||
    skip 'needs bash-completion (Debian package bash-completion)'

fail() {
    printf 'FAIL: %s\n' "$1" >&2
    exit 1
}
if dpkg-query -W -f '${Status}' plix 2>/dev/null | grep -q ' installed$'; then
    fail 'a plix package is installed already; the test would remove it'
fi

work=$(mktemp -d)
installed=
cleanup() {
    if [[ -n $installed ]]; then
        dpkg -r plix >/dev/null || echo 'FAIL: dpkg -r plix failed' >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# What a source install has under /usr/local, before and after.
local_listing() {
    find /usr/local -path /usr/local/src -prune -o -printf '%P %y %m %s\n' |
        LC_ALL=C sort
}
local_listing >"$work/local.before"

build=$work/build
if ! { cmake -S "$source" -B "$build" -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DPLIX_SYSTEM_DIR=/usr/share/plix &&
    cmake --build "$build" -j2 &&
    (cd "$build" && cpack -G DEB); } >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    fail 'the package build failed'
fi
deb=$(echo "$build"/plix_*.deb)
[[ -f $deb ]] || fail 'no package built'

# Computed dependencies, and every recommended package one that Debian has.
[[ $(dpkg-deb -f "$deb" Depends) == *libc6* ]] ||
    fail "depends on: $(dpkg-deb -f "$deb" Depends)"
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ -n $recommends ]] || fail 'the package recommends no extraction tool'
for package in ${recommends//,/ }; do
    apt-cache show --no-all-versions "$package" >/dev/null 2>&1 ||
        fail "recommended package unknown to apt: $package"
done

# No error, no warning; the overrides carry their reasons.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail 'lintian reports the package'; }

installed=1
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail 'dpkg -i failed'; }
[[ $(dpkg-query -W -f '${Status}' plix) == 'install ok installed' ]] ||
    fail 'dpkg does not list plix as installed'
dpkg -L plix >"$work/files"
grep -q '^/usr/local' "$work/files" && fail 'the package owns files under /usr/local'
for file in /usr/bin/plix /usr/share/man/man1/plix.1.gz \
    /usr/share/doc/plix/copyright /usr/share/doc/plix/changelog.Debian.gz \
    /usr/share/bash-completion/completions/plix \
    /usr/share/zsh/vendor-completions/_plix \
    /usr/share/fish/vendor_completions.d/plix.fish '/usr/share/plix/tar/extract'; do
    grep -qxF "$file" "$work/files" || fail "the package lacks $file"
    [[ -e $file ]] || fail "not installed: $file"
done

# The program reads the package's wrapper directory, and extracts an
# archive of two entries, one of them binary, with it.
if ! grep -qaF /usr/share/plix /usr/bin/plix ||
    grep -qaF /usr/local/share/plix /usr/bin/plix; then
    fail '/usr/bin/plix does not read /usr/share/plix'
fi
mkdir -p "$work/made/t/d" "$work/out"
printf 'one\n' >"$work/made/t/a.txt"
head -c 4096 /dev/urandom >"$work/made/t/d/b.bin"
tar -C "$work/made/t" -czf "$work/t.tar.gz" a.txt d
out=$(cd "$work/out" && env -u HOME /usr/bin/plix ../t.tar.gz)
[[ $out == t/ ]] || fail "plix printed: $out"
diff -r "$work/made/t" "$work/out/t" || fail 'extracted tree differs'

# The package's man page and completions, found where the system looks
# when /usr/local is left out.
[[ $(MANPATH=/usr/share/man man -w plix) == /usr/share/man/man1/plix.1.gz ]] ||
    fail "man finds: $(MANPATH=/usr/share/man man -w plix)"
[[ $(MANWIDTH=80 man -l /usr/share/man/man1/plix.1.gz 2>&1 | head -n 1) == PLIX\(1\)* ]] ||
    fail 'the man page does not render'
# shellcheck disable=SC2016 # expanded by the inner bash
loaded=$(XDG_DATA_DIRS=/usr/share bash -c '
    source /usr/share/bash-completion/bash_completion &&
    __load_completion plix && complete -p plix && echo "$_plix_system_dir"')
[[ $loaded == $'complete -o filenames -F _plix plix\n/usr/share/plix' ]] ||
    fail "bash-completion loads: $loaded"
if command -v zsh >/dev/null; then
    zsh -fc '(( ${fpath[(I)/usr/share/zsh/vendor-completions]} ))' ||
        fail 'zsh does not look in /usr/share/zsh/vendor-completions'
fi
if command -v fish >/dev/null; then
    offered=$(XDG_DATA_DIRS=/usr/share HOME=$work XDG_CONFIG_HOME=$work fish -c \
        'complete -C "plix -e "' | paste -sd ' ')
    [[ " $offered " == *' zip '* && " $offered " == *' tar.gz '* ]] ||
        fail "fish offers for -e: $offered"
fi

installed=
dpkg -r plix >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail 'dpkg -r failed'; }
grep -i warning "$work/remove.log" && fail 'dpkg -r warns'
while IFS= read -r file; do
    [[ -d $file || ! -e $file ]] || fail "$file is left after dpkg -r"
done <"$work/files"
local_listing >"$work/local.after"
diff "$work/local.before" "$work/local.after" ||
    fail 'the files under /usr/local changed'
echo "Debian package: all checks passed"
