# shellcheck shell=sh
# Sourced by extract where a run goes further than unzip's success on a
# zip whose names are all printable ASCII, or than 7-Zip's on a 7z, which
# need none of this: those runs, the commonest, then read and parse none
# of it. The variables it reads and sets are extract's.
# shellcheck disable=SC2034,SC2154

# Removes whatever an earlier tool left, links to the archive included: the
# next tool reads the archive from descriptor 3.
clear_output() {
  chmod -R u+rwX . 2>/dev/null
  rm -rf -- ./* ./.[!.]* ./..?*
}

# Removes one entry of the output directory, whatever its modes.
clear_entry() {
  if [ -h "$1" ]; then
    rm -f -- "$1"
  elif [ -e "$1" ]; then
    chmod -R u+rwX "$1" 2>/dev/null
    rm -rf -- "$1"
  fi
}

# True when every name below here is UTF-8 (or there is no iconv to say
# otherwise); the staged links are left out, as they bear the caller's name.
names_utf8() {
  find . -path "./$Name.*" -prune -o -print | iconv -f UTF-8 -t UTF-8 \
    >/dev/null 2>&1
  [ $? -ne 1 ]
}

# Names stored in a legacy character set that the archive does not
# name come out as their raw bytes; unar guesses the set from the names
# themselves, as a person would, and writes them in UTF-8. Its result
# replaces the first only when it is whole (it cannot be given a
# password unseen, for one). (Debian: package=unar) It ends the run
# through finish, which then guesses no more.
names_guessed() {
  guess=
  again=./.plix-names.$$
  # Where it guesses Windows' Western set for names that an archiver on
  # MS-DOS or Windows wrote (all members made there: MS-DOS, NTFS or
  # VFAT), it is told the format's own default, MS-DOS's code page 437:
  # those archivers write names in the system's MS-DOS code page, never
  # in the Windows one, and the two share the letters that make the guess.
  # Where it is unsure of a zip's set (a few short names give it little
  # to go on), its guesses of a set of one byte a letter land on sets the
  # names were not in (Greek for code page 437 or Latin-1); where it
  # writes a byte as %XX, the names are not in the set it guessed (Latin-1
  # taken for Shift_JIS), though that guess is otherwise right as often
  # as not, however unsure. Names from MS-DOS or Windows are then in code
  # page 437 too, and the bytes of names from Unix decide below, as they
  # do where it guesses a Western set for those (Windows' own, which no
  # Unix locale uses, would take code page 437's letters for punctuation).
  encoding=$(lsar -j /dev/fd/3 </dev/null 2>/dev/null | awk -v ext="$ext" '
    /^ *"ZipOS": / { if ($2 !~ /^(0|11|14),?$/) other = 1 }
    /^ *"XADFileName": .*%[0-9a-f][0-9a-f]/ { escaped = 1 }
    /^  "lsarEncoding": / {
      guessed = tolower($2)
      western = guessed ~ /^"(windows-1252|iso-8859-1)",?$/
    }
    /^  "lsarConfidence": / { weak = $2 + 0 < 0.35 }
    END {
      # Not all the names are UTF-8 (why they are read again): a guess of
      # UTF-8 came from a comment in UTF-8, or from the other names.
      unsure = escaped || guessed ~ /^"utf-8",?$/ ||
        weak && guessed !~ /^"(shift_jis|euc-|gb|big5|iso-2022-)/
      if (ext == ".cab") { if (!other && western) print "IBM437" }
      else if (other && (unsure || western)) print "unix"
      else if (unsure || western) print "IBM437"
    }')
  if [ "$encoding" = unix ]; then
    # Unix wrote names in its locale's set: Latin-1 where they hold more
    # of its letters (from 0xc0 on) than of code page 437's (0x80 to
    # 0xa5); code page 437, the format's own, otherwise. The bytes 0x80
    # to 0x9f, letters of code page 437, are control characters to
    # Latin-1, but Windows' Western set, a Latin-1 with those bytes as
    # punctuation and a few letters (files named on Windows, zipped on
    # Unix), holds all but five of them: where they are not those five,
    # and still fewer than its letters, the names are in that set.
    encoding=$(LC_ALL=C unzip -Z1 /dev/fd/3 </dev/null 2>/dev/null |
      LC_ALL=C awk '
        BEGIN { for (i = 128; i < 256; i++) code[sprintf("%c", i)] = i }
        {
          for (j = 1; j <= length($0); j++) {
            if (!((byte = substr($0, j, 1)) in code)) continue
            if (code[byte] < 160) {
              control++
              if (index(" 129 141 143 144 157 ", " " code[byte] " "))
                unwritten = 1
            } else if (code[byte] < 166) dos++
            else if (code[byte] >= 192 && code[byte] != 215 &&
              code[byte] != 247) latin++
          }
        }
        END {
          if (latin <= dos + control || unwritten) print "IBM437"
          else print control ? "WINDOWS-1252" : "ISO-8859-1"
        }')
  fi
  if mkdir "$again" && unar -q -D ${encoding:+-e "$encoding"} \
    -o "$again" /dev/fd/3 </dev/null >/dev/null 2>&1; then
    for entry in ./* ./.*; do
      case $entry in ./. | ./.. | "$again") ;; *) clear_entry "$entry" ;; esac
    done
    find "$again" -mindepth 1 -maxdepth 1 -exec mv -- {} . ';' &&
      rmdir "$again" && finish 0
    finish 1
  fi
  clear_entry "$again"
  finish 0
}

# 7-Zip roots an absolute link target inside the output directory; the
# link gets back the target the archive stores.
links_unrooted() {
  find . -type l -lname "$rooted/*" -exec sh -c '
    for link; do
      target=$(readlink "$link") && ln -sfn "${target#"$0"}" "$link" || exit
    done' "$rooted" {} +
}
