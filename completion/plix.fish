# fish completion for plix.
#
# Offers the options while plix would still read options, the extensions the
# wrappers take for the value of -e, and otherwise the directories and the
# files that one of the installed wrappers would take. The wrapper
# directories are read at every completion, so a wrapper added or removed
# shows at once. The rules are those of the bash completion.

set -g __plix_system_dir @PLIX_SYSTEM_DIR@

# The wrapper directories, the system's first.
function __plix_dirs
    echo $__plix_system_dir
    set -q HOME; and echo $HOME/.plix
end

# The entry names of both wrapper directories, hidden ones included.
function __plix_patterns
    for dir in (__plix_dirs)
        for entry in $dir/* $dir/.*
            string replace -r '.*/' '' -- $entry
        end
    end
end

# The plain forms of the pattern $argv[1], one a line: each alternative with
# its optional parts ("(...)?", "x*") left out, "x+" as one "x", "[.]" and
# "\." as a dot and a one-character bracket as its character. An alternative
# that still needs a class, a wildcard, a repetition or a group has none:
# "7z([.][0-9]+)?" gives "7z", "zip|z[0-9][0-9]+" gives "zip".
function __plix_plain_forms -a pattern
    set -l dot \x1f
    while string match -qr '\([^()]*\)[?*]' -- $pattern
        set pattern (string replace -ar '\([^()]*\)[?*]' '' -- $pattern)
    end
    set pattern (string replace -ar '(\[[^]]*\]|\\\\.|[^])\\\\])[?*]' '' -- $pattern)
    set pattern (string replace -a '\.' $dot -- $pattern)
    set pattern (string replace -a '[.]' $dot -- $pattern)
    set pattern (string replace -ar '\[([^]^])\]' '$1' -- $pattern)
    for alternative in (string split '|' -- $pattern)
        set alternative (string replace -ar '([^+])\++' '$1' -- $alternative)
        if string match -qr "^[A-Za-z0-9_~$dot-]+\$" -- $alternative
            string replace -a $dot . -- $alternative
        end
    end
end

# The value of -e: every extension that some wrapper takes in a plain form,
# and those that a wrapper's "types" file names: the last word of each line
# of one or two MIME types and an extension ("#" comments).
function __plix_extensions
    for pattern in (__plix_patterns)
        __plix_plain_forms $pattern
    end
    for dir in (__plix_dirs)
        for types in $dir/*/types $dir/.*/types
            test -f $types; or continue
            while read -la words
                set -q words[2]; and not string match -q '#*' -- $words[1]
                and echo $words[-1]
            end <$types
        end
    end
end

# Succeeds when one of the patterns $argv[2..] takes the file name
# $argv[1]: the pattern, anchored at the end and matched without regard to
# case, must begin right after a dot that is not the name's first character.
function __plix_takes -a name
    for pattern in $argv[2..-1]
        set -l found (string match -ri -- "($pattern)\$" $name 2>/dev/null)
        or continue
        set -l start (math (string length -- $name) - (string length -- $found[1]))
        if test $start -gt 1; and test (string sub -s $start -l 1 -- $name) = .
            return 0
        end
    end
    return 1
end

# The words before the cursor as plix parses them: prints "options" while
# it would still read options, "value" for the value of -e, "operands"
# after; and "forced" on a second line once -e was given.
function __plix_state
    set -l words (commandline -opc)
    set -e words[1]
    set -l state options
    set -l forced
    for word in $words
        if test $state = value
            set state options
        else if test $state = operands
            break
        else if test "$word" = --
            set state operands
        else if test "$word" = -e
            set state value
            set forced forced
        else if string match -qr '^-.' -- $word
            continue
        else
            set state operands
        end
    end
    echo $state
    set -q forced[1]; and echo $forced
end

# The operands: with -e every file, otherwise the files a wrapper takes;
# directories always.
function __plix_archives
    set -l state (__plix_state)
    set -l token (commandline -ct)
    # A word that begins with "-" is an option while options are read.
    test $state[1] = options; and string match -q -- '-*' $token; and return
    set -l glob $token
    string match -q '~/*' -- $token; and set glob $HOME/(string sub -s 3 -- $token)
    set -l patterns (__plix_patterns)
    for path in $glob*
        set -l candidate $token(string sub -s (math (string length -- $glob) + 1) -- $path)
        if test -d $path
            echo $candidate/
        else if set -q state[2]; or __plix_takes (string replace -r '.*/' '' -- $path) $patterns
            echo $candidate
        end
    end
end

# Succeeds when __plix_state prints the word $argv[1].
function __plix_is -a word
    contains -- $word (__plix_state)
end

complete -c plix -f
complete -c plix -n '__plix_is options' -s a -d "absolute (extract in archive's directory)"
complete -c plix -n '__plix_is options' -s c -d 'clean up partial contents if extraction fails'
complete -c plix -n '__plix_is options; and not __plix_is forced' -s e -x -d "act as if archive's longest extension was .ext"
complete -c plix -n '__plix_is options' -s u -d 'unlink archive and auxiliary files if successful'
complete -c plix -n '__plix_is options' -s v -d verbose
complete -c plix -n '__plix_is value' -x -a '(__plix_extensions)'
complete -c plix -n 'not __plix_is value' -a '(__plix_archives)'
