# Walks the elements of the StuffIt X archive open on descriptor 3, as
# unar reads them, and prints how many entries unar must list: a file or
# folder's one, or one for each data or resource fork it has. Set archive
# to the archive's name, in the environment. A copy cut short, or what
# unar would pass over without a word (an element, an attribute, an
# algorithm or a fork of a kind it does not know, a fork of no file, data
# no fork lies in, two entries of one number), fails with a line saying
# so.
#
# Past the 8-byte signature each element is a string of bits, the lowest
# of each byte first: a bit, the element's type, pairs of an attribute's
# number and value ended by 0, likewise its algorithms (compression,
# checksum, filter and so on), then, for a fork, whether it is the data
# (0) or resource (1) fork. Each number is its value plus one, coded by as
# many bits 1 as it has bits set (less one) and a bit 0, then its bits up
# to its highest one set. A data, catalog or later element's data follows
# from the next byte: blocks (a number, from a byte of its own, and as
# many bytes), a block of size 0, then blocks of its own, the first of
# size 4 (the CRC), each number from a byte of its own again; and a new
# element begins on a byte of its own. File and folder elements give their
# number (attribute 1); forks, that of their file (2), of the data element
# whose stream holds them (3), their place in it (4) and size (5).
BEGIN {
  archive = ENVIRON["archive"]
  base = 0; size = 0; at = 8; left = 0
  for (;;) {
    element()
    if (type == 0) break
    if (type == 2 || type == 4) {
      if (!(1 in attr)) damaged("an entry without its number")
      if (attr[1] in kind) damaged("two entries of number " attr[1])
      kind[attr[1]] = type
      entries++
    } else if (type == 3) {
      fork = p2()
      if (!(attr[2] in kind) || kind[attr[2]] != 2) damaged("a fork of no file")
      streams[attr[3]]
      # unar hands out none but these two, and passes over a third kind,
      # which seems to hold a thumbnail, without a word: any other is a
      # fork lost.
      if (fork > 1 && fork != 3) damaged("a fork of unknown kind " fork)
      if (fork <= 1) {
        forks++
        whole[attr[2]]
      }
    } else if (type == 1) {
      # unar hands out a stream's forks from its data element, and gives
      # the files of forks it lost as empty ones.
      if (scan() > 0 && !(attr[1] in streams)) damaged("data of no fork")
    } else if (type == 5) {
      catalog()
    } else if (type > 10) {
      scan()
    } else if (type == 6) {
      if (!(5 in attr)) damaged("a clue without its size")
      skip(attr[5])
    } else if (type == 7) {
      p2()
    } else if (type != 8 && type != 9) {
      damaged("an element of unknown type " type)
    }
  }
  # unar gives nothing for a fork whose stream has no data element, nor
  # for a file none of whose forks is a data or resource fork: such forks
  # count all the same, and such a file once, so that their loss fails
  # the run.
  for (id in kind) if (!(id in whole)) forks++
  # An end before any entry, with more after it, is a damaged first
  # element rather than an empty archive.
  if (entries == 0 && more()) damaged("the archive's end before its entries")
  print forks + 0
}
function more(cmd, line) {
  cmd = "od -An -v -tu1 -j " digits(at) " -N 1 /dev/fd/3 2>/dev/null"
  line = ""
  cmd | getline line
  close(cmd)
  return line != ""
}
# A number as its digits: awk writes one past 2^31 as 2.14748e+09, which
# od does not take for an offset.
function digits(n) {
  return sprintf("%.0f", n)
}
function damaged(why) {
  print archive ": damaged: " why >"/dev/stderr"
  exit 1
}
# The byte at p, read in windows, one od run each: of 16 bytes where the
# walk has just passed over a block of 4096 or more, as the next block's
# size (or the element after) is what it wants there, otherwise of 4096.
function byte(p, cmd, line, n, i, f) {
  if (p < base || p >= base + size) {
    n = jump >= 4096 ? 16 : 4096
    base = p; size = 0; jump = 0
    cmd = "od -An -v -tu1 -j " digits(p) " -N " n " /dev/fd/3 2>/dev/null"
    while ((cmd | getline line) > 0) {
      n = split(line, f, " ")
      for (i = 1; i <= n; i++) window[size++] = f[i] + 0
    }
    close(cmd)
    if (size == 0) {
      print archive ": cut short: the archive's end is missing" >"/dev/stderr"
      exit 1
    }
  }
  return window[p - base]
}
function bit(b) {
  if (left == 0) {
    byte_ = byte(at++)
    left = 8
  }
  b = byte_ % 2
  byte_ = (byte_ - b) / 2
  left--
  return b
}
# A number of the elements' stream, or with in_catalog set of the catalog's.
function p2(in_catalog, n, value, weight) {
  n = 1
  while ((in_catalog ? cat_bit() : bit()) == 1)
    if (++n >= 64) damaged("a number of 64 bits or more")
  value = 0
  weight = 1
  while (n > 0) {
    if ((in_catalog ? cat_bit() : bit()) == 1) {
      n--
      value += weight
    }
    weight *= 2
    if (weight > 9007199254740992) damaged("a number of 54 bits or more")
  }
  return value - 1
}
# Bytes read or passed over leave the bits of the byte before unread.
function skip(n) {
  at += n
  left = 0
  jump = n
}
function element(key, value) {
  left = 0
  split("", attr)
  split("", alg)
  bit()
  type = p2()
  while ((key = p2()) != 0) {
    value = p2()
    if (key > 10) damaged("an attribute of unknown number " key)
    attr[key] = value
  }
  while ((key = p2()) != 0) {
    value = p2()
    if (key > 6) damaged("an algorithm of unknown number " key)
    alg[key] = value
    if (key == 4) p2()
  }
  data = at
}
# Passes over an element's data, and returns the size of its blocks.
function scan(n, total) {
  at = data
  left = 0
  while ((n = p2()) != 0) {
    skip(n)
    total += n
  }
  left = 0
  n = p2()
  if (n == 4) {
    byte(at + 3)
    skip(4)
    n = p2()
  }
  while (n != 0) {
    skip(n)
    n = p2()
  }
  return total
}
# A catalog stored as it is (no compression, filter or encryption, as
# algorithms 1, 3 and 4) is read as unar reads it: for each entry before
# it, in order, keys and their values, ended by 0 (key 1 the name, as a
# number and bytes). unar reads no more records than that, and checks no
# CRC of the catalog: so no record may be left over (a lost entry's
# name would go to the next one), and the catalog must match its CRC
# where it gives one (algorithm 2 being 0).
function catalog(n, i, key, sum) {
  stored = !(1 in alg) && !(3 in alg) && !(4 in alg)
  at = data
  left = 0
  split("", cat)
  size_ = 0
  while ((n = p2()) != 0) {
    if (stored) for (i = 0; i < n; i++) cat[size_++] = byte(at + i)
    skip(n)
  }
  left = 0
  n = p2()
  sum = -1
  if (n == 4) {
    sum = ((byte(at) * 256 + byte(at + 1)) * 256 + byte(at + 2)) * 256 + byte(at + 3)
    skip(4)
    n = p2()
  }
  while (n != 0) {
    skip(n)
    n = p2()
  }
  if (!stored) return
  if (alg[2] == 0 && sum >= 0 && crc32() != sum) damaged("its catalog does not match its CRC")
  cat_at = 0
  cat_left = 0
  for (i = 0; i < entries; i++) {
    while ((key = p2(1)) != 0) {
      if (key == 1 || key == 9 || key == 11 || key == 12) cat_string()
      else if (key == 2 || key == 8) cat_bits(64)
      else if (key == 3) cat_bits(32)
      else if (key == 4 || key == 5) cat_bits(256)
      else if (key == 6) cat_bits(cat_bits(8) ? 96 : 32)
      else if (key == 7) p2(1)
      else if (key == 10) for (n = p2(1); n > 0; n--) cat_string()
      else damaged("a catalog key of unknown number " key)
    }
    cat_left = 0
  }
  for (; cat_at < size_; cat_at++)
    if (cat[cat_at] != 0) damaged("names for entries it does not have")
}
function cat_bit(b) {
  if (cat_left == 0) {
    if (cat_at >= size_) damaged("its catalog ends before its entries")
    cat_byte = cat[cat_at++]
    cat_left = 8
  }
  b = cat_byte % 2
  cat_byte = (cat_byte - b) / 2
  cat_left--
  return b
}
# n bits: the value of the first 8.
function cat_bits(n, i, v) {
  for (i = 0; i < n; i++) if (cat_bit() && i < 8) v += 2 ^ i
  return v
}
function cat_string(n) {
  n = p2(1)
  cat_at += n
  cat_left = 0
  if (cat_at > size_) damaged("its catalog ends before its entries")
}
# The zip CRC-32 of the catalog, without bitwise operators: a byte's
# exclusive or from a table of nibbles.
function crc32(i, j, c, k) {
  if (!(255 in crc_table)) {
    for (i = 0; i < 16; i++)
      for (j = 0; j < 16; j++) {
        c = 0
        for (k = 1; k < 16; k *= 2) if (int(i / k) % 2 != int(j / k) % 2) c += k
        nibble[i * 16 + j] = c
      }
    for (i = 0; i < 256; i++) {
      c = i
      for (j = 0; j < 8; j++) c = c % 2 ? xor32(int(c / 2), 3988292384) : int(c / 2)
      crc_table[i] = c
    }
  }
  c = 4294967295
  for (i = 0; i < size_; i++) c = xor32(crc_table[xor8(c % 256, cat[i])], int(c / 256))
  return 4294967295 - c
}
function xor8(a, b) {
  return nibble[int(a / 16) * 16 + int(b / 16)] * 16 + nibble[(a % 16) * 16 + b % 16]
}
function xor32(a, b, i, v, w) {
  w = 1
  for (i = 0; i < 4; i++) {
    v += xor8(a % 256, b % 256) * w
    a = int(a / 256)
    b = int(b / 256)
    w *= 256
  }
  return v
}
