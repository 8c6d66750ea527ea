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
# The folders and links among the records of the node just read, kept by
# the node that holds them.
function leaf(number, count, i, at, key, record, type, kind) {
  next_node[number] = be32(0)
  count = be16(10)
  for (i = 0; i < count; i++) {
    at = be16(size - 2 * (i + 1))
    key = be16(at)
    record = at + 2 + key
    type = be16(record)
    kind = ""
    if (type == 2) {
      kind = sprintf("%c%c%c%c%c%c%c%c", node[record + 48],
        node[record + 49], node[record + 50], node[record + 51],
        node[record + 52], node[record + 53], node[record + 54],
        node[record + 55])
      if (kind == "hlnk" "hfs+") kind = "file"
      else if (kind == "fdrp" "MACS") kind = "folder"
      else continue
    } else if (type != 1) continue
    records++
    held[records] = number
    ids[records] = be32(record + 8)
    parents[records] = be32(at + 2)
    names[records] = name(at + 8, be16(at + 6))
    if (kind != "") {
      kinds[records] = kind
      targets[records] = be32(record + 44)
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
    if (!(held[r] in chained) || r in kinds) continue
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
