# shellcheck shell=sh
# Sourced by extract: the formats other than 7z itself (the zip family past
# unzip's success, images, installers, the other formats 7-Zip reads), and
# the checks that only they need. The variables it reads and sets are
# extract's.
# shellcheck disable=SC2034,SC2154

# What every run from here on may need: to clear what a tool left, and to
# put names and links right.
rare_code

# An image cut short may lose only the padding after its files, which
# neither bsdtar nor 7-Zip misses; its primary volume descriptor says how
# many blocks of 2048 bytes it holds, and the last of them must be there.
whole_image() {
  # shellcheck disable=SC2046 # the four bytes' numbers, split on purpose
  set -- $(od -An -tu1 -j 32848 -N4 "$archive")
  blocks=0
  if [ $# -eq 4 ]; then blocks=$(($1 + $2 * 256 + $3 * 65536 + $4 * 16777216)); fi
  last=$(dd if="$archive" bs=2048 skip=$((blocks - 1)) count=1 2>&1 >/dev/null)
  case $last in "1+0 records in"*) return 0 ;; esac
  echo "$archive: truncated: the image should hold $blocks blocks" >&2
  return 1
}

# Of a disk image's HFS+ volume, as $listing shows it, 7-Zip hands out what
# macOS keeps out of sight: the folder of hard links' data (as [HFS+
# Private Data]), the folder of folder links' (.HFS+ Private Directory
# Data and a carriage return) and, on a journaled volume, the journal's
# files .journal and .journal_info_block at the top. Those are added to
# $hfs_hidden, one a line, to be left out. A hard link it hands out as the
# empty file that names the link's data: the links are then kept in
# $hfs_links, each with the number of its data's file in the folder of
# hard links, from the volume's catalog (hfs-links.awk), which the
# partition holding the volume, read again up to it, yields.
hfs_volume() {
  hfs_hidden=
  hfs_links=
  # The partition that holds the volume, the volume's top folder (7-Zip
  # lists it first), and which of the hidden entries it lists.
  facts=$(printf '%s\n' "$listing" | awk '
    /^----------$/ { items = 1; next }
    !/^Path = / { if (!items && $0 == "Type = HFS") part = path; next }
    { path = substr($0, 8) }
    !items || part == "" { next }
    root == "" { root = path; next }
    path == root "/.journal" || path == root "/.journal_info_block" {
      journal = "journal"
    }
    index(path, root "/[HFS+ Private Data]/") == 1 { linked = "linked" }
    index(path, root "/.HFS+ Private Directory Data\r/") == 1 {
      folders = "folders"
    }
    END {
      if (part != "") printf "%s\n%s\n%s %s %s\n", part, root, journal, \
        linked, folders
    }')
  [ "$facts" ] || return 0
  part=${facts%%'
'*}
  facts=${facts#*'
'}
  root=${facts%%'
'*}
  facts=${facts#*'
'}
  private="$root/[HFS+ Private Data]"
  folders="$root/.HFS+ Private Directory Data$(printf '\r')"
  case $facts in
  *folders)
    echo "$archive: holds links to folders, which 7-Zip does not resolve" >&2
    return 1
    ;;
  "  ")
    hfs_hidden="
$private
$folders"
    return 0
    ;;
  esac
  # The volume header: its attributes (bit 13: journaled), the size of its
  # blocks and the catalog file's size in blocks and its eight extents.
  # shellcheck disable=SC2046 # the numbers, split on purpose
  set -- $("$seven" e -so -tdmg -- "$archive" "$part" </dev/null 2>/dev/null |
    head -c 1536 | od -An -v -tu1 -j 1024 | awk '
      { for (f = 1; f <= NF; f++) b[n++] = $f }
      function be32(at) { return ((b[at] * 256 + b[at + 1]) * 256 + \
        b[at + 2]) * 256 + b[at + 3] }
      END {
        if (n != 512 || b[0] != 72 || (b[1] != 43 && b[1] != 88)) exit
        printf "%d %d %d", int(b[6] / 32) % 2, be32(40), be32(284)
        for (at = 288; at < 352; at += 4) printf " %d", be32(at)
      }')
  if [ $# -ne 19 ]; then
    echo "$archive: its HFS+ volume's header cannot be read" >&2
    return 1
  fi
  if [ "$1" -eq 1 ]; then
    hfs_hidden="
$root/.journal
$root/.journal_info_block"
  fi
  hfs_hidden="$hfs_hidden
$folders"
  case $facts in
  *linked*) ;;
  *)
    hfs_hidden="$hfs_hidden
$private"
    return 0
    ;;
  esac
  block=$2
  blocks=$3
  shift 3
  for count in "$2" "$4" "$6" "$8" "${10}" "${12}" "${14}" "${16}"; do
    blocks=$((blocks - count))
  done
  if [ "$blocks" -ne 0 ]; then
    # The rest lies in extents that the extents file records.
    echo "$archive: its HFS+ volume's catalog is too fragmented to read" >&2
    return 1
  fi
  if ! hfs_links=$(
    while [ $# -gt 0 ]; do
      if [ "$2" -gt 0 ]; then
        "$seven" e -so -tdmg -- "$archive" "$part" </dev/null 2>/dev/null |
          tail -c +$(($1 * block + 1)) | head -c $(($2 * block))
      fi
      shift 2
    done | od -An -v -tu1 | LC_ALL=C awk -f "${0%/*}/hfs-links.awk"
  ); then
    echo "$archive: its HFS+ volume's catalog cannot be read" >&2
    return 1
  fi
  case $hfs_links in
  folder* | *"
folder"*)
    echo "$archive: holds links to folders, which 7-Zip does not resolve" >&2
    return 1
    ;;
  "")
    # What the folder holds no link names: files deleted while open.
    hfs_hidden="$hfs_hidden
$private"
    ;;
  esac
}

# Puts each hard link's data in place of the empty file 7-Zip made of it,
# as a hard link of the file in the folder of hard links, then removes that
# folder.
hfs_relink() {
  while IFS='	' read -r kind node path; do
    data="$private/iNode$node"
    if [ "$kind" != file ] || [ ! -f "$data" ] || [ -h "$data" ] ||
      [ ! -f "$path" ] || [ -h "$path" ] || [ -s "$path" ]; then
      echo "$archive: the hard link $path lacks its data (iNode$node)" >&2
      return 1
    fi
    ln -f -- "$data" "$path" || return
  done <<EOF
$hfs_links
EOF
  clear_entry "$private"
}

# True when the archive begins with the bytes that od shows as $1 (" 4d
# 5a"), a format's own mark.
marked() {
  [ "$(od -An -v -tx1 -N $((${#1} / 3)) /dev/fd/3 2>/dev/null)" = "$1" ]
}

# Ends the run unless the archive begins with the mark $1 (as for marked),
# which the format $2 calls $3.
headed() {
  marked "$1" && return
  echo "$archive: not $2: its header $3 is missing" >&2
  exit 1
}

# True when the zip begins with a member's header, yet unzip finds its
# central directory only after bytes that directory does not account for
# ("1 extra byte", "N extra bytes"): what it found is then the directory
# of a zip stored inside this one (as zip stores a .zip), and this one was
# cut short after it (or two zips were joined), or the end record's size
# of the directory is wrong. unzip and bsdtar would extract that inner zip
# as if it were the whole, and bsdtar may read no member at all of the
# other; 7-Zip reads on from the first header and fails.
directory_misplaced() {
  marked " 50 4b 03 04" || return 1
  case $(LC_ALL=C unzip -Z1 /dev/fd/3 2>&1 >/dev/null) in
  *" extra byte"*" at beginning or within zipfile"*) return 0 ;;
  esac
  return 1
}

# True when no two members of the zip take one name (a file and a
# directory of one name included); otherwise says which do. unzip asked,
# and got no answer, before it would replace one with the other; bsdtar
# would not ask. (A file where another member needs a directory fails
# every tool.)
names_apart() {
  LC_ALL=C.UTF-8 unzip -Z1 /dev/fd/3 2>/dev/null |
    archive="$archive" awk -f "$names_once" >&2
}

case $ext in
.zip | .jar | .war | .ear | .aar | .apk | .xpi | .whl | .cbz | .epub | .ipa | \
  .nupkg | .vsix)
  if [ -e "./$Name.z01" ]; then
    # A split set: only 7-Zip reads one, from its last part, the .zip.
    seven "./$Name.zip" -tzip
  fi
  if [ "$unzipped" ]; then
    # Anything else is read again from scratch. Where unzip found the
    # central directory (1: warnings, 2: errors, 81: a method it lacks,
    # 152: its time was spent on a member),
    # bsdtar reads the methods unzip lacks (LZMA, PPMd, xz, zstd),
    # directories marked only by their MS-DOS attribute, data before the
    # archive and local names where the central directory's are damaged;
    # it is not asked where the central directory is missing, since it then
    # takes a truncated archive for whole. 7-Zip comes last: it also reads
    # Deflate64 and AES. (Debian: package=libarchive-tools)
    found=
    case $unzipped in 1 | 2 | 81 | 152) found=yes ;; esac
    if [ "$found" ]; then names_apart || finish 1; fi
    [ "$unzipped" -eq 127 ] || clear_output
    if [ "$found" ] && command -v bsdtar >/dev/null 2>&1 &&
      ! directory_misplaced; then
      LC_ALL=C.UTF-8 bsdtar -x${Verbose+v} --no-same-owner -f /dev/fd/3 \
        </dev/null 2>/dev/null && finish 0
      clear_output
    fi
  elif [ "$terminal" ] && [ -z "${PLIX_PASSWORD+set}" ] &&
    ! command -v 7zz >/dev/null 2>&1 && ! command -v 7z >/dev/null 2>&1 &&
    ! command -v 7za >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1; then
    # On a terminal unzip asks for a password there itself, and before it
    # replaces a file.
    rm -f -- "$archive" || exit
    if [ "${Verbose+set}" ]; then
      LC_ALL=C.UTF-8 unzip /dev/fd/3
    else
      LC_ALL=C.UTF-8 unzip -q /dev/fd/3
    fi
    finish $?
  fi
  relink=yes
  seven /dev/fd/3 -tzip
  ;;
