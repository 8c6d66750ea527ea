#!/bin/bash
# Builds the Debian package from the build directory $1, installs it with
# dpkg, extracts an archive with the installed program, checks that man and
# bash-completion find their files, and removes the package again.
# Needs root, dpkg-dev, man-db and bash-completion.
set -euo pipefail
build=$(realpath "$1")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    printf 'FAIL: %s\n' "$1" >&2
    exit 1
}

(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail 'cpack -G DEB failed'; }
deb=$(echo "$work"/package/plix_*.deb)
[[ -f $deb ]] || fail 'no package built'

# Every recommended package is one that Debian has.
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ -n $recommends ]] || fail 'the package recommends no extraction tool'
for package in ${recommends//,/ }; do
    apt-cache show --no-all-versions "$package" >/dev/null 2>&1 ||
        fail "recommended package unknown to apt: $package"
done

dpkg -i "$deb"
[[ $(dpkg-query -W -f '${Status}' plix) == 'install ok installed' ]] ||
    fail 'dpkg does not list plix as installed'

# An archive of two entries, one of them binary, made here.
mkdir -p "$work/made/t/d" "$work/out"
printf 'one\n' >"$work/made/t/a.txt"
head -c 4096 /dev/urandom >"$work/made/t/d/b.bin"
tar -C "$work/made/t" -czf "$work/t.tar.gz" a.txt d
out=$(cd "$work/out" && env -u HOME /usr/bin/plix ../t.tar.gz)
[[ $out == t/ ]] || fail "plix printed: $out"
diff -r "$work/made/t" "$work/out/t" || fail 'extracted tree differs'

[[ $(man -w plix) == /usr/share/man/man1/plix.1* ]] ||
    fail "man finds: $(man -w plix)"
registered=$(bash -c 'source /usr/share/bash-completion/bash_completion &&
    __load_completion plix && complete -p plix')
[[ $registered == 'complete -o filenames -F _plix plix' ]] ||
    fail "bash-completion loads: $registered"

dpkg -r plix
[[ ! -e /usr/bin/plix ]] || fail '/usr/bin/plix is left after dpkg -r'
echo "Debian package: all checks passed"
