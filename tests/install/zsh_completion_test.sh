#!/bin/bash
# Installs the zsh completion given as $1 into a function directory and
# checks what zsh's completion system offers with it, in the fixture of the
# bash completion test. Each case runs an interactive zsh on a
# pseudo-terminal (zsh/zpty), types the line and a TAB, and reads the
# candidates that reach compadd.
set -u
if ! command -v zsh >/dev/null; then
    echo 'SKIPPED: needs zsh (Debian package zsh)'
    exit 77
fi
# shellcheck source-path=SCRIPTDIR source=completion_fixture.sh
source "$(dirname "$0")/completion_fixture.sh"
mkdir "$root/functions"
sed "s|^_plix_system_dir=.*|_plix_system_dir='$root/sys'|" "$1" \
    >"$root/functions/_plix"

# Read by the interactive zsh: the completion system with the function
# directory first; every candidate that reaches compadd is added and also
# printed, one a line, between two NUL lines; the shell then exits.
cat >"$root/capture.zsh" <<'CAPTURE'
PROMPT=
fpath=("$PLIX_FUNCTIONS" $fpath)
autoload -Uz compinit
compinit -u -D
bindkey '^I' complete-word
_plix_test_mark() { print -rn -- $'\0\n' }
compprefuncs=(_plix_test_mark)
comppostfuncs=(_plix_test_mark exit)
zstyle ':completion:*' insert-tab false
compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
    builtin compadd "$@"
    return
  fi
  local -a hits
  builtin compadd -A hits "$@"
  print -rl -- $hits
  builtin compadd "$@"
}
cd "$PLIX_WORK"
print READY
CAPTURE

# Types $1 and a TAB, prints the candidates.
cat >"$root/drive.zsh" <<'DRIVE'
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "source ${(q)PLIX_ROOT}/capture.zsh"
zpty -r z line '*READY*'
zpty -w -n z "$1"$'\t'
zpty -r z line $'*\0*'
zpty -r z out $'*\0*'
zpty -d z
print -r -- "$out"
DRIVE

failures=0
# check EXPECTED LINE: completes the end of LINE; EXPECTED lists the
# candidates, sorted, separated by "|".
check() {
    local expected=$1 line=$2 got
    got=$(env -i PATH="$PATH" TERM=dumb HOME="$root/home" ZDOTDIR="$root" \
        PLIX_ROOT="$root" PLIX_FUNCTIONS="$root/functions" \
        PLIX_WORK="$root/work" timeout 20 zsh -f "$root/drive.zsh" "$line" |
        tr -d '\r\0' | sed '/^$/d' | LC_ALL=C sort -u | paste -sd '|')
    if [[ $got != "$expected" ]]; then
        printf 'FAIL: %s<TAB>\n  expected: %s\n  got:      %s\n' \
            "$line" "$expected" "$got"
        failures=$((failures + 1))
    fi
}

# Hidden names count where a wrapper takes them; without a wrapper's say
# (after -e) zsh shows them only once a dot is typed.
check '-v.zip|.h.zip|B.TGZ|a.tar.gz|c.gz|my\ archive.zip|part.7z.001|sub|x..cpio|y.rar' 'plix '
check 'my\ archive.zip' 'plix my'
check 'inner.zip' 'plix sub/'
check '-v.zip' 'plix -- -'
check '-v.zip' 'plix a.zip -'
check "$extensions" 'plix -e '
check 'tar.gz|tar.xz|tgz' 'plix -c -e t'
check '-v.zip|B.TGZ|a.tar.gz|c.gz|d.xtgz|e.txt|my\ archive.zip|noext|part.7z.001|sub|x..cpio|x.cpio|y.rar' \
    'plix -e zip '

((failures == 0)) || exit 1
echo "zsh completion: all cases passed"