.z[0-9][0-9]*) seven "./$Name.zip" -tzip ;;
.7z.[0-9]*)
  # Told no type, 7-Zip opens whatever it reads (a tar, a program's
  # sections, an empty file as one empty member) as the first volume.
  seven "./$Name.7z.001" -t7z.split
  ;;
.iso)
  # ISO 9660 with Rock Ridge or Joliet goes to bsdtar, which makes Rock
  # Ridge links, puts relocated directories back and inflates zisofs
  # files; an image that also holds UDF (its descriptors beside ISO 9660's
  # in the sectors from 16 on) to 7-Zip, since bsdtar sees only the ISO
  # 9660 stub of such a disc. (Debian: package=libarchive-tools)
  media=yes
  { head=$(dd if="$archive" bs=2048 skip=16 count=16); } 2>/dev/null
  [ $? -ne 127 ] || head=unread
  case $head in
  *CD001*) whole_image || exit ;;
  esac
  case $head in
  *BEA01*NSR0[23]*) seven /dev/fd/3 -tudf ;;
  *CD001* | unread)
    if command -v bsdtar >/dev/null 2>&1; then
      bsdtar -x${Verbose+v} --no-same-owner -f "$archive" </dev/null
      finish $?
    fi
    # Without bsdtar, 7-Zip reads the image, short of the three above.
    for tool in 7zz 7z 7za; do
      if command -v "$tool" >/dev/null 2>&1; then seven /dev/fd/3 -tiso; fi
    done
    echo "bsdtar not found: install the Debian package libarchive-tools" \
      "or 7zip" >&2
    exit 127
    ;;
  esac
  echo "$archive: not an ISO 9660 or UDF image" >&2
  exit 1
  ;;
