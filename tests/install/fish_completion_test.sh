#!/bin/bash
# Loads the fish completion given as $1 into fish and checks what it offers,
# by fish's own "complete -C", in the fixture of the bash completion test.
set -u
if ! command -v fish >/dev/null; then
    echo 'SKIPPED: needs fish (Debian package fish)'
    exit 77
fi
# shellcheck source-path=SCRIPTDIR source=completion_fixture.sh
source "$(dirname "$0")/completion_fixture.sh"
# The completion as installed, reading the fixture's system directory.
sed "s|^set -g __plix_system_dir .*|set -g __plix_system_dir '$root/sys'|" \
    "$1" >"$root/plix.fish"
cd "$root/work" || exit 1

failures=0
# check EXPECTED LINE: completes the end of LINE; EXPECTED lists the
# candidates without their descriptions, sorted, separated by "|".
check() {
    local expected=$1 line=$2 got
    # shellcheck disable=SC2016 # fish expands $argv
    got=$(HOME=$root/home XDG_CONFIG_HOME=$root/config fish --no-config -c \
        'source $argv[1]; complete -C $argv[2]' "$root/plix.fish" "$line" 2>&1 |
        cut -f1 | LC_ALL=C sort | paste -sd '|')
    if [[ $got != "$expected" ]]; then
        printf 'FAIL: %s<TAB>\n  expected: %s\n  got:      %s\n' \
            "$line" "$expected" "$got"
        failures=$((failures + 1))
    fi
}

# fish offers hidden names only once a dot is typed.
check '-v.zip|B.TGZ|a.tar.gz|c.gz|my archive.zip|part.7z.001|sub/|x..cpio|y.rar' 'plix '
check '.h.zip' 'plix .'
check 'my archive.zip' 'plix my'
check 'sub/inner.zip' 'plix sub/'
check '-a|-c|-e|-u|-v' 'plix -'
check '-a|-c|-u|-v' 'plix -e zip -'
check '-v.zip' 'plix -- -'
check '-v.zip' 'plix a.zip -'
check "$extensions" 'plix -e '
check 'tar.gz|tar.xz|tgz' 'plix -c -e t'
check '-v.zip|B.TGZ|a.tar.gz|c.gz|d.xtgz|e.txt|my archive.zip|noext|part.7z.001|sub/|x..cpio|x.cpio|y.rar' \
    'plix -e zip '

((failures == 0)) || exit 1
echo "fish completion: all cases passed"
