# Walks the RAR 5 headers of the file on descriptor 3, where RAR 5's
# signature begins at byte "at" (0 unless given), from the signature to
# the end-of-archive header, which must end the file and say whether a
# further volume follows (where "more" is 1) or not, and checks each
# header's CRC-32: neither unar nor bsdtar checks it, and a damaged size,
# name or flag loses or changes members without a word. Says what is
# wrong, naming the archive (from the environment's archive, as
# names-once.awk takes it), and exits 1.
# Headers that are encrypted (the archive's first header of type 4) cannot
# be walked and are left to the tool; a file that does not begin as RAR 5
# there exits 2. With find set, the archive is looked for behind a
# program, below.
#
# Each header: the CRC-32 of what follows up to its end, its size (a number
# of 7-bit groups, low first, of at most 3 bytes), then its type, flags,
# the size of its extra area where flag 1 is set and of its data where
# flag 2 is, each such a number; the data follows the header. od reads the
# file a window at a time from where a header begins (awk cannot seek, and
# od reads a whole archive at a few megabytes a second), so a member's data
# is seldom read at all.

# Makes [from, from + count) readable by byte(), reading a window afresh
# from "from" where it is not all there; 0 at the file's end before it.
# od's lines of 16 bytes are kept as they are, and split only where a
# header is read.
function have(from, count, wanted, command, line) {
  if (from >= base && from + count <= base + held)
    return 1
  if (at_end && from + count > base + held)
    return 0
  wanted = count > window ? count : window
  delete lines
  base = from
  held = 0
  split_line = -1
  command = "od -An -v -tu1 -w16 -j " whole(from) " -N " wanted \
    " /dev/fd/3 2>/dev/null"
  while ((command | getline line) > 0)
    held += split(lines[held / 16] = line, words, " ")
  close(command)
  at_end = held < wanted
  return from + count <= base + held
}

# A number as its digits: awk writes one past 2^31 as 3e+09.
function whole(n) {
  return sprintf("%.0f", n)
}

function byte(p, line) {
  line = int((p - base) / 16)
  if (line != split_line) {
    split(lines[line], words, " ")
    split_line = line
  }
  return words[(p - base) % 16 + 1] + 0
}

# The number of 7-bit groups at byte(p), in value, and where it ends, in
# next_; 0 where it runs past limit or is longer than max bytes.
function number(p, limit, max, shift) {
  value = 0
  shift = 1
  for (; p < limit && max-- > 0; p++) {
    value += (byte(p) % 128) * shift
    shift *= 128
    if (byte(p) < 128) {
      next_ = p + 1
      return 1
    }
  }
  return 0
}

# The exclusive or of the bytes a and b.
function xor(a, b, k) {
  k = a * 256 + b
  if (k in xored)
    return xored[k]
  return xored[k] = nibble[int(a / 16) * 16 + int(b / 16)] * 16 + \
    nibble[a % 16 * 16 + b % 16]
}

# The tables crc32() combines bytes through, built at its first use, and
# each exclusive or of two bytes at its own first use: a table of them all
# took longer to build than the walk of a small archive, and a file that
# is no RAR 5 (a RAR 4 archive, each RAR 4 volume, a program without RAR)
# needs none.
function tables(x, y, n, bit, c0, c1, c2, c3, k, low) {
  for (x = 0; x < 16; x++)
    for (y = 0; y < 16; y++) {
      n = 0
      for (bit = 8; bit >= 1; bit /= 2)
        if ((int(x / bit) + int(y / bit)) % 2 == 1)
          n += bit
      nibble[x * 16 + y] = n
    }
  # The reflected polynomial 0xEDB88320, low byte first.
  split("32 131 184 237", poly, " ")
  for (n = 0; n < 256; n++) {
    c0 = n
    c1 = c2 = c3 = 0
    for (k = 0; k < 8; k++) {
      low = c0 % 2
      c0 = int(c0 / 2) + c1 % 2 * 128
      c1 = int(c1 / 2) + c2 % 2 * 128
      c2 = int(c2 / 2) + c3 % 2 * 128
      c3 = int(c3 / 2)
      if (low) {
        c0 = xor(c0, poly[1])
        c1 = xor(c1, poly[2])
        c2 = xor(c2, poly[3])
        c3 = xor(c3, poly[4])
      }
    }
    t0[n] = c0
    t1[n] = c1
    t2[n] = c2
    t3[n] = c3
  }
  built = 1
}