.squashfs | .sqsh | .snap)
  # unsquashfs would write a member named like the image through its link,
  # so the link goes first; the image is read from descriptor 3.
  # (Debian: package=squashfs-tools)
  if ! command -v unsquashfs >/dev/null 2>&1; then
    echo "unsquashfs not found: install the Debian package squashfs-tools" >&2
    exit 127
  fi
  rm -f -- "$archive" || exit
  if [ "${Verbose+set}" ]; then
    unsquashfs -no-progress -info -f -d . /dev/fd/3 </dev/null
  else
    unsquashfs -no-progress -f -d . /dev/fd/3 </dev/null >/dev/null
  fi
  finish $?
  ;;
.msi)
  # msiextract puts the files where the package would install them, under
  # their long names (7-Zip shows only the package's streams). It exits 0
  # on what it cannot open, with warnings only, and writes a member named
  # like the package through its link: so any warning is a failure, and
  # the link goes before it runs. (Debian: package=msitools)
  if ! command -v msiextract >/dev/null 2>&1; then
    echo "msiextract not found: install the Debian package msitools" >&2
    exit 127
  fi
  # msiextract makes a file's path of its directory's parents, as the
  # Directory table's first two columns (a directory, its parent) give
  # them, and follows them forever where they come round again: to a
  # directory that is its own parent (which Windows Installer takes for a
  # root), or to one whose key a damaged byte left empty, which the root's
  # empty parent then names. So the parents are followed here first, each
  # chain once.
  if ! msiinfo export /dev/fd/3 Directory 2>/dev/null </dev/null | awk -F '\t' '
    { sub(/\r$/, "") }
    NR > 3 { parent[$1] = $2 }
    END {
      for (dir in parent) {
        walk++
        for (at = dir; (at in parent) && !(at in ends); at = parent[at]) {
          if (seen[at] == walk) exit 1
          seen[at] = walk
        }
        for (at = dir; seen[at] == walk && !(at in ends); at = parent[at])
          ends[at] = 1
      }
    }'; then
    echo "$archive: a directory of its Directory table is its own ancestor," \
      "and msiextract would follow its parents forever" >&2
    exit 1
  fi
  rm -f -- "$archive" || exit
  if [ "${Verbose+set}" ]; then
    { said=$(msiextract -C . /dev/fd/3 2>&1 >&4 </dev/null); } 4>&1
  else
    said=$(msiextract -C . /dev/fd/3 2>&1 </dev/null >/dev/null)
  fi
  status=$?
  if [ "$status" -eq 0 ] && [ "$said" ]; then
    status=1
    said="$said
