# shellcheck shell=sh
# Sourced by extract: the formats other than tar with gzip, xz or zstd,
# and the checks that only they need. archive, again, from and the like
# are extract's own, set and read on both sides.
# shellcheck disable=SC2034,SC2154

# What the run has learnt of these formats, none of it from the
# environment.
each_once='' cpio='' fd=3 lead=''
unset inner

# The decompressor that only it and nothing else here reads, or the
# missing-tool line.
need() {
  command -v "$1" >/dev/null 2>&1 && return
  echo "$1 not found: install the Debian package $2" >&2
  exit 127
}

# bsdtar, where the format is not tar: there a later member of a name taken
# before would silently replace the earlier, so bsdtar lists what it makes
# (as "x NAME", among its errors) and a name that comes twice fails the run.
# A tar's later member replaces an earlier one by design (tar -r appends
# the new copy of a file), and a web archive's later record of a resource
# is the newer capture.
bsd() {
  command -v bsdtar >/dev/null 2>&1 || {
    echo "bsdtar not found: install the Debian package libarchive-tools" >&2
    return 127
  }
  # A static library's symbol index ("/" in GNU's form, "__.SYMDEF" or
  # "__.SYMDEF SORTED" in BSD's and macOS's) and GNU's table of long names
  # ("//"), which bsdtar hands out as members, are no files of it.
  case ${archive#"./$Name"} in
  .ar | .a) set -- --exclude / --exclude // --exclude '__.SYMDEF*' ;;
  .warc | .warc.gz) set -- ;;
  # bsdtar too stops at a tar's first end blocks, unless told to read on.
  *) if [ "$each_once" ]; then set --; else
    set -- --options tar:read_concatenated_archives
  fi ;;
  esac
  if [ ! "$each_once" ]; then
    LC_ALL=C.UTF-8 bsdtar -x${Verbose+v} --no-same-owner \
      --no-same-permissions "$@" -f /dev/fd/3 || return
    if [ "${archive#"./$Name"}" = .warc ]; then records_whole || return; fi
    stream_whole
    return
  fi
  parts=' 3:0'
  if [ "$cpio" ]; then cpio_parts || return; fi
  case $parts in
  ' '*' '*)
    # Every part's members are checked together; a directory may come in
    # each ("." at least), so the names a part made as directories are
    # marked as such, as they lie once the part is out.
    said=
    for part in $parts; do
      { made=$(tail -c +$((${part#*:} + 1)) </dev/fd/"${part%:*}" |
        LC_ALL=C.UTF-8 bsdtar -xv --no-same-owner --no-same-permissions \
        -f - 2>&1 >&4); } 4>&1
      extracted=$?
      while IFS= read -r line; do
        case $line in
        'x '*)
          if [ -d "${line#x }" ] && [ ! -L "${line#x }" ]; then
            line=$line/
          fi ;;
        esac
        said=$said$line'
'
      done <<EOF
$made
EOF
      [ "$extracted" -eq 0 ] || break
    done
    said=${said%'
'} ;;
  *)
    # One part, which begins its data.
    part=${parts#' '}
    { said=$(LC_ALL=C.UTF-8 bsdtar -xv --no-same-owner \
      --no-same-permissions "$@" -f "/dev/fd/${part%:0}" 2>&1 >&4); } 4>&1
    extracted=$? ;;
  esac
  if [ -n "$said" ]; then
    printf '%s\n' "$said" | archive="${archive#./}" awk -v mark='x ' \
      -v verbose="${Verbose+yes}" -f "${0%/*}/../tar/names-once.awk" >&2 ||
      [ "$extracted" -ne 0 ] || extracted=1
  fi
  [ "$extracted" -eq 0 ] || return "$extracted"
  case ${archive#"./$Name"} in
  .ar | .a) members_whole ;;
  .rpm) { [ -n "$said" ] || payload_there; } && payload_digest ;;
  esac
}

# libarchive checks neither gzip's CRC nor lz4's checksum, so a damaged
# stream would come out changed without a word: its own tool tests it too
# (lz4 where it is there; gzip's 2 is a warning, such as for bytes after
# the data). The first bytes, read by begins, tell the compression.
stream_whole() {
  case ${lead-} in
  ' 1f 8b'*) gzip -t </dev/fd/3 || [ $? -eq 2 ] ;;
  ' 04 22 4d 18'*)
    if command -v lz4 >/dev/null 2>&1; then lz4 -t -q </dev/fd/3; fi ;;
  esac
}

