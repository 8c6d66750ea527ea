#!/bin/bash
# Runs the documented per-user install of the source tree $1 for a fresh
# home, as an unprivileged user when run as root, then extracts an archive
# with the installed plix and the wrappers it installed into ~/.plix.
set -u
source=$(realpath "$1")
cmake=${CMAKE_COMMAND:-cmake}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
home=$root/home
mkdir "$home"
failures=0
fail() {
    printf 'FAIL: %s\n' "$1"
    failures=$((failures + 1))
}

# The README's command, with the build directory in the home and the source
# given by its path; the user's shell expands it.
# shellcheck disable=SC2016
install_command='"$CMAKE" -S "$SOURCE" -B "$HOME/build-user" -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX="$HOME/.local" -DPLIX_WRAPPER_INSTALL_DIR="$HOME/.plix" \
  && "$CMAKE" --build "$HOME/build-user" -j2 && "$CMAKE" --install "$HOME/build-user"'
as_user=()
if ((EUID == 0)); then
    # A copy of the sources that the unprivileged user can read, wherever
    # the checkout is; build directories and history are left out.
    mkdir "$root/source"
    tar -C "$source" --exclude=./.git --exclude='./build*' -cf - . |
        tar -C "$root/source" -xf - || exit 1
    chmod -R a+rX "$root/source"
    source=$root/source
    chown nobody "$home"
    as_user=(runuser -u nobody --)
fi
if ! "${as_user[@]}" env -i PATH="$PATH" HOME="$home" CMAKE="$cmake" \
    SOURCE="$source" CXXFLAGS="${CXXFLAGS:-}" sh -c "$install_command" \
    >"$root/log" 2>&1; then
    cat "$root/log"
    fail 'the per-user install failed'
fi

for file in .local/bin/plix .local/share/man/man1/plix.1 \
    .local/share/bash-completion/completions/plix \
    .local/share/zsh/site-functions/_plix \
    .local/share/fish/vendor_completions.d/plix.fish; do
    [[ -f $home/$file ]] || fail "not installed: ~/$file"
done
[[ -n $(ls -A "$home/.plix" 2>/dev/null) ]] || fail 'no wrapper in ~/.plix'
diff -r "$source/wrappers" "$home/.plix" >/dev/null ||
    fail "$home/.plix differs from wrappers/"

# An archive of two entries extracts into a directory named after it.
mkdir -p "$root/make/t/d" "$root/work"
printf 'one\n' >"$root/make/t/a.txt"
printf 'two\0bytes\n' >"$root/make/t/d/b.bin"
tar -C "$root/make/t" -czf "$root/work/t.tar.gz" a.txt d
chmod -R a+rwX "$root/work"
(cd "$root/work" && "${as_user[@]}" env -i PATH="$PATH" HOME="$home" \
    "$home/.local/bin/plix" t.tar.gz) >"$root/out" 2>"$root/err"
status=$?
((status == 0)) || fail "plix exits with $status: $(cat "$root/err")"
[[ $(cat "$root/out") == 't/' ]] || fail "plix prints: $(cat "$root/out")"
diff -r "$root/make/t" "$root/work/t" >/dev/null ||
    fail 'extracted tree differs from the archived one'

# man and bash-completion find the files from ~/.local/bin on the PATH.
missing=
user_env=(env -i PATH="$home/.local/bin:$PATH" HOME="$home")
if command -v man >/dev/null; then
    found=$("${user_env[@]}" man -w plix 2>&1)
    [[ $found == "$home/.local/share/man/man1/plix.1" ]] ||
        fail "man -w plix finds: $found"
else
    missing+=' man-db'
fi
loader=/usr/share/bash-completion/bash_completion
if [[ -f $loader ]]; then
    # shellcheck disable=SC2016 # expanded by the inner bash
    found=$("${user_env[@]}" bash -c 'source "$1" && __load_completion plix &&
        complete -p plix' bash "$loader" 2>&1)
    [[ $found == 'complete -o filenames -F _plix plix' ]] ||
        fail "bash-completion loads: $found"
else
    missing+=' bash-completion'
fi

((failures == 0)) || exit 1
if [[ -n $missing ]]; then
    echo "SKIPPED: the man and completion checks need:$missing"
    exit 77
fi
echo "per-user install: all checks passed"
