# Reads what zpaq printed, standard output and error in one stream, and
# exits 1 after naming on standard error, as archive, whatever makes the
# run a failure: a line of zpaq's that is none of its usual ones (a block
# it skipped, an update left incomplete, a file it could not write or left
# alone because it was there), an end of the blocks read before the end of
# the file, with "zpaq l" the names that would leave this directory or that
# two members share, and with "zpaq x" fewer files written than listed.
# The environment gives archive, the archive's name, link, the name zpaq
# was given, size, the file's size in bytes, and command, what zpaq ran:
# "list" (zpaq l -noattributes: the number of files it lists is printed),
# "versions" (the same with -all 10) or "extract" (zpaq x; files is that
# number, and the files are listed when verbose is not empty).
#
# A listing's line is "- DATE SIZE NAME", DATE 19 characters (blank for a
# deletion), the entries between two empty lines; the line before them
# counts the versions and gives, as a number of MB with six decimals, the
# offset where the blocks zpaq read end. A name with a line break in it
# would need guessing where it ends, so such a listing is refused.
function complain(line) {
  complaints = complaints line "\n"
}
function member(line, rest) {
  if (substr(line, 1, 2) != "- ") return 0
  rest = substr(line, 3, 19)
  if (rest != "                   " && rest !~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]$/)
    return 0
  rest = substr(line, 22)
  if (!match(rest, /^ +-?[0-9]+ /)) return 0
  name = substr(rest, RLENGTH + 1)
  listed_size = substr(rest, 1, RLENGTH) + 0
  return 1
}
# A journaling block is named "jDC", its update's date, its kind (c, d, h
# or i) and its number, and its comment says it is one ("SIZE jDC\1").
# Where that comment is damaged, zpaq reads the block as a streaming file
# of unknown size under that name, and the update it belonged to as what
# it can make of the rest: a whole archive, to it.
function damaged_block(name) {
  return listed_size == -1 && length(name) == 28 &&
    name ~ /^jDC[0-9]+[cdhi][0-9]+$/ && substr(name, 18, 1) ~ /[cdhi]/
}
# The name as a path: no empty or "." components, no slash at its end.
function path(name, parts, n, i, out) {
  n = split(name, parts, "/")
  out = ""
  for (i = 1; i <= n; i++) {
    if (parts[i] != "" && parts[i] != ".") out = out (out == "" ? "" : "/") parts[i]
  }
  return out
}
function check(name, folder, key) {
  # zpaq makes a directory at every "/" and "\\" of a name before it opens
  # the file, so both separate components here.
  if (name ~ /^[\/\\]/) {
    if (!refused) refused = "a member has an absolute name: " name
    return
  }
  if (name ~ /(^|[\/\\])\.\.([\/\\]|$)/) {
    if (!refused) refused = "a member's name holds \"..\": " name
    return
  }
  folder = name ~ /\/$/
  if (!folder) files++
  key = path(name)
  if (key == "") return
  if (!(key in kind)) {
    kind[key] = folder ? "d" : "f"
  } else if (!(folder && kind[key] == "d") && !twice) {
    twice = key
  }
}
BEGIN {
  archive = ENVIRON["archive"]
  link = ENVIRON["link"]
  size = ENVIRON["size"] + 0
  command = ENVIRON["command"]
  verbose = ENVIRON["verbose"]
  listed_files = ENVIRON["files"] + 0
  state = "head"
}
{
  line = $0
  # Past its first MB, zpaq starts a line of extraction with its progress.
  if (command == "extract")
    sub(/^ *[0-9]+\.[0-9][0-9]% [0-9]+:[0-9][0-9]:[0-9][0-9] /, "", line)
}
line ~ /^[0-9]+\.[0-9][0-9][0-9] seconds \(/ { next }
state == "head" {
  if (NR == 1 && line ~ /^zpaq v[0-9.]+ journaling archiver/) next
  if (index(line, link ": ") == 1) line = substr(line, length(link) + 3)
  if (line ~ /^[0-9]+ versions, [0-9]+ files, [0-9]+ fragments, [0-9]+\.[0-9]+ MB$/) {
    split(line, word, " ")
    versions = word[1]
    end = word[7]
    sub(/\./, "", end)
    end += 0
    state = command == "extract" ? "extract" : "blank"
  } else if (line != "") {
    complain(line)
  }
  next
}
state == "blank" {
  if (line == "") state = "entries"
  else complain(line)
  next
}
state == "entries" {
  if (line == "") {
    state = "tail"
  } else if (!member(line)) {
    broken = 1
  } else {
    listed++
    if (command == "list") {
      check(name)
      if (damaged_block(name) && !damaged) damaged = name
    } else if (!(versions in update) && index(name, sprintf("%010d/", versions)) == 1) {
      update[versions] = substr(name, 12)
    }
  }
  next
}
state == "tail" {
  if (match(line, /^-?[0-9]+\.[0-9]+ MB of -?[0-9]+\.[0-9]+ MB \(/)) {
    shown = substr(line, RLENGTH + 1)
    sub(/ .*/, "", shown)
  } else if (line ~ /^zpaq error: /) {
    complain(line)
  } else if (line !~ /^  -> .* after dedupe$|^  -> [0-9.]+ MB compressed\.$|^[0-9]+ fragments have unknown size$|^Note: /) {
    broken = 1
  }
  next
}
state == "extract" {
  # zpaq names a file as it starts writing it, once.
  if (index(line, "> ") == 1) {
    written++
    if (verbose) print substr(line, 3)
  } else if (index(line, "? ") == 1) {
    # "./", this directory, is there; nothing else was before zpaq began.
    if (!skipped && path(substr(line, 3)) != "") skipped = substr(line, 3)
  } else if (line !~ /^Extracting -?[0-9.]+ MB in [0-9]+ files -threads [0-9]+$|^\[[0-9]+\.\.[0-9]+\] -> [0-9]+$|^[0-9]+ streaming segments extracted$|^$|^[0-9]+ \?existing files skipped/) {
    # Out of memory, a thread leaves its block to another.
    if (line !~ /^Job [0-9]+ killed: /) complain(line)
  }
  next
}
END {
  if (complaints == "" && state == "head") complain("zpaq printed no listing")
  printf "%s", complaints > "/dev/stderr"
  if (complaints ~ /^zpaq error: password incorrect\n$/)
    verdict = "not a ZPAQ archive, or not encrypted with PLIX_PASSWORD"
  else if (skipped != "")
    verdict = "zpaq left out " skipped ", as something of that name was there"
  else if (complaints != "")
    verdict = "cut short or damaged: zpaq cannot read it whole"
  else if (end != size)
    verdict = "cut short or damaged: its blocks end at byte " end " of " size
  else if (command == "extract" && written + 0 != listed_files)
    verdict = "zpaq wrote " written + 0 " of its " listed_files " files: the" \
      " data of the rest is not in this file"
  else if (broken || (command == "list" && shown + 0 != listed + 0))
    verdict = "a member's name holds a line break"
  else if (command == "versions" && (versions in update) && update[versions] ~ /^ \+0 -0 /)
    verdict = "cut short: its last update lists no member"
  else if (damaged != "")
    verdict = "a journaling block is damaged: zpaq reads it as a file, " damaged
  else if (refused != "")
    verdict = refused
  else if (twice != "")
    verdict = "two members are named " twice
  if (verdict == "") {
    if (command == "list") print files + 0
    exit 0
  }
  print archive ": " verdict > "/dev/stderr"
  exit 1
}