# Runs "$@" with the archive on its standard input, from byte part_at on
# where a cpio of several parts is read.
from_part() {
  if [ "${part_at:-0}" -eq 0 ]; then
    "$@" </dev/fd/3
  else
    tail -c +$((part_at + 1)) </dev/fd/3 | "$@"
  fi
}

# Where something follows an archive's end, which neither tool reads on
# to: another archive joined to it, or garbage.
follows() {
  echo "${archive#./}: data follows the end of the archive" >&2
  return 2
}

# bsdtar stops at the first cpio trailer, but an initrd is an uncompressed
# cpio of early microcode followed by a compressed one, and the compressed
# data too may hold several archives joined (cat a.cpio b.cpio | gzip), all
# of which the kernel reads. So a cpio's headers are walked to its trailer,
# past the zeros that pad it (a writer pads to 512 bytes), and whatever
# follows must be another cpio: uncompressed, walked in turn, or, outside
# compressed data, compressed, which ends the file and is inflated once
# and walked the same way. Sets parts to where they begin, each as
# DESCRIPTOR:OFFSET; fails with a message where anything else follows. A
# header that is not whole leaves the rest to bsdtar, which judges it.
cpio_parts() {
  # od shows some bytes of a name as "*" or "?", which must stay words.
  set -f
  cpio_walk
  walked=$?
  set +f
  return "$walked"
}

cpio_walk() {
  at=0 parts=
  while :; do
    case $lead in
    ' 30 37 30 37'* | ' c7 71'* | ' 71 c7'*)
      parts="$parts $fd:$at"
      cpio_end || return 0
      [ ! "$ended" ] || return 0
      past_zeros || return 0
      lead=$(od -An -tx1 -N6 -j "$at" -- /dev/fd/"$fd" 2>/dev/null)
      case $lead in
      ' 30 37 30 37 30 3'[127] | ' c7 71'* | ' 71 c7'*) continue ;;
      esac ;;
    esac
    if [ "$fd" = 3 ] && packed "$lead"; then
      inflate || return
      case $lead in
      ' 30 37 30 37 30 3'[127] | ' c7 71'* | ' 71 c7'*) continue ;;
      esac
    fi
    follows
    return
  done
}

# The compressed data from at on, inflated once into a file that is
# removed before anything is written to it, and read from descriptor 8:
# its parts are extracted from there, and bsdtar inflates nothing again.
# gzip and lz4 inflate their own streams, checking what libarchive does
# not (gzip's 2: bytes after its data, which no tool here tells the end
# of); bsdcat the others. Leaves fd, at and lead at the start of the
# inflated data.
inflate() {
  inflated=./.plix-cpio.$$
  (set -C && : >"$inflated") 2>/dev/null || {
    echo "${archive#./}: cannot write $inflated here" >&2
    return 2
  }
  exec 9>"$inflated"
  exec 8<"$inflated"
  rm -f "$inflated"
  part_at=$at
  case $lead in
  ' 1f 8b'*) set -- gzip -dc ;;
  ' 04 22 4d 18'*)
    if command -v lz4 >/dev/null 2>&1; then set -- lz4 -dc; else
      set -- bsdcat
    fi ;;
  *) set -- bsdcat ;;
  esac
  # The tools' errors are heard. The shell's word on a tool stopped by the
  # limit on a file's size (ulimit -f) is not, but said below with the
  # archive's name: a shell writes that word while the redirections of the
  # command it waits for last, so the tool is run as a subshell's exec or
  # a pipeline's end.
  exec 5>&2 2>/dev/null
  if [ "$part_at" -eq 0 ]; then
    (exec "$@" </dev/fd/3 >&9 2>&5)
  else
    tail -c +$((part_at + 1)) </dev/fd/3 | "$@" >&9 2>&5
  fi
  unpacked=$?
  exec 9>&- 2>&5 5>&-
  case $unpacked in
  0) ;;
  2) follows; return ;;
  153)
    echo "${archive#./}: inflated, its data is larger than a file may be" \
      "here (ulimit -f), and it is inflated whole into one" >&2
    return 1 ;;
  *) return "$unpacked" ;;
  esac
  # The first bytes of a file inflated whole were read when it was shown
  # to be cpio.
  if [ "$part_at" -eq 0 ] && [ "${inner+set}" ]; then
    lead=${inner% * *}
  else
    lead=$(od -An -tx1 -N6 -- /dev/fd/8 2>/dev/null)
  fi
  fd=8 at=0
}

