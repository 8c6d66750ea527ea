# Reads an Amiga floppy image as od -An -v -tu1 -w512 prints it (a line of
# 512 decimal bytes a block) and walks its AmigaDOS file system (OFS or FFS)
# the way unadf will read it: the root block's hash table, every chain of
# entries hanging from it and from each directory's table, and each file's
# data blocks. unadf trusts all of it: a name holding "/" or "..", or a
# directory that holds itself, would send it outside its directory or round
# in circles, an entry with a bad checksum empties its directory without
# failing, and two entries of one name (AmigaDOS compares names without
# regard to case) would both come out with the first one's data. Links it
# skips without a word. So every block it will read is checked here first,
# and the run fails, saying why, on anything it would get wrong.
#
# Prints a line "FILES DIRECTORIES BYTES NAMES" (NAMES: 1 when some name
# holds a byte outside ASCII), then three lines an entry, directories before
# what they hold: "d" or "f", the path as stored (Latin-1, the Amiga's
# character set), the path in UTF-8. Otherwise it prints why it fails and
# exits 2 when the image holds no AmigaDOS file system at all, 1 when the
# one it holds is damaged.
# Needs LC_ALL=C, so that %c writes bytes. The archive's name comes in the
# environment (archive), since awk -v would read backslashes in it as escapes.

BEGIN {
  archive = ENVIRON["archive"]
}

function fail(why) {
  printf "%s: %s\n", archive, why
  failed = 1
  exit 1
}

# Splits block n into b[1..512], once it lies on the disk.
function block(n, what) {
  if (n < 2 || n >= blocks || n == root && what != "root") {
    fail(what " points off the disk's data (block " n ")")
  }
  split(line[n], b, " ")
}

function long(at) {
  return ((b[at + 1] * 256 + b[at + 2]) * 256 + b[at + 3]) * 256 + b[at + 4]
}

# True when the block's longs add up to zero, as its checksum makes them.
function summed(at, sum) {
  sum = 0
  for (at = 0; at < 512; at += 4) {
    sum += long(at)
  }
  return sum % 4294967296 == 0
}

# What unadf compares and hashes a name by: ASCII upper case, and Latin-1's
# on an international file system.
function upper(c) {
  if (c >= 97 && c <= 122 || intl && c >= 224 && c <= 254 && c != 247) {
    return c - 32
  }
  return c
}

# Latin-1 bytes as UTF-8.
function utf8(c) {
  if (c < 128) {
    return sprintf("%c", c)
  }
  foreign = 1
  return sprintf("%c%c", 192 + int(c / 64), 128 + c % 64)
}

# Checks the file whose header is in b[], size bytes long: every data block
# that unadf will read lies on the disk and, on OFS, carries its header's
# number, its place in the file, its share of the bytes and its checksum.
function file_data(header, path, size, count, i, at, data, ext, slot) {
  count = int((size + payload - 1) / payload)
  if (ffs) {
    # Data blocks are named by the header's table and then by the tables
    # of its chain of extension blocks, 72 a block, the first last.
    slot = 0
    first = long(16)
    for (i = 0; i < count; i++) {
      if (slot == 72) {
        ext = long(504)
        block(ext, path ": an extension block")
        if (!summed() || long(0) != 16 || long(4) != ext ||
          long(500) != header) {
          fail(path ": its extension block " ext " is damaged")
        }
        if (ext in seen) {
          fail("block " ext " is entered twice in the directory tree")
        }
        seen[ext] = 1
        slot = 0
      }
      data = long(308 - 4 * slot)
      if (i == 0 && data != first) {
        fail(path ": its first data block is named twice, differently")
      }
      if (data < 2 || data >= blocks) {
        fail(path ": a data block lies off the disk (block " data ")")
      }
      slot++
    }
    return
  }
  data = long(16)
  for (i = 1; i <= count; i++) {
    block(data, path ": a data block")
    at = size - (i - 1) * 488
    if (at > 488) {
      at = 488
    }
    if (!summed() || long(0) != 8 || long(4) != header || long(8) != i ||
      long(12) != at) {
      fail(path ": its data block " data " is damaged")
    }
    data = long(16)
  }
}

{
  line[NR - 1] = $0
}

