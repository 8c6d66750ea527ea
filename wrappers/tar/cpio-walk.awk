# Walks one cpio archive's headers on from the first, as the shell does a
# few at a time, for an archive of many members: a program started for
# each few headers costs more than the whole extraction. The lines are
# grep -b's, "OFFSET:TEXT", for every string in the data that looks like a
# header of the newc or odc form, with the name TRAILER!!! where it follows
# one; offsets count from the header the walk begins at, and base is where
# the archive begins (newc pads name and data to 4 bytes from there). A
# string in a member's data may look like a header, but the walk only
# looks where a header must be. Prints "end N", N just past the trailer,
# or "at N", the first header it could not take (not of the form given,
# or hidden in a string that began in the data before it), which the
# shell then judges itself.
{
  i = index($0, ":")
  found[substr($0, 1, i - 1) + 0] = substr($0, i + 1)
}

function number(digits, base, v, k, d) {
  v = 0
  for (k = 1; k <= length(digits); k++) {
    d = index("0123456789abcdef", tolower(substr(digits, k, 1))) - 1
    v = v * base + d
  }
  return v
}

END {
  at = 0
  while (at in found) {
    t = found[at]
    if (form == "newc" && substr(t, 1, 6) != "070707") {
      size = number(substr(t, 55, 8), 16)
      names = number(substr(t, 95, 8), 16)
      name = substr(t, 111)
      next_at = base + int((at - base + 110 + names + 3) / 4) * 4
      next_at = base + int((next_at - base + size + 3) / 4) * 4
    } else if (form == "odc" && substr(t, 1, 6) == "070707") {
      size = number(substr(t, 66, 11), 8)
      names = number(substr(t, 60, 6), 8)
      name = substr(t, 77)
      next_at = at + 76 + names + size
    } else {
      break
    }
    at = next_at
    if (names == 11 && name == "TRAILER!!!") {
      print "end", at
      exit
    }
  }
  print "at", at
}
