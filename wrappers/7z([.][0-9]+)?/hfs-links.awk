# Reads an HFS+ volume's catalog file, as od -An -v -tu1 shows its bytes,
# and prints a line for each hard link it holds: "file", the number of its
# indirect node (the file iNodeN in the folder of hard links, which holds
# its data and which 7-Zip hands out as [HFS+ Private Data]), and the
# link's path as 7-Zip writes it, the volume's name first, separated by
# tabs. A link to a
# folder (Time Machine's) prints "folder" in place of "file". Only the
# records of the leaf nodes that the tree chains together count: a node no
# longer in use may still hold old records. Run it in the C locale, where
# printf's %c writes a byte.
function be16(at) { return node[at] * 256 + node[at + 1] }
function be32(at) { return be16(at) * 65536 + be16(at + 2) }
function byte(value) { return sprintf("%c", value) }
# The name of length units at at, UTF-16 big-endian, in UTF-8, as 7-Zip
# makes it: up to its first NUL, "/" written "_", and a name empty or of
# one space "[]", but for the folder of hard links.
function name(at, units, i, c, low, out, private) {
  out = ""
  for (i = 0; i < units; i++) {
    c = be16(at + 2 * i)
    if (c == 0) break
    if (c >= 55296 && c < 56320 && i + 1 < units) {
      low = be16(at + 2 * i + 2)
      if (low >= 56320 && low < 57344) {
        c = 65536 + (c - 55296) * 1024 + low - 56320
        i++
      }
    }
    if (c == 47) c = 95
    if (c < 128) out = out byte(c)
    else if (c < 2048) out = out byte(192 + int(c / 64)) byte(128 + c % 64)
    else if (c < 65536)
      out = out byte(224 + int(c / 4096)) byte(128 + int(c / 64) % 64) \
        byte(128 + c % 64)
    else
      out = out byte(240 + int(c / 262144)) byte(128 + int(c / 4096) % 64) \
        byte(128 + int(c / 64) % 64) byte(128 + c % 64)
  }
  if (length(out) <= 1) {
    private = "HFS+ Private Data"
    if (out == "" && units == 21 && be32(at) == 0 && be32(at + 4) == 0) {
      for (i = 0; i < 17; i++)
        if (be16(at + 8 + 2 * i) != code[substr(private, i + 1, 1)]) break
      if (i == 17) return "[HFS+ Private Data]"
    }
    if (out == "" || out == " ") out = "[]"
  }
  return out
}
# The records of the node just read, kept by the node that holds them.
function leaf(number, count, i, at, key, parent, units, type, id, kind) {
  next_node[number] = be32(0)
  count = be16(10)
  for (i = 0; i < count; i++) {
    at = be16(size - 2 * (i + 1))
    key = be16(at)
    parent = be32(at + 2)
    units = be16(at + 6)
    type = be16(at + 2 + key)
    if (type != 1 && type != 2) continue
    id = be32(at + 2 + key + 8)
    records++
    held[records] = number
    ids[records] = id
    parents[records] = parent
    names[records] = name(at + 8, units)
    kind = ""
    if (type == 2) {
      at += 2 + key
      kind = sprintf("%c%c%c%c%c%c%c%c", node[at + 48], node[at + 49],
        node[at + 50], node[at + 51], node[at + 52], node[at + 53],
        node[at + 54], node[at + 55])
      if (kind == "hlnk" "hfs+") kinds[records] = "file"
      else if (kind == "fdrp" "MACS") kinds[records] = "folder"
      targets[records] = be32(at + 44)
    }
  }
}
BEGIN {
  for (c = 32; c < 127; c++) code[sprintf("%c", c)] = c
  filled = 0
  number = 0
  size = 0
}
{
  for (f = 1; f <= NF; f++) {
    node[filled++] = $f
    if (number == 0 && filled == 34) size = be16(32)
    if (size && filled == size) {
      if (number == 0) first = be32(24)
      else if (node[8] == 255) leaf(number)
      number++
      filled = 0
    }
  }
}
END {
  if (!size) exit 1
  for (n = first; n != 0 && !(n in chained); n = next_node[n]) {
    if (!(n in next_node)) exit 1
    chained[n] = 1
  }
  for (r = 1; r <= records; r++) {
    if (!(held[r] in chained)) continue
    folder_parent[ids[r]] = parents[r]
    folder_name[ids[r]] = names[r]
  }
  for (r = 1; r <= records; r++) {
    if (!(held[r] in chained) || !(r in kinds)) continue
    path = names[r]
    for (p = parents[r]; p in folder_name; p = folder_parent[p]) {
      path = folder_name[p] "/" path
      if (++depth > 1024) exit 1
    }
    depth = 0
    print kinds[r] "\t" targets[r] "\t" path
  }
}