# Succeeds when the bytes $1 (as od -tx1 shows them) begin a stream of a
# compression that bsdtar or GNU tar tells from the data.
packed() {
  case $1 in
  ' 1f 8b'* | ' 1f 9d'* | ' fd 37 7a 58 5a 00' | ' 28 b5 2f fd'* | \
    ' 42 5a 68'* | ' 04 22 4d 18'* | ' 02 21 4c 18'* | ' 5d 00 00'* | \
    ' 4c 5a 49 50'* | ' 89 4c 5a 4f'*) ;;
  *) return 1 ;;
  esac
}

# Leaves at just past the trailer of the uncompressed cpio that begins
# there; fails where a header is not whole or not of the first's form.
# newc (and crc): a 110-byte header of hex fields, the name's size at
# bytes 94 to 101, the data's at 54 to 61, name and data each padded to 4
# bytes; odc: 76 bytes of octal fields, the name's size at 59 to 64, the
# data's at 65 to 75, no padding; old binary: 26 bytes of 2-byte words in
# the order its first two bytes tell, the name's size the 11th word, the
# data's the next two, most significant first, name and data padded to 2.
# Starting a program costs more than a small member's whole extraction,
# so one od reads the bytes of several headers at once, as long as the
# members are small, and the shell takes the numbers from them. Sets
# ended where that od reached the end of the data with only zeros after
# the trailer, so that nothing follows.
# shellcheck disable=SC2034,SC2154 # set and read in the code it evals
cpio_end() {
  start=$at window=0 size=0 ended=''
  # shellcheck disable=SC2016 # expanded where it is run
  number='v=0 k=$((i + f)) e=$((i + f + n))
  while [ "$k" -lt "$e" ]; do
    eval "b=\${$k-}"
    case $b in
    3[0-9]) d=$((0x$b - 48)) ;;
    4[1-6]) d=$((0x$b - 55)) ;;
    6[1-6]) d=$((0x$b - 87)) ;;
    *) return 1 ;;
    esac
    [ "$d" -lt "$base" ] || return 1
    v=$((v * base + d)) k=$((k + 1))
  done'
  # shellcheck disable=SC2016
  bytes='v= k=$((i + f)) e=$((i + f + n))
  while [ "$k" -lt "$e" ]; do eval "v=\"\$v \${$k-}\""; k=$((k + 1)); done'
  reads=0
  while :; do
    if [ $((at + 121)) -gt $((window + $#)) ]; then
      reads=$((reads + 1))
      if [ "$reads" -eq 8 ] && { [ "$form" = newc ] || [ "$form" = odc ]; }; then
        walk_on && return
      fi
      reach=4096
      [ "$size" -lt 2048 ] || reach=121
      # shellcheck disable=SC2046 # the words are the bytes in hex
      set -- $(od -An -v -tx1 -N$reach -j "$at" -- /dev/fd/"$fd" 2>/dev/null)
      window=$at
    fi
    i=$((at - window))
    f=1 n=6
    eval "$bytes"
    case $v in
    ' 30 37 30 37 30 3'[12])
      [ "$at" -ne "$start" ] || form=newc
      [ "$form" = newc ] || return 1
      [ $((i + 110)) -le $# ] || return 1
      f=55 n=8 base=16
      eval "$number"
      size=$v
      f=95
      eval "$number"
      names=$v
      f=111 n=11
      eval "$bytes"
      at=$((start + (at - start + 110 + names + 3) / 4 * 4))
      at=$((start + (at - start + size + 3) / 4 * 4)) ;;
    ' 30 37 30 37 30 37')
      [ "$at" -ne "$start" ] || form=odc
      [ "$form" = odc ] || return 1
      [ $((i + 76)) -le $# ] || return 1
      f=66 n=11 base=8
      eval "$number"
      size=$v
      f=60 n=6
      eval "$number"
      names=$v
      f=77 n=11
      eval "$bytes"
      at=$((at + 76 + names + size)) ;;
    ' c7 71'* | ' 71 c7'*)
      b=${v% * * * *}
      [ "$at" -ne "$start" ] || form=$b
      [ "$form" = "$b" ] || return 1
      [ $((i + 26)) -le $# ] || return 1
      if [ "$b" = ' c7 71' ]; then
        eval "names=\$((0x\${$((i + 22))}\${$((i + 21))}))
          size=\$((0x\${$((i + 24))}\${$((i + 23))}\${$((i + 26))}\${$((i + 25))}))"
      else
        eval "names=\$((0x\${$((i + 21))}\${$((i + 22))}))
          size=\$((0x\${$((i + 23))}\${$((i + 24))}\${$((i + 25))}\${$((i + 26))}))"
      fi
      f=27 n=11
      eval "$bytes"
      at=$((at + 26 + (names + 1) / 2 * 2 + (size + 1) / 2 * 2)) ;;
    *) return 1 ;;
    esac
    if [ "$names" -eq 11 ] &&
      [ "$v" = ' 54 52 41 49 4c 45 52 21 21 21 00' ]; then
      if [ $# -lt "$reach" ] && [ $((at - window)) -le $# ]; then
        shift $((at - window))
        case $* in *[!0\ ]*) ;; *) ended=yes ;; esac
      fi
      return 0
    fi
  done
}

