#!/bin/bash
# Installs the build $1 (source $2, system wrapper directory $3) under a
# staging root and checks where everything lands: the program under the
# prefix's bin, the man page under its man1, the completions where bash,
# zsh and fish look, and the wrappers, modes kept, in the system
# wrapper directory.
set -u
build=$1
source=$2
system_dir=$3
cmake=${CMAKE_COMMAND:-cmake}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
    printf 'FAIL: %s\n' "$1"
    failures=$((failures + 1))
}

if ! DESTDIR=$root/dest "$cmake" --install "$build" --prefix /opt/plix \
    >"$root/log" 2>&1; then
    cat "$root/log"
    fail 'cmake --install failed'
fi
prefix=$root/dest/opt/plix

[[ -x $prefix/bin/plix ]] || fail 'no executable bin/plix'
cmp -s "$build/plix.1" "$prefix/share/man/man1/plix.1" ||
    fail 'share/man/man1/plix.1 is not the man page'
# Each completion where its shell looks under a prefix other than /usr.
completions=(
    "plix.bash share/bash-completion/completions/plix"
    "_plix share/zsh/site-functions/_plix"
    "plix.fish share/fish/vendor_completions.d/plix.fish"
)
for pair in "${completions[@]}"; do
    read -r built installed <<<"$pair"
    cmp -s "$build/$built" "$prefix/$installed" ||
        fail "$installed is not the completion $built"
done

# Every wrapper entry with its type and mode, and the same contents.
listing() { (cd "$1" && find . -mindepth 1 -printf '%P %y %m\n' | LC_ALL=C sort); }
installed=$root/dest$system_dir
if [[ ! -d $source/wrappers ]]; then
    fail 'no wrappers/ in the source tree'
elif [[ ! -d $installed ]]; then
    fail "no wrapper directory $system_dir"
else
    [[ $(listing "$source/wrappers") == "$(listing "$installed")" ]] ||
        fail "wrappers differ: $(diff <(listing "$source/wrappers") <(listing "$installed"))"
    diff -r "$source/wrappers" "$installed" >/dev/null ||
        fail 'installed wrappers differ in contents'
    [[ -n $(listing "$installed") ]] || fail 'no wrapper installed'
fi

# Nothing else is installed.
expected="$(printf '%s\n' "opt/plix/bin/plix" \
    "opt/plix/share/bash-completion/completions/plix" \
    "opt/plix/share/zsh/site-functions/_plix" \
    "opt/plix/share/fish/vendor_completions.d/plix.fish" \
    "opt/plix/share/man/man1/plix.1" | LC_ALL=C sort)"
others=$(cd "$root/dest" && find . -type f -printf '%P\n' |
    grep -v "^${system_dir#/}/" | LC_ALL=C sort)
[[ $others == "$expected" ]] || fail "unexpected files installed: $others"

((failures == 0)) || exit 1
echo "install layout: all checks passed"