$archive: msiextract could not read every file"
  fi
  if [ "$status" -eq 0 ]; then
    # Where the package names no cabinet it holds (its files lie beside it
    # on the install media, or the table that names it is damaged), it
    # writes nothing and says nothing: as many files must come out as the
    # File table has rows (below its three lines of heading), as msiinfo
    # of the same package shows them.
    rows=$(msiinfo export /dev/fd/3 File 2>/dev/null </dev/null | wc -l)
    made=$(find . -type f | wc -l)
    if [ "$rows" -gt 3 ] && [ "$made" -lt $((rows - 3)) ]; then
      status=1
      said="$archive: msiextract wrote $made of its $((rows - 3)) files (the others lie outside the package, or share a path with one written)"
    fi
  fi
  # What msiextract said, when it failed.
  if [ "$status" -ne 0 ] && [ "$said" ]; then printf '%s\n' "$said" >&2; fi
  finish "$status"
  ;;
.zipx)
  # WinZip writes names in the MS-DOS code page, as the zip family's
  # archivers do.
  guess=yes
  relink=yes
  seven /dev/fd/3 -tzip
  ;;
.crx)
  # 7-Zip finds a zip behind any header, and takes a bare zip too.
  find_seven
  headed " 43 72 32 34" "a Chrome extension" Cr24
  relink=yes
  seven /dev/fd/3 -tzip
  ;;