# The rest of a long cpio archive of the newc or odc form at once: its
# headers are text, which grep finds wherever they are (a NUL ends a line
# of it, as it ends the trailer's name), and awk follows them from at.
# Leaves at past the trailer; fails with at at a header that the shell
# must judge.
walk_on() {
  walked=$(tail -c +$((at + 1)) </dev/fd/"$fd" | tr '\0' '\n' |
    grep -a -b -o -E '0707(0[12][0-9A-Fa-f]{104}|07[0-7]{70})(TRAILER!!!$)?' |
    awk -v form="$form" -v base=$((start - at)) \
      -f "${0%/*}/../tar/cpio-walk.awk")
  case $walked in
  'end '*) at=$((at + ${walked#end })) && return ;;
  'at '*) at=$((at + ${walked#at })) ;;
  esac
  return 1
}

# Leaves at at the first byte from at on that is not zero; fails at the
# file's end. od shows a run of lines of zeros as one "*".
past_zeros() {
  while :; do
    window=$(od -Ad -tx1 -N65536 -j "$at" -- /dev/fd/"$fd" 2>/dev/null)
    next=$at
    while read -r address bytes; do
      [ "$address" != '*' ] || continue
      address=${address#"${address%%[!0]*}"}
      [ -n "$bytes" ] || { next=$((address + 0)); continue; }
      for byte in $bytes; do
        [ "$byte" = 00 ] || { at=$((address + 0)); return 0; }
        address=$((address + 1))
      done
    done <<EOF
$window
EOF
    [ "$next" -eq $((at + 65536)) ] || return 1
    at=$next
  done
}

# bsdtar, like ar itself, stops without a word where an ar archive is cut
# off inside a member's header, even before the first, and takes the
# members before for all: so the headers are walked to the end, which must
# come right after a member (an archive of its 8-byte signature alone holds
# none). Each header is 60 bytes and ends with "`\n"; the size, in
# decimal, is its bytes 48 to 57; data of odd size is padded by a byte,
# which a writer may leave off at the end.
members_whole() {
  at=8 end=8
  while :; do
    # shellcheck disable=SC2046 # the words are the bytes' numbers
    set -- $(od -An -v -tu1 -j "$at" -N 60 -- /dev/fd/3 2>/dev/null)
    if [ $# -eq 0 ]; then
      # The last member's data must all be there (a member's data cut
      # short before another shows as a header out of place).
      [ "$end" -eq 8 ] ||
        [ "$(od -An -tu1 -j $((end - 1)) -N 1 -- /dev/fd/3 2>/dev/null)" ] &&
        return 0
      echo "${archive#./}: cut short: a member's data is incomplete" >&2
      return 1
    fi
    if [ $# -ne 60 ] || [ "${59} ${60}" != "96 10" ]; then
      echo "${archive#./}: cut short: a member's header is incomplete" >&2
      return 1
    fi
    size=0
    for digit in "${49}" "${50}" "${51}" "${52}" "${53}" "${54}" "${55}" \
      "${56}" "${57}" "${58}"; do
      if [ "$digit" -ge 48 ] && [ "$digit" -le 57 ]; then
        size=$((size * 10 + digit - 48))
      fi
    done
    end=$((at + 60 + size))
    at=$((end + size % 2))
  done
}

# bsdtar reads every format it knows, whatever the name says, and takes a
# compressed stream of nothing for an archive that holds nothing, which -u
# then removes: so the data must be of the format named ($1), an RPM
# package by its lead, the others once bsdcat has inflated them.
begins() {
  need bsdtar libarchive-tools
  lead=$(od -An -tx1 -N6 -- /dev/fd/3 2>/dev/null)
  case $1:$lead in
  "rpm: ed ab ee db"*) return ;;
  rpm:* | *": ed ab ee db"*) ;;
  *) inflates_to "$1" && return ;;
  esac
  echo "${archive#./}: not $2" >&2
  exit 2
}

# Succeeds when the data, once bsdcat has inflated it, begins as format $1
# does; leaves those first bytes in inner.
inflates_to() {
  inner=$(from_part bsdcat 2>/dev/null | od -An -tx1 -N8)
  case $1:$inner in
  cpio:' 30 37 30 37 30 3'[127]* | cpio:' c7 71'* | cpio:' 71 c7'*) ;;
  ar:' 21 3c 61 72 63 68 3e 0a'* | xar:' 78 61 72 21'*) ;;
  warc:' 57 41 52 43 2f'*) ;;
  *) return 1 ;;
  esac
}