# The CRC-32 of the bytes from "from" up to "to", kept as its four bytes, low
# first, with the table's entries split alike: awk has no exclusive or, so
# bytes are combined through xor().
function crc32(from, to, c0, c1, c2, c3, p, i) {
  if (!built)
    tables()
  c0 = c1 = c2 = c3 = 255
  for (p = from; p < to; p++) {
    i = xor(c0, byte(p))
    c0 = xor(c1, t0[i])
    c1 = xor(c2, t1[i])
    c2 = xor(c3, t2[i])
    c3 = t3[i]
  }
  return (255 - c0) + (255 - c1) * 256 + (255 - c2) * 65536 + \
    (255 - c3) * 16777216
}

function le32(p) {
  return byte(p) + byte(p + 1) * 256 + byte(p + 2) * 65536 + \
    byte(p + 3) * 16777216
}

# True where a RAR 5 main header (or encryption header) whose CRC is right
# begins at p.
function rar5_main(p, size, start) {
  if (!have(p, 7) || !number(p + 4, p + 7, 3) || value < 2)
    return 0
  size = value
  start = next_
  if (!have(p, start + size - p) || crc32(p + 4, start + size) != le32(p))
    return 0
  return number(start, start + size, 10) && (value == 1 || value == 4)
}

# True where a RAR 4 main header whose CRC (the low half of a CRC-32 of
# what follows it) is right begins at p: type 0x73, flags and size.
function rar4_main(p, size) {
  if (!have(p, 13) || byte(p + 2) != 115)
    return 0
  size = byte(p + 5) + byte(p + 6) * 256
  if (size < 7 || !have(p, size))
    return 0
  return crc32(p + 2, p + size) % 65536 == byte(p) + byte(p + 1) * 256
}

# Where the certificate table of a signed program begins, when it ends
# the file (signing appends it, after the archive), or -1: the fifth of
# the optional header's data directories gives its offset in the file and
# its size.
function certificate(pe, dirs, offset, size) {
  if (!have(60, 4))
    return -1
  pe = le32(60)
  if (!have(pe, 26) || le32(pe) != 17744)
    return -1
  if (byte(pe + 24) == 11 && byte(pe + 25) == 1)
    dirs = pe + 120
  else if (byte(pe + 24) == 11 && byte(pe + 25) == 2)
    dirs = pe + 136
  else
    return -1
  if (!have(dirs - 4, 44) || le32(dirs - 4) < 5)
    return -1
  offset = le32(dirs + 32)
  size = le32(dirs + 36)
  if (offset < 1 || size < 1 || !have(offset + size - 1, 1) || \
      have(offset + size, 1))
    return -1
  return offset
}

# True where [from, to) holds fewer than 8 bytes, all zeros: the padding
# before a certificate table, which begins at a multiple of 8.
function padding(from, to, p) {
  if (to < from || to - from >= 8 || !have(from, to - from))
    return 0
  for (p = from; p < to; p++)
    if (byte(p) != 0)
      return 0
  return 1
}

# The walk is over and found nothing wrong; with find set, says where the
# archive begins, and where it ends when a certificate table follows it.
function done() {
  if (find)
    print "5 " whole(origin) (ends ? " " whole(ends) : "")
  else if (links)
    print "links"
  exit 0
}

# The records of a file header's extra area, [from, to): a redirection
# (record 5) of type 4 is a hard link, which bsdtar makes where its target
# came out before it and unar makes a symbolic link of, so the walk says
# "links" at its end, and one of type 5 is a copy of another member, whose
# data the archive holds only once: bsdtar makes an empty file of it and
# unar a symbolic link. A Windows junction (type 3) names its folder by a
# path on Windows ("C:\..."), which has no place here.
function redirections(from, to, next_record) {
  while (from < to) {
    if (!number(from, to, 3))
      damaged("a record of its extra area is cut short")
    next_record = next_ + value
    if (value < 1 || next_record > to || !number(next_, next_record, 10))
      damaged("a record of its extra area runs past its end")
    if (value == 5 && number(next_, next_record, 10)) {
      if (value == 4)
        links = 1
      if (value == 5)
        fail("a member is stored as a copy of another, which neither " \
          "bsdtar nor unar makes (it would come out empty, or as a link)")
      if (value == 3)
        fail("a member is a Windows junction (a link to a folder by its " \
          "path on Windows), which bsdtar would make an empty folder of")
    }
    from = next_record
  }
}

