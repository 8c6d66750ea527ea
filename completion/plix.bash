# bash completion for plix                                 -*- shell-script -*-
#
# Offers the options while plix would still read options, and otherwise the
# directories and the files that one of the installed wrappers would take.
# The wrapper directories are read at every completion, so a wrapper added
# or removed shows at once.

_plix_system_dir=@PLIX_SYSTEM_DIR@

# Sets _plix_patterns to the entry names of both wrapper directories, and
# _plix_types to the "types" files among those entries.
_plix_load_patterns() {
    _plix_patterns=()
    _plix_types=()
    local dir entry
    local restore
    restore=$(shopt -p nullglob dotglob)
    shopt -s nullglob dotglob
    for dir in "$_plix_system_dir" ${HOME+"$HOME/.plix"}; do
        for entry in "$dir"/*; do
            _plix_patterns+=("${entry##*/}")
            [[ -f $entry/types ]] && _plix_types+=("$entry/types")
        done
    done
    eval "$restore"
}

# Succeeds when a wrapper takes the file name $1: the pattern, anchored at
# the end and matched without regard to case, must begin right after a dot
# that is not the name's first character.
_plix_takes() {
    local name=$1 pattern start
    for pattern in "${_plix_patterns[@]}"; do
        [[ $name =~ ($pattern)$ ]] || continue
        start=$((${#name} - ${#BASH_REMATCH[0]}))
        if ((start > 1)) && [[ ${name:start-1:1} == . ]]; then
            return 0
        fi
    done
    return 1
}

# Appends to _plix_plain the plain forms of the pattern $1: each alternative
# with its optional parts ("(...)?", "x*") left out, "x+" as one "x", "[.]"
# and "\." as a dot and a one-character bracket as its character. An
# alternative that still needs a class, a wildcard, a repetition or a group
# has none: "7z([.][0-9]+)?" gives "7z", "zip|z[0-9][0-9]+" gives "zip".
_plix_plain_forms() {
    local pattern=$1 alternative dot=$'\x1f'
    local optional_group='(.*)\([^()]*\)[?*](.*)'
    local optional_item='(.*)(\[[^]]*\]|\\.|[^])\\])[?*](.*)'
    local bracket='(.*)\[([^]^])\](.*)'
    while [[ $pattern =~ $optional_group ]]; do
        pattern=${BASH_REMATCH[1]}${BASH_REMATCH[2]}
    done
    while [[ $pattern =~ $optional_item ]]; do
        pattern=${BASH_REMATCH[1]}${BASH_REMATCH[3]}
    done
    pattern=${pattern//'\.'/$dot}
    pattern=${pattern//'[.]'/$dot}
    while [[ $pattern =~ $bracket ]]; do
        pattern=${BASH_REMATCH[1]}${BASH_REMATCH[2]}${BASH_REMATCH[3]}
    done
    local -a alternatives
    IFS='|' read -r -a alternatives <<<"$pattern"
    for alternative in "${alternatives[@]}"; do
        while [[ $alternative =~ (.*[^+])\+(.*) ]]; do
            alternative=${BASH_REMATCH[1]}${BASH_REMATCH[2]}
        done
        [[ $alternative =~ ^[A-Za-z0-9_~$dot-]+$ ]] &&
            _plix_plain+=("${alternative//$dot/.}")
    done
}

# Offers, for the value of -e, every extension that some wrapper takes in a
# plain form, and those that a wrapper's "types" file names: the last word
# of each line of one or two MIME types and an extension ("#" comments).
_plix_extensions() {
    local cur=${COMP_WORDS[COMP_CWORD]} pattern types
    local -a _plix_plain=() words
    local -A seen=()
    _plix_load_patterns
    for pattern in "${_plix_patterns[@]}"; do
        _plix_plain_forms "$pattern"
    done
    for types in "${_plix_types[@]}"; do
        while read -r -a words; do
            ((${#words[@]} > 1)) && [[ ${words[0]} != '#'* ]] &&
                _plix_plain+=("${words[-1]}")
        done <"$types"
    done
    for extension in "${_plix_plain[@]}"; do
        [[ -z ${seen[$extension]-} && $extension == "$cur"* ]] || continue
        seen[$extension]=1
        COMPREPLY+=("$extension")
    done
}

_plix() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()

    # Walk the words before the cursor as plix parses them.
    local i j word options=1 forced=
    local -A given=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $options ]]; then
            continue
        elif [[ $word == -- ]]; then
            options=
        elif [[ $word == -e ]]; then
            given[-e]=1
            forced=1
            if ((++i == COMP_CWORD)); then
                _plix_extensions
                return 0
            fi
        elif [[ $word == -?* ]]; then
            for ((j = 1; j < ${#word}; j++)); do
                given[-${word:j:1}]=1
            done
        else
            options=
        fi
    done

    if [[ -n $options && $cur == -* ]]; then
        local flag
        for flag in -a -c -e -u -v --; do
            [[ -z ${given[$flag]-} && $flag == "$cur"* ]] && COMPREPLY+=("$flag")
        done
        return 0
    fi

    # Candidates are matched as plix matches names, without regard to case;
    # the caller's settings are left as they were.
    local restore candidate
    restore=$(shopt -p nocasematch)
    shopt -s nocasematch
    _plix_load_patterns
    local path
    while IFS= read -r candidate; do
        path=$candidate
        # compgen gives a name under the home as "~/...", unexpanded.
        # shellcheck disable=SC2088
        [[ $path == '~/'* ]] && path=$HOME/${path#'~/'}
        if [[ -d $path ]]; then
            COMPREPLY+=("$candidate")
        elif [[ -n $forced ]] || _plix_takes "${candidate##*/}"; then
            COMPREPLY+=("$candidate")
        fi
    done < <(compgen -f -- "$cur")
    eval "$restore"
    return 0
}

complete -o filenames -F _plix plix