.udf)
  media=yes
  { head=$(dd if="$archive" bs=2048 skip=16 count=1); } 2>/dev/null
  case $head in *CD001*) whole_image || exit ;; esac
  seven /dev/fd/3 -tudf
  ;;
.wim | .esd)
  # Where the table of a Windows image's resources is damaged, 7-Zip finds
  # none of its images and hands out only the XML that describes them, as
  # a success: as many images must show as the header counts (from byte 44).
  find_seven
  # shellcheck disable=SC2046 # the four bytes' numbers, split on purpose
  set -- $(od -An -v -tu1 -j 44 -N 4 /dev/fd/3 2>/dev/null)
  if [ $# -eq 4 ]; then
    count=$(($1 + $2 * 256 + $3 * 65536 + $4 * 16777216))
    shown=$("$seven" l -twim -- /dev/fd/3 </dev/null 2>/dev/null |
      sed -n '/^Images = /{s///p;q;}')
    if [ "${shown:-$count}" -lt "$count" ]; then
      echo "$archive: damaged: 7-Zip finds $shown of its $count images" >&2
      exit 1
    fi
  fi
  seven /dev/fd/3 -twim
  ;;
.dmg | .vhd | .vhdx | .vmdk | .qcow | .qcow2 | .vdi)
  # A macOS disk image (its blocks zlib, bzip2, LZFSE or LZMA) or a virtual
  # machine's disk (VHD fixed or dynamic, VHDX, a VMDK in one sparse file,
  # QCOW, VirtualBox's VDI): 7-Zip opens the file system of its main
  # partition (HFS+, APFS, FAT, NTFS, ext4), through a partition map too,
  # where a type given with -t would stop at the map and hand out the
  # partitions as image files. So the format's own mark is checked here
  # instead: the trailer "koly" or the footer "conectix" at the end, or the
  # header "vhdxfile", "KDMV", "QFI\373", or VDI's 0xbeda107f at byte 64.
  # An encrypted image is not read. Its files are a volume's, as from other
  # media.
  # Where 7-Zip finds no file system it reads, it hands out the disk or its
  # partitions as image files, the disk named after the file it was given:
  # so it is given the archive by name, and extracts into a directory of
  # its own, as for a set. Of an ext2, ext3 or ext4 file system it also
  # shows the reserved inodes (the journal, quotas) as files of a folder
  # [SYS] at the top, which the volume does not hold: those (numbered below
  # 11) are left out, and the folder with them, unless the volume holds a
  # folder of that name too. Of NTFS it shows the metadata files ($MFT,
  # $LogFile and the like) in a folder [SYSTEM], which stays out too, as
  # do the files that macOS hides on an HFS+ volume (hfs_volume).
  media=yes
  case $ext in
  .dmg | .vhd) { mark=$(tail -c 512 "$archive" | head -c 8); } 2>/dev/null ;;
  .vdi) mark=$(od -An -v -tx1 -j 64 -N 4 -- "$archive" 2>/dev/null) ;;
  *) mark=$(od -An -v -tx1 -N 4 -- "$archive" 2>/dev/null) ;;
  esac
  case $ext$mark in
  .dmgkoly* | .vhdconectix | ".vhdx 76 68 64 78" | ".vmdk 4b 44 4d 56" | \
    ".qcow 51 46 49 fb" | ".qcow2 51 46 49 fb" | ".vdi 7f 10 da be")
    find_seven
    listing=$("$seven" l -slt -p -- "$archive" </dev/null 2>/dev/null)
    if [ "$ext" = .dmg ]; then hfs_volume || exit; fi
    reserved=$(printf '%s\n' "$listing" |
      awk '/^Type = Ext$/ { ext = 1 }
        /^Type = NTFS$/ { ntfs = 1 }
        /^Path = / { path = substr($0, 8); if (ext && path == "[SYS]") held = 1 }
        /^Path = \[SYSTEM\]\/\$MFT$/ && ntfs { metadata = 1 }
        /^iNode = / && ext && path ~ /^\[SYS\]\/[^\/]*$/ &&
          substr($0, 9) + 0 < 11 { reserved = reserved path "\n" }
        END {
          if (held) printf "%s", reserved; else if (reserved) print "[SYS]"
          if (metadata) print "[SYSTEM]"
        }')$hfs_hidden
    set -f
    IFS='
'
    set -- "$archive"
    for path in $reserved; do set -- "$@" "-x!$path"; done
    unset IFS
    set +f
    seven "$@"
    ;;
  esac
  case $ext in
  .dmg | .vhd)
    echo "$archive: not a disk image, or cut short: its trailer is missing" >&2 ;;
  *) echo "$archive: not a disk image: its header is missing" >&2 ;;
  esac
  exit 1
  ;;
