# shellcheck shell=sh
# Sourced by the wrappers of formats whose sets number their volumes after
# a letter (zip: NAME.z01, NAME.z02, ...; ARJ: NAME.a01, ...). Every file
# of such a name beside the archive is linked in as a volume, and -u
# removes every one of them after a success: so a file that only shares the
# name's shape (a snapshot game.z80 beside game.zip, a cartridge image
# game.a26 beside game.arj, a stray game.z01 beside a whole game.zip) must
# fail the run rather than be lost with it.

# Succeeds when there is no linked NAME.$1NN, or when every one follows
# the one before it from NAME.${1}$2 on (two digits at least, as the
# archivers write them) and the command after $2, run on the archive that
# holds the set's directory ($4), says the archive is a volume of a set;
# names the first file that is no volume of the set, and fails.
# shellcheck disable=SC2154 # plix sets Name
volumes_in_sequence() {
  seen=
  for volume in "./$Name.$1"[0-9][0-9]*; do
    [ -e "$volume" ] || [ -h "$volume" ] || continue
    seen=${seen:-$volume}
    number=${volume#"./$Name.$1"}
    while :; do
      case $number in 0?*) number=${number#0} ;; *) break ;; esac
    done
    why=
    case $number in
    *[!0-9]*) ;;
    *)
      canonical=$number
      [ "$number" -ge 10 ] || canonical=0$number
      if [ "./$Name.$1$canonical" != "$volume" ]; then
        :
      elif [ "$number" -eq "$2" ]; then
        continue
      elif [ "$number" -gt "$2" ]; then
        before=$((number - 1))
        [ "$before" -ge 10 ] || before=0$before
        if [ -e "./$Name.$1$before" ] || [ -h "./$Name.$1$before" ]; then
          continue
        fi
        why=" (there is no $Name.$1$before before it)"
      fi ;;
    esac
    echo "${volume#./}: not a volume of this set$why" >&2
    return 1
  done
  [ "$seen" ] || return 0
  volume=$4
  shift 2
  "$@" && return
  echo "${seen#./}: not a volume of this set (${volume#./} is an archive of its own)" >&2
  return 1
}

# True unless the zip archive $1 is whole in itself: the number of the
# disk that holds its end record (the last "PK\5\6" in its last 64 KiB and
# 22 bytes) is not 0; with no such record, the tools decide.
zip_split() {
  disk=$(tail -c 65557 -- "$1" | od -An -v -tu1 | awk '
    { for (i = 1; i <= NF; i++) byte[n++] = $i }
    END {
      for (i = n - 22; i >= 0; i--)
        if (byte[i] == 80 && byte[i + 1] == 75 && byte[i + 2] == 5 &&
          byte[i + 3] == 6) {
          print byte[i + 4] + 256 * byte[i + 5]
          exit
        }
      print -1
    }')
  [ "$disk" != 0 ]
}

# True unless the ARJ archive $1 is whole in itself: its main header's
# flags (byte 8, after the mark 0x60 0xEA) lack 4, a volume's; with no
# such header, arj decides.
arj_volume() {
  # shellcheck disable=SC2046 # the words are the bytes' numbers
  set -- $(od -An -v -tu1 -N 9 -- "$1")
  [ "$#" -eq 9 ] && [ "$1 $2" = "96 234" ] || return 0
  [ $(($9 & 4)) -ne 0 ]
}
