# shellcheck shell=sh
# Sourced by the wrappers of formats whose sets number their volumes after
# a letter (zip: NAME.z01, NAME.z02, ...; ARJ: NAME.a01, ...). Every file
# of such a name beside the archive is linked in as a volume, and -u
# removes every one of them after a success: so a file that only shares the
# name's shape (a snapshot game.z80 beside game.zip, a cartridge image
# game.a26 beside game.arj) must fail the run rather than be lost with it.

# Succeeds when every linked NAME.$1NN follows the one before it, from
# NAME.${1}$2 on (two digits at least, as the archivers write them); names
# the first that does not, and fails.
# shellcheck disable=SC2154 # plix sets Name
volumes_in_sequence() {
  for volume in "./$Name.$1"[0-9][0-9]*; do
    [ -e "$volume" ] || [ -h "$volume" ] || continue
    number=${volume#"./$Name.$1"}
    while :; do
      case $number in 0?*) number=${number#0} ;; *) break ;; esac
    done
    why=
    case $number in
    *[!0-9]*) ;;
    *)
      [ "$number" -ne "$2" ] || continue
      if [ "$number" -gt "$2" ]; then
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
}