.chm)
  # The help file's own objects (#SYSTEM, $OBJINST and the like, at the top
  # only) are its index, not its pages.
  seven /dev/fd/3 -tchm '-x!#*' '-x!$*'
  ;;
.cab)
  # 7-Zip finds a cabinet anywhere in the file, such as the one a Windows
  # Installer package holds as a stream of its own (its sectors need not
  # follow one another).
  find_seven
  headed " 4d 53 43 46" "a cabinet" MSCF
  guess=yes
  seven /dev/fd/3 -tcab
  ;;
.exe)
  # A Windows program that carries an archive: an installer made by NSIS
  # (its files, where it installs them below its own folder), or a
  # self-extracting 7z, zip, cabinet, ARJ, LHA or RAR archive behind its
  # program. 7-Zip finds which, and is then told the type (or the ARJ, LHA
  # and RAR wrappers read theirs):
  # any other program it opens as PE and hands out its sections (.text,
  # .data) as files, so those fail here, and so does an installer cut short
  # before 7-Zip finds its data. A 7z whose
  # names are encrypted too shows no type without its password: that is
  # what 7-Zip says it cannot open, and the 7z is then read as any other,
  # with PLIX_PASSWORD or the password asked for. 7-Zip takes a bare 7z,
  # zip or cabinet too, which is no program: every program begins with MZ.
  # A RAR archive behind the program, which Debian's 7-Zip does not see (or
  # sees but cannot read): the RAR wrapper finds it as here and checks it
  # as any RAR archive. It needs no 7-Zip, so it is looked for first where
  # there is none.
  rar_behind() {
    rar="${0%/*}/../rar|[r-y][0-9][0-9]"
    archive=$archive awk -v find=1 -f "$rar/headers.awk" </dev/null >/dev/null 2>&1
    [ $? -eq 2 ] || exec "$rar/extract" "$@"
  }
  if ! command -v 7zz >/dev/null 2>&1 && ! command -v 7z >/dev/null 2>&1 &&
    ! command -v 7za >/dev/null 2>&1 && marked " 4d 5a"; then
    rar_behind "$@"
  fi
  find_seven
  headed " 4d 5a" "a Windows program" MZ
  type=$("$seven" l -slt -p -- /dev/fd/3 </dev/null 2>&1 |
    awk '/^Type = / { print substr($0, 8); exit }
      /Cannot open encrypted archive/ { print "7z"; exit }')
  case $type in
  Nsis) seven /dev/fd/3 -tNsis ;;
  7z | zip)
    relink=yes
    seven /dev/fd/3 "-t$type"
    ;;
  Cab) seven /dev/fd/3 -tcab ;;
  Arj)
    # arj finds the archive behind its own self-extracting program, and the
    # ARJ wrapper checks what it extracts as for any ARJ archive.
    exec "${0%/*}/../arj|a[0-9][0-9]+/extract" "$@"
    ;;
  Lzh)
    # 7-Zip takes an LHA archive cut off between members for whole; the LHA
    # wrapper finds it behind the program and walks its headers.
    exec "${0%/*}/../lzh/extract" "$@"
    ;;
  esac
  rar_behind "$@"
  echo "$archive: no installer or self-extracting archive that 7-Zip reads${type:+ (it sees $type)}" >&2
  exit 1
  ;;
esac