END {
  if (failed) {
    exit 1
  }
  blocks = NR
  split(line[0], b, " ")
  # DOS\0 to DOS\5: OFS and FFS, international or with directory caches
  # (which unadf leaves unread); the long names of DOS\6 and DOS\7 lie
  # where unadf does not look.
  if (b[1] != 68 || b[2] != 79 || b[3] != 83 || b[4] > 5) {
    printf "%s: not an AmigaDOS disk: its boot block names no file system that unadf reads\n",
      archive
    exit 2
  }
  ffs = b[4] % 2
  intl = b[4] >= 2
  payload = ffs ? 512 : 488
  root = blocks / 2
  block(root, "root")
  if (long(0) != 2 || long(508) != 1 || long(12) != 72 || !summed()) {
    printf "%s: not an AmigaDOS disk: its root block is missing or damaged\n",
      archive
    exit 2
  }
  seen[root] = 1
  # Directories still to walk: their blocks and their paths as stored and
  # in UTF-8, "" for the root.
  queue[0] = root
  raw[0] = ""
  out[0] = ""
  walked = 0
  queued = 1
  files = dirs = bytes = 0
  while (walked < queued) {
    dir = queue[walked]
    dir_raw = raw[walked]
    dir_out = out[walked]
    walked++
    split(line[dir], b, " ")
    for (slot = 0; slot < 72; slot++) {
      chain[slot] = long(24 + 4 * slot)
    }
    for (slot = 0; slot < 72; slot++) {
      entry = chain[slot]
      while (entry != 0) {
        block(entry, "a directory entry")
        if (entry in seen) {
          fail("block " entry " is entered twice in the directory tree")
        }
        seen[entry] = 1
        if (!summed() || long(0) != 2 || long(4) != entry) {
          fail("the entry in block " entry " is damaged")
        }
        length_ = b[433]
        if (length_ < 1 || length_ > 30) {
          fail("the entry in block " entry " has a name of " length_ " bytes")
        }
        name_raw = name_out = key = ""
        hash = length_
        for (i = 1; i <= length_; i++) {
          c = b[433 + i]
          if (c == 0 || c == 10 || c == 47) {
            fail("an entry in " (dir_out == "" ? "the top directory" : dir_out) \
              " has a name holding " \
              (c == 47 ? "\"/\"" : c == 10 ? "a line break" : "a NUL byte"))
          }
          name_raw = name_raw sprintf("%c", c)
          name_out = name_out utf8(c)
          key = key " " upper(c)
          hash = (hash * 13 + upper(c)) % 2048
        }
        path_raw = dir_raw (dir_raw == "" ? "" : "/") name_raw
        path = dir_out (dir_out == "" ? "" : "/") name_out
        if (name_raw == "." || name_raw == "..") {
          fail("an entry is named " path)
        }
        if (hash % 72 != slot) {
          fail(path ": its entry lies in another name's hash chain")
        }
        if ((dir, key) in named) {
          fail("two members are named " named[dir, key] \
            (named[dir, key] == path ? "" : " and " path " (one name to AmigaDOS)"))
        }
        named[dir, key] = path
        if (long(500) != dir) {
          fail(path ": its entry names another parent directory")
        }
        type = long(508)
        if (type == 2) {
          queue[queued] = entry
          raw[queued] = path_raw
          out[queued] = path
          queued++
          dirs++
          list = list "d\n" path_raw "\n" path "\n"
        } else if (type == 4294967293) {
          # unadf refuses a file whose read bit is set (denied), after
          # making it empty.
          if (long(320) % 16 >= 8) {
            fail(path ": the file is read-protected, and unadf does not read it")
          }
          size = long(324)
          # Each data block holds one file's bytes: files that say they
          # hold more than all the disk's blocks would are read through a
          # table that names blocks again, for as long as their sizes say.
          if (bytes + size > (blocks - 2) * payload) {
            fail(path ": its size, " sprintf("%.0f", size) \
              " bytes, is more than the disk holds beside the files before it")
          }
          file_data(entry, path, size)
          files++
          bytes += size
          list = list "f\n" path_raw "\n" path "\n"
        } else if (type == 3 || type == 4 || type == 4294967292) {
          fail(path ": a link, which unadf does not extract")
        } else {
          fail(path ": an entry of unknown type " type)
        }
        split(line[entry], b, " ")
        entry = long(496)
      }
    }
  }
  printf "%d %d %d %d\n%s", files, dirs, bytes, foreign, list
}