# bsdtar takes an RPM package cut off before its payload, or inside the
# payload's first bytes, for one that installs nothing. A package that
# installs nothing has a payload too, a cpio archive of its trailer alone,
# which bsdcat inflates out of the package.
payload_there() {
  inflates_to cpio && return
  echo "${archive#./}: cut short: the package's payload is missing" >&2
  return 1
}

# bsdtar checks no digest of an RPM package, and libarchive neither gzip's
# CRC nor a checksum that a zstd payload seldom has: a damaged payload
# would come out changed without a word. A package made since RPM 4.14
# holds the SHA-256 digest of its payload as it lies in the file, tag 5092
# of the main header (5093, the algorithm, 8): the payload must match it.
# Each header is 16 bytes, then as many 16-byte index entries as it says
# (tag, type, offset into the data, count), then as many bytes of data as
# it says; the signature header is padded to 8 bytes.
payload_digest() {
  # shellcheck disable=SC2046 # the words are the numbers in hex
  set -- $(od -An -v -tx4 --endian=big -j 104 -N 8 -- /dev/fd/3 2>/dev/null)
  [ $# -eq 2 ] || return 0
  at=$(((96 + 16 + 16 * 0x$1 + 0x$2 + 7) / 8 * 8))
  # shellcheck disable=SC2046
  set -- $(od -An -v -tx4 --endian=big -j $((at + 8)) -N 8 -- /dev/fd/3)
  [ $# -eq 2 ] || return 0
  data=$((at + 16 + 16 * 0x$1)) payload=$((at + 16 + 16 * 0x$1 + 0x$2))
  digest='' algorithm=''
  # shellcheck disable=SC2046
  set -- $(od -An -v -tx4 --endian=big -j $((at + 16)) -N $((16 * 0x$1)) \
    -- /dev/fd/3)
  while [ $# -ge 4 ]; do
    case $1 in
    000013e4) digest=$(tail -c +$((data + 0x$3 + 1)) </dev/fd/3 | head -c 64) ;;
    000013e5) algorithm=$(od -An -tx4 --endian=big -j $((data + 0x$3)) -N 4 \
      -- /dev/fd/3) ;;
    esac
    shift 4
  done
  [ "$algorithm" = " 00000008" ] && [ ${#digest} -eq 64 ] || return 0
  [ "$(tail -c +$((payload + 1)) </dev/fd/3 | sha256sum)" = "$digest  -" ] &&
    return
  echo "${archive#./}: the payload does not match its digest: damaged" >&2
  return 1
}

# bsdtar stops without a word where a web archive is cut off inside a
# record's header (a byte into it, for one), and takes the records before
# for all. Every record ends with a blank line, and so must the archive.
records_whole() {
  [ "$(bsdcat /dev/fd/3 2>/dev/null | tail -c 4 | od -An -tx1)" = \
    ' 0d 0a 0d 0a' ] && return
  echo "${archive#./}: cut short: a record is incomplete" >&2
  return 1
}

# The attempt by name for those formats.
by_name() {
  case ${archive#"./$Name"} in
  .tar | .cbt) untar 2>/dev/null ;;
  # .tz: .tZ, as some archivers name tar with compress.
  .tar.z | .taz | .tz) untar -z 2>/dev/null ;;
  # bsdtar reads these without their tools, but cannot tell a copy cut off
  # between members from a whole one.
  .tar.bz2 | .tbz | .tbz2 | .tb2 | .tar.bz)
    if command -v bzip2 >/dev/null 2>&1; then untar -j 2>/dev/null; else (exit 127); fi ;;
  .tar.lz)
    if command -v lzip >/dev/null 2>&1; then untar --lzip 2>/dev/null; else (exit 127); fi ;;
  .tlz | .tar.lzma)
    # lzip or lzma alone, which only libarchive tells apart and reads leniently
    # enough; bsdcat inflates it for GNU tar, which checks the end.
    need bsdcat libarchive-tools && again= && from=- &&
      bsdcat /dev/fd/3 | untar ;;
  .tar.lz4)
    # Without lz4, bsdtar reads it itself.
    if command -v lz4 >/dev/null 2>&1; then
      again=
      untar -I lz4
    else
      (exit 127)
    fi ;;
  .tar.br | .tbr) need brotli brotli && again= && untar -I brotli ;;
  .tar.lzo | .tzo) need lzop lzop && again= && untar --lzop ;;
  .tar.lrz | .tlrz) need lrzip lrzip && again= && untar -I 'lrzip -Q' ;;
  .tar.bz3) need bzip3 bzip3 && again= && untar -I bzip3 ;;
  .tar.7z | .t7z)
    # A tar inside 7z: 7-Zip hands the one tar it holds to GNU tar, which
    # checks that it reaches its end. 7-Zip alone would write the tar out
    # whole first; several members, or something else inside, are no
    # compressed tar. A password comes from PLIX_PASSWORD on 7-Zip's
    # standard input (never its command line); without one, an encrypted
    # archive fails at once instead of asking.
    # (Debian: package=7zip; p7zip-full serves too)
    again=
    sevened=
    for seven in 7zz 7z 7za; do
      command -v "$seven" >/dev/null 2>&1 && sevened=127 && break
    done
    if [ -z "$sevened" ]; then
      echo "7zz not found: install the Debian package 7zip or p7zip-full" >&2
      exit 127
    fi
    password=-p
    if [ "${PLIX_PASSWORD+set}" ]; then password=; fi
    members=$(printf '%s\n' "${PLIX_PASSWORD-}" |
      "$seven" l -ba -slt -t7z $password -- /dev/fd/3 2>/dev/null |
      grep -c '^Path = ')
    if [ "$members" != 1 ]; then
      "$seven" t -bso0 -bsp0 -t7z -p -- /dev/fd/3 </dev/null >/dev/null 2>&1 &&
        echo "${archive#./}: holds $members entries, not one tar" >&2 ||
        echo "${archive#./}: not a whole 7z archive, or encrypted without PLIX_PASSWORD" >&2
      exit 2
    fi
    # The shell has no status of a pipeline's first command, so 7-Zip's comes
    # back on descriptor 5.
    {
      sevened=$({ { printf '%s\n' "${PLIX_PASSWORD-}" |
        "$seven" x -so -bsp0 -t7z $password -- /dev/fd/3 4>&- 5>&-
        echo "$?" >&5; } | from=- untar >&4; } 5>&1)
    } 4>&1
    piped=$?
    [ "$sevened" = 0 ] || [ "$piped" != 0 ] || piped=2
    (exit "$piped") ;;
  .deb | .udeb)
    # The files a Debian package installs, by the package's own tool, which
    # hands the data member to GNU tar.
    need dpkg-deb dpkg && again=
    dpkg-deb --${Verbose+v}extract /dev/fd/3 . ;;
  .gem)
    # The files a Ruby gem installs: its data member, a gzip-compressed tar.
    # Whatever goes wrong in the outer tar leaves the inner one incomplete,
    # which the second tar then reports.
    need tar tar && again=
    tar -xOf /dev/fd/3 data.tar.gz |
      tar -xz${Verbose+v} --no-same-owner --no-same-permissions -f - ;;
  .warc | .warc.gz) begins warc 'a web archive' && (exit 127) ;;
  .ar | .a)
    each_once=yes
    begins ar 'an ar archive' && (exit 127) ;;
  .xar | .pkg)
    each_once=yes
    begins xar 'a xar archive' && (exit 127) ;;
  .rpm)
    each_once=yes
    begins rpm 'an RPM package' && (exit 127) ;;
  *)
    # cpio, compressed or not.
    each_once=yes cpio=yes
    begins cpio 'a cpio archive' && (exit 127) ;;
  esac
}