function fail(what) {
  print ENVIRON["archive"] ": " what > "/dev/stderr"
  exit 1
}

function damaged(why) {
  fail("the header at byte " whole(header) " is damaged: " why)
}

BEGIN {
  window = 65536
  at += 0
  more += 0
  if (find) {
    # Behind a self-extracting program: the first signature at a multiple
    # of 16 bytes (as the program's size is, and where bsdtar looks too)
    # in the first 4 MiB that a main header with a right CRC follows, as
    # the program may hold the signature's bytes itself. A RAR 4 archive
    # found so is only said to be there (its headers bsdtar lists).
    signed = certificate()
    for (p = 0; p < 4194304; p += 16) {
      if (!have(p, 8))
        exit 2
      if (byte(p) != 82 || byte(p + 1) != 97 || byte(p + 2) != 114 || \
          byte(p + 3) != 33 || byte(p + 4) != 26 || byte(p + 5) != 7)
        continue
      if (byte(p + 6) == 1 && byte(p + 7) == 0 && rar5_main(p + 8))
        break
      if (byte(p + 6) == 0 && rar4_main(p + 7)) {
        print "4 " p
        exit 0
      }
    }
    if (p >= 4194304)
      exit 2
    at = p
  }
  origin = at
  if (!have(at, 8))
    exit 2
  for (p = 0; p < 8; p++)
    signature = signature " " byte(at + p)
  if (signature != " 82 97 114 33 26 7 1 0")
    exit 2
  at += 8
  first = 1
  for (;;) {
    header = at
    if (!have(at, 7))
      fail("cut short: the archive's end is missing")
    if (!number(at + 4, at + 7, 3))
      damaged("its size is out of range")
    size = value
    start = next_
    end = start + size
    if (size < 2)
      damaged("its size is out of range")
    if (!have(at, end - at))
      fail("cut short: the archive's end is missing")
    if (crc32(at + 4, end) != le32(at))
      damaged("its CRC-32 does not match")
    if (!number(start, end, 10))
      damaged("its type is cut short")
    type = value
    if (!number(next_, end, 10))
      damaged("its flags are cut short")
    flags = value
    extra = data = 0
    if (flags % 2 == 1) {
      if (!number(next_, end, 10))
        damaged("its extra area's size is cut short")
      extra = value
    }
    if (int(flags / 2) % 2 == 1) {
      if (!number(next_, end, 10))
        damaged("its data's size is cut short")
      data = value
    }
    if (next_ + extra > end)
      damaged("its extra area runs past its end")
    if (first && type == 4)
      done()
    if (first && type != 1)
      damaged("the archive's first header is not its main header")
    first = 0
    if (type == 2 && extra)
      redirections(end - extra, end)
    at = end + data
    # A window past the data, for the next header, is large only where the
    # headers lie close together.
    window = data > 65536 ? 4096 : 65536
    if (type == 5) {
      # Its flag 1 says that a further volume follows, as it must in every
      # volume of a set but the last ("more" set): at the end of a single
      # archive it is the first volume of a set whose others are missing.
      # (The extra area comes last.)
      if (!number(next_, end - extra, 10))
        damaged("its flags are cut short")
      if (value % 2 != more % 2 && !more)
        fail("cut short: the archive's end is missing")
      if (value % 2 != more % 2)
        fail("ends its set, which goes on beyond it")
      # Behind a signed program, its certificate table follows the archive.
      if (find && signed >= 0 && padding(at, signed))
        ends = at
      else if (have(at, 1))
        fail("data follows the archive's end at byte " whole(at))
      done()
    }
  }
}
