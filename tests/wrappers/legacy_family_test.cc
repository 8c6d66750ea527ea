// The RAR, LHA, ARJ and other legacy wrappers, end to end through plix, on
// archives their own tools make or, where no free tool writes the format,
// that these tests write from the format's description.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "wrappers/wrapper_fixture.h"

namespace plix_test {
namespace {

// RAR 5, stored, from the format's description. Sizes and fields are
// variable-length integers, seven bits a byte, the lowest first.
std::string vint(uint64_t value) {
  std::string out;
  do {
    out += static_cast<char>((value & 0x7F) | (value > 0x7F ? 0x80 : 0));
    value >>= 7;
  } while (value != 0);
  return out;
}

// One header: its CRC32, its size, then type, flags, the sizes of its extra
// area and data area where present, fields and extra area.
std::string rar5_header(uint64_t type, const std::string& fields,
                        const std::string& extra = "",
                        const std::string* data = nullptr, uint64_t flags = 0) {
  std::string body = vint(type) + vint(flags | (extra.empty() ? 0 : 1) |
                                       (data != nullptr ? 2 : 0));
  if (!extra.empty()) {
    body += vint(extra.size());
  }
  if (data != nullptr) {
    body += vint(data->size());
  }
  body += fields + extra;
  const std::string header = vint(body.size()) + body;
  std::string out;
  put(out, crc32(header), 4);
  return out + header + (data != nullptr ? *data : "");
}

// A member: a file, a directory, a symbolic link (data is the target) or,
// with a redirection, a Windows junction (3) to the folder named by data, a
// hard link (4) to the member named by data, or a copy (5) of it, whose
// data the archive holds only once.
struct rar5_member {
  std::string name;
  std::string data;
  uint32_t mode;
  int redirection = 0;
};

// volume is the number of a set's volume from 0, -1 for a plain archive;
// each member lies whole in one volume.
std::string rar5_archive(const std::vector<rar5_member>& members,
                         int volume = -1, bool last = true) {
  std::string out("Rar!\x1a\x07\x01\x00", 8);
  out += rar5_header(1, volume < 0    ? vint(0)
                        : volume == 0 ? vint(1)
                                      : vint(1 | 2) + vint(volume));
  for (const rar5_member& m : members) {
    const bool dir = (m.mode & S_IFMT) == S_IFDIR;
    const bool link = (m.mode & S_IFMT) == S_IFLNK || m.redirection != 0;
    const std::string data = link ? "" : m.data;
    std::string fields =
        vint((dir ? 1 : 0) | 2 | 4) + vint(data.size()) + vint(m.mode);
    put(fields, 1577836800, 4);  // 2020-01-01
    put(fields, crc32(data), 4);
    fields += vint(0) + vint(1) + vint(m.name.size()) + m.name;  // stored, Unix
    std::string extra;
    if (link) {
      const std::string record = vint(5) +
                                 vint(m.redirection != 0 ? m.redirection : 1) +
                                 vint(0) + vint(m.data.size()) + m.data;
      extra = vint(record.size()) + record;
    }
    out += rar5_header(2, fields, extra, &data);
  }
  return out + rar5_header(5, vint(last ? 0 : 1));
}

// A RAR 5 archive's headers past its signature, each with its data.
struct rar5_block {
  uint64_t type;
  uint64_t flags;
  std::string fields;
  std::string extra;
  std::string data;
};

uint64_t read_vint(const std::string& bytes, size_t& at) {
  uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto c = static_cast<unsigned char>(bytes.at(at++));
    value |= static_cast<uint64_t>(c & 0x7F) << shift;
    if ((c & 0x80) == 0) {
      return value;
    }
  }
}

std::vector<rar5_block> rar5_blocks(const std::string& bytes) {
  std::vector<rar5_block> blocks;
  for (size_t at = 8 + 4; at < bytes.size(); at += 4) {
    const uint64_t size = read_vint(bytes, at);
    const size_t end = at + size;
    rar5_block b{ read_vint(bytes, at), read_vint(bytes, at), "", "", "" };
    const uint64_t extra = (b.flags & 1) != 0 ? read_vint(bytes, at) : 0;
    const uint64_t data = (b.flags & 2) != 0 ? read_vint(bytes, at) : 0;
    b.flags &= ~uint64_t{ 3 };
    b.fields = bytes.substr(at, end - extra - at);
    b.extra = bytes.substr(end - extra, extra);
    b.data = bytes.substr(end, data);
    blocks.push_back(b);
    at = end + data;
  }
  return blocks;
}

// The files of a RAR 5 archive as a set of volumes, as rar -v writes one:
// each cut ends a volume inside the data of the file it names (the part
// before flagged "continued in the next volume", the rest, under a copy of
// its header, "continued from the previous"). The archive's flags (solid)
// stay; its quick-open locator goes. End headers are flagged as rar flags
// them (to be skipped when unknown).
std::vector<std::string> rar5_set(
    const std::string& archive,
    const std::vector<std::pair<std::string, size_t>>& cuts) {
  const std::vector<rar5_block> blocks = rar5_blocks(archive);
  size_t at = 0;
  const uint64_t flags = read_vint(blocks.at(0).fields, at);
  const auto begin = [&](std::vector<std::string>& set) {
    const uint64_t number = set.size();
    set.push_back(std::string("Rar!\x1a\x07\x01\x00", 8) +
                  rar5_header(1, number == 0
                                     ? vint(flags | 1)
                                     : vint(flags | 1 | 2) + vint(number)));
  };
  std::vector<std::string> set;
  begin(set);
  for (const rar5_block& b : blocks) {
    if (b.type != 2) {
      continue;
    }
    std::string data = b.data;
    uint64_t split = 0;
    for (const auto& [name, offset] : cuts) {
      if (b.fields.find(name) == std::string::npos) {
        continue;
      }
      const std::string before = data.substr(0, offset);
      set.back() += rar5_header(2, b.fields, b.extra, &before, b.flags | 0x10) +
                    rar5_header(5, vint(1), "", nullptr, 4);
      begin(set);
      data = data.substr(offset);
      split = 0x08;
    }
    set.back() += rar5_header(2, b.fields, b.extra, &data, b.flags | split);
  }
  set.back() += rar5_header(5, vint(0), "", nullptr, 4);
  return set;
}

// The fixture tree with a member named like the archive beside it.
std::vector<rar_member> with_member(const std::vector<rar_member>& tree,
                                    const std::string& name) {
  std::vector<rar_member> members = tree;
  members.push_back({ name, "inner " + name, S_IFREG | 0644 });
  return members;
}

std::vector<rar5_member> as_rar5(const std::vector<rar_member>& tree) {
  std::vector<rar5_member> members;
  for (const rar_member& m : tree) {
    std::string name = m.name;
    replace_all(name, "\\", "/");
    members.push_back({ name, m.data, m.mode });
  }
  return members;
}

// A file nobody may read and a directory nobody may write, beside others.
const std::vector<rar_member> kLocked = {
  { "a.txt", "alpha", S_IFREG | 0644 },
  { "locked.txt", "locked", S_IFREG | 0000 },
  { "ro", "", S_IFDIR | 0500 },
  { "ro/c.txt", "gamma", S_IFREG | 0400 },
};

std::vector<rar_member> rar_names(std::vector<rar_member> tree) {
  for (rar_member& m : tree) {
    replace_all(m.name, "/", "\\");
  }
  return tree;
}

// The tree an LHA archive of these members holds (directories have no
// entry of their own there).
std::vector<rar_member> files_only(const std::vector<rar_member>& tree) {
  std::vector<rar_member> files;
  for (const rar_member& m : tree) {
    if ((m.mode & S_IFMT) != S_IFDIR) {
      files.push_back(m);
    }
  }
  return files;
}

// ARC, stored (method 2), from the format's description: no free tool
// writes it. Each member: 0x1A, the method, a 13-byte name, sizes, an
// MS-DOS date and the CRC-16 of the contents; 0x1A and 0 end the archive.
std::string arc_archive(const std::vector<rar_member>& members) {
  std::string out;
  for (const rar_member& m : members) {
    out += "\x1a\x02" + m.name + std::string(13 - m.name.size(), '\0');
    put(out, m.data.size(), 4);
    put(out, (40u << 9) | (1u << 5) | 1u, 2);  // 2020-01-01
    put(out, 0, 2);
    put(out, crc16(m.data), 2);
    put(out, m.data.size(), 4);
    out += m.data;
  }
  return out + std::string("\x1a\x00", 2);
}

// Zoo, stored, likewise: a header naming where the chain of directory
// entries starts, each entry naming its contents and the next entry, and
// an entry naming none at the end.
std::string zoo_entry(uint32_t next, uint32_t at, const rar_member& m) {
  std::string e;
  put(e, 0xFDC4A7DCu, 4);
  put(e, 1, 1);  // entry type
  put(e, 0, 1);  // stored
  put(e, next, 4);
  put(e, at, 4);
  put(e, m.name.empty() ? 0 : (40u << 9) | (1u << 5) | 1u, 2);
  put(e, 0, 2);
  put(e, crc16(m.data), 2);
  put(e, m.data.size(), 4);
  put(e, m.data.size(), 4);
  put(e, m.name.empty() ? 0 : 1, 1);  // the version that made it
  put(e, 0, 9);                       // not deleted, no comment
  return e + m.name + std::string(13 - m.name.size(), '\0');
}

std::string zoo_archive(const std::vector<rar_member>& members) {
  constexpr uint32_t kEntry = 51;
  std::string out("ZOO 2.10 Archive.\x1a\0\0", 20);
  put(out, 0xFDC4A7DCu, 4);
  put(out, 34, 4);
  put(out, static_cast<uint32_t>(-34), 4);
  out += "\x02";
  out += '\0';
  for (const rar_member& m : members) {
    const uint32_t at = static_cast<uint32_t>(out.size());
    out += zoo_entry(at + kEntry + m.data.size(), at + kEntry, m) + m.data;
  }
  return out + zoo_entry(0, 0, { "", "", 0 });
}

// ALZip, stored, likewise: a signature, a header per member ("BLZ\1": the
// name's size, attributes, an MS-DOS time, the width of the size fields,
// method, CRC32 and sizes, the name with "\\" between its components) and
// the central directory's signature with its 12 bytes.
std::string alz_archive(const std::vector<rar_member>& members) {
  std::string out("ALZ\x01\x0a\x00\x00\x00", 8);
  for (const rar_member& m : members) {
    const bool dir = (m.mode & S_IFMT) == S_IFDIR;
    out += "BLZ\x01";
    put(out, m.name.size(), 2);
    put(out, dir ? 0x10 : 0x20, 1);
    put(out, (40u << 25) | (1u << 21) | (1u << 16), 4);  // 2020-01-01
    put(out, dir ? 0 : 0x40, 1);  // sizes in 4 bytes each
    put(out, 0, 1);
    if (!dir) {
      put(out, 0, 2);  // stored
      put(out, crc32(m.data), 4);
      put(out, m.data.size(), 4);
      put(out, m.data.size(), 4);
    }
    out += m.name + m.data;
  }
  return out + "CLZ\x01" + std::string(12, '\0');
}

// StuffIt 1.5, stored, likewise (and read alike by unar and macutils'
// macunpack): a header counting the top-level entries, then a 112-byte
// header per entry, big-endian, with the CRC-16 of the data and of itself;
// a folder is an entry of method 32 before its contents and one of 33
// after them.
void put_be(std::string& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out += static_cast<char>(i < 4 ? (value >> (8 * i)) & 0xFF : 0);
  }
}

std::string sit_entry(int method, const std::string& name,
                      const std::string& data) {
  std::string h;
  put_be(h, method, 1);  // the resource fork's
  put_be(h, method, 1);  // the data fork's
  put_be(h, name.size(), 1);
  h += name + std::string(63 - name.size(), '\0') + "TEXTttxt";
  put_be(h, 0, 2);  // Finder flags
  put_be(h, 0, 8);  // created, modified
  put_be(h, 0, 4);  // resource fork, as it is and packed
  put_be(h, data.size(), 4);
  put_be(h, 0, 4);
  put_be(h, data.size(), 4);
  put_be(h, 0, 2);
  put_be(h, crc16(data), 2);
  h += std::string(6, '\0');
  put_be(h, crc16(h), 2);
  return h + data;
}

std::string sit_archive(const std::vector<rar_member>& members) {
  std::string body;
  std::vector<std::string> open;  // the folders entered, innermost last
  int top = 0;
  const auto close_until = [&](const std::string& name) {
    while (!open.empty() && name.rfind(open.back() + "/", 0) != 0) {
      const size_t slash = open.back().rfind('/');
      body += sit_entry(33, open.back().substr(slash + 1), "");
      open.pop_back();
    }
  };
  for (const rar_member& m : members) {
    close_until(m.name);
    top += open.empty() ? 1 : 0;
    const std::string base = m.name.substr(m.name.rfind('/') + 1);
    if ((m.mode & S_IFMT) == S_IFDIR) {
      body += sit_entry(32, base, "");
      open.push_back(m.name);
    } else {
      body += sit_entry(0, base, m.data);
    }
  }
  close_until("");
  std::string out = "SIT!";
  put_be(out, top, 2);
  put_be(out, 22 + body.size(), 4);
  return out + "rLau\x02" + std::string(7, '\0') + body;
}

// Amiga LZX, stored (pack mode 0), likewise: a 10-byte header ("LZX", then
// versions and flags that no reader needs), then per member a 31-byte
// header (attributes, sizes, system, method, flags, the comment's size,
// the version needed, an Amiga date, the CRC-32 of the data and of the
// header with its own CRC field zero and the name), its name and its data.
// A member without data (an empty file) has a packed size of 0, as the
// members of a merged group have but its last.
std::string lzx_archive(const std::vector<rar_member>& members) {
  std::string out("LZX", 3);
  put(out, 0, 7);
  for (const rar_member& m : members) {
    std::string h;
    put(h, 0, 2);  // attributes: nothing protected
    put(h, m.data.size(), 4);
    put(h, m.data.size(), 4);  // packed
    put(h, 10, 1);             // made on the Amiga
    put(h, 0, 1);              // stored
    put(h, 0, 2);              // flags: not merged
    put(h, 0, 1);              // no comment
    put(h, 10, 1);             // the version needed
    put(h, 0, 2);
    put(h, (1u << 27) | (50u << 17), 4);  // 2020-01-01
    put(h, crc32(m.data), 4);
    put(h, 0, 4);  // the header's CRC, below
    put(h, m.name.size(), 1);
    const uint32_t crc = crc32(h + m.name);
    for (int i = 0; i < 4; ++i) {
      h[26 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    }
    out += h + m.name + m.data;
  }
  return out;
}

// Compact Pro, likewise: an 8-byte header (the byte 1, the volume, two
// bytes and where the directory lies), the members' forks, then the
// directory: its CRC, the number of entries (those inside folders
// included), a comment's size, and per entry the size of its name (0x80
// for a folder) and the name, then a folder's number of entries or a
// file's 45 bytes, big-endian (volume, where its forks lie, type,
// creator, dates, Finder flags, CRC, flags, the sizes of its forks as
// they are and packed). Both CRCs are the usual CRC-32 without the final
// inversion (a file's over its resource fork, then its data fork). Forks
// are RLE-coded, where the byte 0x81 is an escape: data without it is its
// own coding. Members lie as in sit_archive; every file gets resource as
// its resource fork.
uint32_t cpt_entries(const std::vector<rar_member>& members, size_t& next,
                     const std::string& folder,
                     const std::vector<uint32_t>& forks,
                     const std::string& resource, std::string& out) {
  uint32_t count = 0;
  while (next < members.size() && members[next].name.rfind(folder, 0) == 0) {
    const rar_member& m = members[next];
    const std::string base = m.name.substr(folder.size());
    const uint32_t at = forks[next++];
    ++count;
    if ((m.mode & S_IFMT) == S_IFDIR) {
      std::string inside;
      const uint32_t n =
          cpt_entries(members, next, m.name + "/", forks, resource, inside);
      put_be(out, 0x80 | base.size(), 1);
      out += base;
      put_be(out, n, 2);
      out += inside;
      count += n;
      continue;
    }
    put_be(out, base.size(), 1);
    out += base;
    put_be(out, 1, 1);  // the first volume
    put_be(out, at, 4);
    out += "TEXTttxt";
    put_be(out, 0, 8);  // created, modified
    put_be(out, 0, 2);  // Finder flags
    put_be(out, ~crc32(resource + m.data), 4);
    put_be(out, 0, 2);                // flags: not encrypted, RLE only
    put_be(out, resource.size(), 4);  // the forks, as they are and packed
    put_be(out, m.data.size(), 4);
    put_be(out, resource.size(), 4);
    put_be(out, m.data.size(), 4);
  }
  return count;
}

std::string cpt_archive(const std::vector<rar_member>& members,
                        const std::string& resource = "") {
  std::string data;
  std::vector<uint32_t> forks;
  for (const rar_member& m : members) {
    forks.push_back(static_cast<uint32_t>(8 + data.size()));
    data += (m.mode & S_IFMT) == S_IFDIR ? "" : resource + m.data;
  }
  std::string entries;
  size_t next = 0;
  const uint32_t count =
      cpt_entries(members, next, "", forks, resource, entries);
  std::string directory;
  put_be(directory, count, 2);
  put_be(directory, 0, 1);  // no comment
  directory += entries;
  std::string out;
  put_be(out, 1, 1);
  put_be(out, 1, 1);
  put_be(out, 0, 2);
  put_be(out, 8 + data.size(), 4);
  out += data;
  put_be(out, ~crc32(directory), 4);
  return out + directory;
}

// StuffIt X, likewise, as unar reads it: "StuffIt!", then elements, each
// a string of bits, the lowest of each byte first, beginning on a byte of
// its own: a bit, the element's type, pairs of an attribute's number and
// value ended by 0, then likewise its algorithms. A number is its value
// plus one, coded by as many bits 1 as that has bits set, less one, a bit
// 0, then its bits up to the highest one set. Data follows its element
// from the next byte, in blocks (the size as a number, then the bytes),
// each on a byte of its own, a block of size 0, then the CRC-32 as a
// block of size 4 (big-endian) and a size 0. Here: an element per file
// (type 2) and folder (4), numbered from 1 (attribute 1) under their
// folder (2; 0 at the top), one per fork (3: its file, the stream holding
// it, its place there, its size, then 1 for a resource fork, 0 for data),
// the catalog (5: per entry, key 1 and its name as a number and bytes,
// then 0), one stream (1) of every fork in blocks of block bytes, each
// with its CRC (algorithm 2 as 0), and the end (0). An empty file has no
// fork. A member whose name's folder is no member is one name at the
// top, "/" and all. With data false the stream's element is left out.
class sitx_bits {
 public:
  void bit(int b) {
    if (used_ == 0) {
      out_ += '\0';
    }
    out_.back() = static_cast<char>(out_.back() | (b << used_));
    used_ = (used_ + 1) % 8;
  }
  void number(uint64_t value) {
    ++value;
    for (uint64_t v = value; (v &= v - 1) != 0;) {
      bit(1);
    }
    bit(0);
    for (; value != 0; value >>= 1) {
      bit(static_cast<int>(value & 1));
    }
  }
  void bytes(const std::string& b) {
    out_ += b;
    used_ = 0;
  }
  void next_byte() { used_ = 0; }
  const std::string& str() const { return out_; }

 private:
  std::string out_;
  int used_ = 0;
};

std::string sitx_element(
    uint64_t type, const std::vector<std::pair<uint64_t, uint64_t>>& attributes,
    const std::vector<std::pair<uint64_t, uint64_t>>& algorithms = {},
    int fork = -1) {
  sitx_bits e;
  e.bit(0);
  e.number(type);
  for (const auto* list : { &attributes, &algorithms }) {
    for (const auto& [key, value] : *list) {
      e.number(key);
      e.number(value);
    }
    e.number(0);
  }
  if (fork >= 0) {
    e.number(fork);
  }
  return e.str();
}

std::string sitx_blocks(const std::string& data, size_t block, bool crc) {
  sitx_bits b;
  for (size_t at = 0; at < data.size(); at += block) {
    const std::string part = data.substr(at, block);
    b.number(part.size());
    b.bytes(part);
  }
  b.number(0);
  b.next_byte();
  if (crc) {
    b.number(4);
    std::string sum;
    put_be(sum, crc32(data), 4);
    b.bytes(sum);
  }
  b.number(0);
  return b.str();
}

std::string sitx_archive(const std::vector<rar_member>& members,
                         const std::string& resource = "", size_t block = 16,
                         bool data = true) {
  std::string out = "StuffIt!";
  std::string forks;
  std::string stream;
  sitx_bits catalog;
  std::map<std::string, uint64_t> folders;
  uint64_t id = 0;
  uint64_t place = 0;
  for (const rar_member& m : members) {
    ++id;
    const size_t slash = m.name.rfind('/');
    const auto folder = slash == std::string::npos
                            ? folders.end()
                            : folders.find(m.name.substr(0, slash));
    const bool top = folder == folders.end();
    const bool dir = (m.mode & S_IFMT) == S_IFDIR;
    out += sitx_element(dir ? 4 : 2,
                        { { 1, id }, { 2, top ? 0 : folder->second } });
    const std::string name = top ? m.name : m.name.substr(slash + 1);
    catalog.number(1);
    catalog.number(name.size());
    catalog.bytes(name);
    catalog.number(0);
    catalog.next_byte();
    if (dir) {
      folders[m.name] = id;
      continue;
    }
    for (const auto& [fork, bytes] :
         { std::pair<int, std::string>{ 1, resource }, { 0, m.data } }) {
      if (!bytes.empty()) {
        forks += sitx_element(
            3, { { 2, id }, { 3, 1 }, { 4, place++ }, { 5, bytes.size() } }, {},
            fork);
        stream += bytes;
      }
    }
  }
  out += forks + sitx_element(5, {}, { { 2, 0 } }) +
         sitx_blocks(catalog.str(), block, true);
  if (data) {
    out += sitx_element(1, { { 1, 1 }, { 5, stream.size() } }, { { 2, 0 } }) +
           sitx_blocks(stream, block, true);
  }
  return out + sitx_element(0, {});
}

const std::vector<rar_member> kSitTree = {
  { "a.txt", "alpha", S_IFREG | 0644 },
  { "sub", "", S_IFDIR | 0755 },
  { "sub/c.txt", "gamma", S_IFREG | 0644 },
  { "with space.txt", "with space", S_IFREG | 0644 },
};

// BinHex 4.0, likewise (macutils' binhex writes another first line, which
// unar does not take): one file's header, data fork and resource fork, each
// with its CRC-16/XMODEM (big-endian), 0x90 escaped as 0x90 0x00 (no runs
// packed), then six bits a character, between colons, in lines of 64.
uint16_t crc_xmodem(const std::string& bytes) {
  uint16_t crc = 0;
  for (const unsigned char c : bytes) {
    crc ^= static_cast<uint16_t>(c << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021
                                                      : crc << 1);
    }
  }
  return crc;
}

std::string hqx_archive(const std::string& name, const std::string& data,
                        const std::string& rsrc = "") {
  std::string head;
  put_be(head, name.size(), 1);
  head += name + std::string(1, '\0') + "TEXTttxt";
  put_be(head, 0, 2);  // Finder flags
  put_be(head, data.size(), 4);
  put_be(head, rsrc.size(), 4);
  std::string body = head;
  put_be(body, crc_xmodem(head), 2);
  for (const std::string* fork : { &data, &rsrc }) {
    body += *fork;
    put_be(body, crc_xmodem(*fork), 2);
  }
  std::string escaped;
  for (const char c : body) {
    escaped += c == '\x90' ? std::string("\x90\0", 2) : std::string(1, c);
  }
  static const char kDigits[] =
      "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
  std::string text = ":";
  uint32_t bits = 0;
  int held = 0;
  for (const unsigned char c : escaped) {
    bits = (bits << 8) | c;
    for (held += 8; held >= 6; held -= 6) {
      text += kDigits[(bits >> (held - 6)) & 63];
    }
  }
  if (held > 0) {
    text += kDigits[(bits << (6 - held)) & 63];
  }
  text += ":";
  std::string out = "(This file must be converted with BinHex 4.0)\n\n";
  for (size_t at = 0; at < text.size(); at += 64) {
    out += text.substr(at, 64) + "\n";
  }
  return out;
}

// What the flat formats hold: no directories, names of 8.3 or near.
const std::vector<rar_member> kFlatTree = {
  { "a.txt", "alpha", S_IFREG | 0644 },
  { "b c.txt", "with space", S_IFREG | 0644 },
  { "C.TXT", "gamma", S_IFREG | 0644 },
};
const std::string kFlat = "C.TXT=gamma\na.txt=alpha\nb c.txt=with space\n";

const char kArjTree[] = "arj a -r -y \"$out\" '*' >/dev/null";

// An ACE set as WinACE lays one out, NAME.ace, NAME.c00, ...: each
// volume's main header flagged as a set's (0x800) with its number from 0;
// a volume ends in the member that cuts names, after so many bytes of its
// data, and where that falls inside the data the file goes on in the next
// volume, its part before flagged 0x2000, the rest 0x1000.
std::vector<std::string> ace_set(const std::vector<rar_member>& members,
                                 const std::map<std::string, size_t>& cuts) {
  std::vector<std::string> set = { ace_main_header(0x800, 0) };
  for (const rar_member& m : members) {
    const auto cut = cuts.find(m.name);
    if (cut == cuts.end()) {
      set.back() += ace_file(m, m.data, 0);
      continue;
    }
    const bool inside = cut->second < m.data.size();
    set.back() +=
        ace_file(m, m.data.substr(0, cut->second), inside ? 0x2000 : 0);
    set.push_back(ace_main_header(0x800, static_cast<uint32_t>(set.size())));
    if (inside) {
      set.back() += ace_file(m, m.data.substr(cut->second), 0x1000);
    }
  }
  return set;
}

class LegacyTest : public WrappersTest {
 protected:
  // An archive made by a shell command in the fixture tree.
  std::string made(const std::string& make, const std::string& ext) {
    const std::string path = root_ + "/made." + ext;
    sh(src_, make, path);
    return read_file(path);
  }
};

// Every extension of the family: not an archive of the format, it fails and
// stays, on both branches.
TEST_F(LegacyTest, NonArchivesFailAndStay) {
  SKIP_WITHOUT("unar bsdtar arj unace script",
               "unar libarchive-tools arj unace bsdutils");
  for (const char* name :
       { "demo.rar", "demo.r00", "demo.part1.rar", "demo.cbr", "demo.lzh",
         "demo.lha", "demo.lzs", "demo.pma",       "demo.arj", "demo.arc",
         "demo.pak", "demo.zoo", "demo.alz",       "demo.sit", "demo.hqx",
         "demo.ace", "demo.cba", "demo.lzx",       "demo.cpt", "demo.s00",
         "demo.c00", "demo.sitx" }) {
    expect_non_archives_fail(name);
  }
  // Where the signature is wrong, LHA says so before either tool starts.
  write_file(work_ + "/page.lzh", "<html><body>404 Not Found</body></html>\n");
  const run_result r = plix({ "page.lzh" });
  EXPECT_EQ(r.err,
            "page.lzh: not an LHA archive\n"
            "plix: could not extract archive: page.lzh\n");
  unlink((work_ + "/page.lzh").c_str());
  // Empty, an LHA archive is not: lhasa would call it an empty one.
  for (const char* name :
       { "demo.rar", "demo.lzh", "demo.lha", "demo.lzs", "demo.pma", "demo.arj",
         "demo.arc", "demo.pak", "demo.zoo", "demo.alz", "demo.sit", "demo.hqx",
         "demo.ace", "demo.lzx", "demo.cpt", "demo.sitx" }) {
    expect_fails_and_keeps(name, "");
  }
}

// unar reads many formats beside the one named: an archive of another
// format under the name of RAR (also a set's, a comic book's) or StuffIt
// fails and stays, and so does a RAR 4 signature followed by what unar
// reads as an empty archive with encrypted headers.
TEST_F(LegacyTest, OtherFormatsUnderTheseNamesFail) {
  SKIP_WITHOUT("unar bsdtar zip script", "unar libarchive-tools zip bsdutils");
  const std::string zip = made("zip -qr \"$out\" *", "zip");
  const std::string garbage =
      std::string("Rar!\x1a\x07\x00\x00\x00\x26\x80\x00", 12) + noise(200);
  const struct {
    const char* name;
    std::string bytes;
    const char* said;
  } rows[] = {
    { "demo.rar", zip, "demo.rar: not a RAR archive" },
    { "demo.rar", alz_archive(rar_names(kRarTree)), "not a RAR archive" },
    { "demo.rar", sit_archive(kSitTree), "not a RAR archive" },
    { "demo.rar", garbage, "demo.rar: not a RAR archive" },
    { "demo.part1.rar", arc_archive(kFlatTree), "not a RAR archive" },
    { "demo.cbr", lzh_archive(kLzhTree), "demo.cbr: not a RAR archive" },
    { "demo.cbr", garbage, "not a RAR archive" },
    { "demo.sit", zip, "demo.sit: not a StuffIt archive" },
    { "demo.sit", rar_archive(kRarTree, 0, true), "not a StuffIt archive" },
    { "demo.sit", zoo_archive(kFlatTree), "not a StuffIt archive" },
    { "demo.sitx", zip, "demo.sitx: not a StuffIt X archive" },
    { "demo.sitx", sit_archive(kSitTree), "not a StuffIt X archive" },
    { "demo.sitx", "StuffIt?" + sitx_archive(kSitTree).substr(8),
      "demo.sitx: a StuffIt X archive coded as text, which unar does not "
      "read\n" },
  };
  for (const auto& row : rows) {
    expect_fails_and_keeps(row.name, row.bytes, row.said);
  }
}

TEST_F(LegacyTest, TruncatedArchivesFail) {
  SKIP_WITHOUT("unar bsdtar lhasa arj unace script",
               "unar libarchive-tools lhasa arj unace bsdutils");
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
    { "demo.rar", rar_archive(kRarTree, 0, true) },
    { "rar5.rar", rar5_archive(as_rar5(kRarTree)) },
    { "demo.cbr", rar5_archive(as_rar5(kRarTree)) },
    { "demo.lzh", lzh_archive(kLzhTree) },
    { "demo.lha", lzh_archive(kLzhTree) },
    { "pmarc.lzh", lzh_archive(kLzhTree, 'M', "-pm0-") },  // through lhasa
    { "demo.pma", lzh_archive(kLzhTree, 'M', "-pm0-") },
    { "demo.lzs", lzh_archive(kLzhTree, 'M', "-lz4-") },  // LArc's stored
    { "demo.arj", made(kArjTree, "arj") },
    { "demo.arc", arc_archive(kFlatTree) },
    { "demo.pak", arc_archive(kFlatTree) },
    { "demo.zoo", zoo_archive(kFlatTree) },
    { "demo.alz", alz_archive(rar_names(kRarTree)) },
    { "demo.sit", sit_archive(kSitTree) },
    { "demo.ace", ace_archive(kRarTree) },
    { "demo.cba", ace_archive(kRarTree) },
    { "demo.lzx", lzx_archive(kLzhTree) },
    { "demo.cpt", cpt_archive(kSitTree) },
    { "demo.sitx", sitx_archive(kSitTree) },
  };
  for (const auto& row : rows) {
    expect_truncated_fails(row.name, row.bytes);
  }
  // Cut right after a byte 0, of which an LHA archive's headers hold many,
  // a copy still lacks the archive's end (a header of size 0).
  for (const auto& [name, bytes] :
       { std::pair<std::string, std::string>{ "demo.lzh",
                                              lzh_archive(kLzhTree) },
         { "demo.lzs", lzh_archive(kLzhTree, 'M', "-lz4-") },
         { "demo.pma", lzh_archive(kLzhTree, 'M', "-pm0-") } }) {
    int zeros = 0;
    for (size_t keep = 1; keep + 1 < bytes.size(); ++keep) {
      if (bytes[keep - 1] == '\0' && zeros++ % 8 == 0) {
        expect_fails_and_keeps(name, bytes.substr(0, keep));
      }
    }
  }
  // BinHex text ends with a line break, which a cut may lose alone.
  const std::string hqx = hqx_archive("notes.txt", noise(3000), "resource");
  for (const size_t keep : { hqx.size() / 3, hqx.size() * 2 / 3 }) {
    expect_fails_and_keeps("demo.hqx", hqx.substr(0, keep));
  }
  // Cut where a member ends, only the archive's end is missing, which the
  // tools alone would not notice. (ACE and LZX have no end marker: such a
  // cut cannot be told from a whole archive.)
  const struct {
    const char* name;
    std::string bytes;
    size_t end;  // the size of what ends the archive
  } ends[] = {
    { "demo.rar", rar_archive(kRarTree, 0, true), 7 },
    { "rar5.rar", rar5_archive(as_rar5(kRarTree)), 8 },
    { "demo.lzh", lzh_archive(kLzhTree), 1 },
    { "demo.arc", arc_archive(kFlatTree), 2 },
    { "demo.pak", arc_archive(kFlatTree), 2 },
    { "demo.zoo", zoo_archive(kFlatTree), 51 },
    { "demo.alz", alz_archive(rar_names(kRarTree)), 16 },
    { "demo.sit", sit_archive(kSitTree), 10 + 112 },
    { "demo.sitx", sitx_archive(kSitTree), 1 },
    // The closing colon: unar misses only the resource fork's CRC before it.
    { "demo.hqx", hqx_archive("notes.txt", noise(3000)), 2 },
    { "demo.hqx", hqx_archive("notes.txt", noise(3000)), 5 },
  };
  for (const auto& row : ends) {
    expect_fails_and_keeps(row.name,
                           row.bytes.substr(0, row.bytes.size() - row.end));
  }
}

// arj reads on past the end of a copy cut inside a member's data: six
// bytes into this member, packed by method 1, it loops forever. The
// headers are walked first, so the run fails before arj starts.
TEST_F(LegacyTest, ArjCutInsideAMemberFailsBeforeArjRuns) {
  SKIP_WITHOUT("arj seq script", "arj coreutils bsdutils");
  const struct {
    const char* method;
    size_t into;  // bytes of the member's data kept
  } rows[] = { { "-m1", 6 }, { "-m1", 300 }, { "-m0", 700 } };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.method);
    const std::string out = root_ + "/b" + row.method + ".arj";
    sh(src_,
       std::string("seq 1 400 >b.txt && arj a -y -e ") + row.method +
           " \"$out\" b.txt >/dev/null",
       out);
    const std::string bytes = read_file(out);
    // Each header: 0x60 0xEA, the basic header's size, the basic header,
    // its CRC-32 and no extended header (a size of 0).
    const auto header_end = [&bytes](size_t at) {
      return at + 4 +
             (static_cast<unsigned char>(bytes[at + 2]) |
              static_cast<unsigned char>(bytes[at + 3]) << 8) +
             4 + 2;
    };
    const size_t data = header_end(header_end(0));
    ASSERT_LT(data + row.into, bytes.size());
    expect_fails_and_keeps(
        "demo.arj", bytes.substr(0, data + row.into),
        "demo.arj: cut short: the archive's end is missing\n");
  }
}

// unar passes over an ARC member whose mark (0x1A) is damaged, without a
// word, and goes on at the next member: the run fails, the archive kept,
// on both branches.
TEST_F(LegacyTest, ArcMemberWithADamagedMarkFails) {
  SKIP_WITHOUT("unar script", "unar bsdutils");
  std::string arc = arc_archive(kFlatTree);
  // The third member's header, after two of 29 bytes and their data.
  const size_t third =
      2 * 29 + kFlatTree[0].data.size() + kFlatTree[1].data.size();
  ASSERT_EQ(arc[third], '\x1a');
  arc[third] = 'x';
  expect_fails_and_keeps("demo.arc", arc,
                         "demo.arc: a member's header is damaged or cut short");
  expect_fails_and_keeps("demo.pak", arc, "a member's header is damaged");
}

// unar checks no RAR 4 header's CRC: with the first member's packed size
// damaged it reads on from the wrong place, finds no further member and
// exits 0. The run fails, the archive kept.
TEST_F(LegacyTest, Rar4HeaderWithAWrongCrcFails) {
  SKIP_WITHOUT("unar bsdtar script", "unar libarchive-tools bsdutils");
  std::string rar = rar_archive(kRarTree, 0, true);
  // The signature, the main header and the first member's CRC, type, flags
  // and size.
  constexpr size_t kPacked = 7 + 13 + 7;
  rar[kPacked] = static_cast<char>(rar[kPacked] ^ 0x55);
  expect_fails_and_keeps("demo.rar", rar, "demo.rar: a header is damaged");
}

// Neither tool checks a RAR 5 header's CRC: with one bit of a header
// flipped, a member was lost, renamed or made a directory, or nothing came
// out, and the run succeeded. The headers are walked first: the run fails
// naming the header, the archive (a comic book, a set's volume) kept.
TEST_F(LegacyTest, Rar5HeaderWithAWrongCrcFails) {
  SKIP_WITHOUT("bsdtar unar script", "libarchive-tools unar bsdutils");
  const std::string rar = rar5_archive(as_rar5(kRarTree));
  // The main header follows the signature; the first member's header, at
  // byte 16, holds its CRC, size, type, flags, data size, file flags, ...
  constexpr size_t kMain = 8;
  constexpr size_t kFirst = 16;
  const size_t name = rar.find("a.txt");
  ASSERT_NE(name, std::string::npos);
  const struct {
    size_t at;
    char bit;
    size_t header;
  } rows[] = {
    { kMain + 4, 0x04, kMain },    // main header's size: nothing came out
    { kFirst + 5, 0x01, kFirst },  // type 3, a service header: a.txt lost
    { kFirst + 8, 0x01, kFirst },  // file flag 1: a.txt a directory
    { name, 0x02, kFirst },        // c.txt for a.txt
  };
  for (const char* archive : { "demo.rar", "demo.cbr" }) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.at);
      std::string bytes = rar;
      bytes[row.at] = static_cast<char>(bytes[row.at] ^ row.bit);
      expect_fails_and_keeps(archive, bytes,
                             std::string(archive) + ": the header at byte " +
                                 std::to_string(row.header) +
                                 " is damaged: its CRC-32 does not match\n");
    }
  }
  expect_fails_and_keeps("demo.rar", rar + "x",
                         "demo.rar: data follows the archive's end at byte " +
                             std::to_string(rar.size()) + "\n");

  // In a set's second volume, after its main header (volume number 1).
  const std::vector<rar_member> one(kRarTree.begin(), kRarTree.begin() + 2);
  const std::vector<rar_member> two(kRarTree.begin() + 2, kRarTree.end());
  const std::string first = rar5_archive(as_rar5(one), 0, false);
  std::string second = rar5_archive(as_rar5(two), 1, true);
  const size_t header = 8 + 4 + 1 + static_cast<unsigned char>(second[12]);
  second[second.find("c.txt")] = 'd';
  write_file(work_ + "/demo.part1.rar", first);
  write_file(work_ + "/demo.part2.rar", second);
  const run_result r = plix({ "-c", "-u", "demo.part1.rar" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "demo.part2.rar: the header at byte " +
                       std::to_string(header) +
                       " is damaged: its CRC-32 does not match\n"
                       "plix: could not extract archive: demo.part1.rar\n");
  EXPECT_EQ(names(work_), "demo.part1.rar\ndemo.part2.rar\n");
  EXPECT_TRUE(read_file(work_ + "/demo.part2.rar") == second);
}

// A set's volumes are checked as a single archive is: a RAR 4 volume with
// a damaged header (a member renamed, through unar) and a RAR 5 set with
// a damaged member stored as it is (through bsdtar) came out so, and the
// run succeeded; so did a RAR 5 set whose second volume says it is the
// last, without the third's members. It fails, naming the volume or
// member, and -u keeps the volumes.
TEST_F(LegacyTest, SetVolumesAreCheckedAsSingleArchivesAre) {
  SKIP_WITHOUT("unar lsar bsdtar", "unar libarchive-tools");
  const std::vector<rar_member> one(kRarTree.begin(), kRarTree.begin() + 2);
  const std::vector<rar_member> two(kRarTree.begin() + 2, kRarTree.end());
  const auto damaged = [](std::string bytes, const std::string& what) {
    bytes[bytes.find(what)] ^= 0x01;
    return bytes;
  };
  const std::string rar4_two = damaged(rar_archive(two, 0x11, true), "sub");
  const struct {
    std::vector<std::string> names;
    std::vector<std::string> volumes;
    const char* said;
  } rows[] = {
    { { "demo.part1.rar", "demo.part2.rar" },
      { rar_archive(one, 0x111, false), rar4_two },
      "demo.part2.rar: a header is damaged: bsdtar: Header CRC error\n" },
    { { "demo.rar", "demo.r00" },
      { rar_archive(one, 0x101, false),
        damaged(rar_archive(two, 0x01, true), "sub") },
      "demo.r00: a header is damaged: bsdtar: Header CRC error\n" },
    { { "demo.part1.rar", "demo.part2.rar" },
      { rar5_archive(as_rar5(one), 0, false),
        damaged(rar5_archive(as_rar5(two), 1, true), "gamma") },
      "demo.part1.rar: sub/c.txt... Checksum failed!\n" },
    { { "demo.rar", "demo.r00" },
      { damaged(rar5_archive(as_rar5(one), 0, false), "alpha"),
        rar5_archive(as_rar5(two), 1, true) },
      "demo.rar: a.txt... Checksum failed!\n" },
    { { "demo.part1.rar", "demo.part2.rar", "demo.part3.rar" },
      { rar5_archive(as_rar5(one), 0, false),
        rar5_archive(as_rar5({ two[0] }), 1, true),
        rar5_archive(as_rar5({ two[1] }), 2, true) },
      "demo.part2.rar: ends its set, which goes on beyond it\n" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.said);
    for (size_t i = 0; i < row.names.size(); ++i) {
      write_file(work_ + "/" + row.names[i], row.volumes[i]);
    }
    const run_result r = plix({ "-c", "-u", row.names[1] });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err,
        row.said + ("plix: could not extract archive: " + row.names[1] + "\n"));
    std::vector<std::string> sorted = row.names;
    std::sort(sorted.begin(), sorted.end());
    std::string kept;
    for (const std::string& name : sorted) {
      kept += name + "\n";
    }
    EXPECT_EQ(names(work_), kept);
    for (size_t i = 0; i < row.names.size(); ++i) {
      EXPECT_TRUE(read_file(work_ + "/" + row.names[i]) == row.volumes[i]);
      unlink((work_ + "/" + row.names[i]).c_str());
    }
  }
}

// A RAR archive behind a Windows program failed, as Debian's 7-Zip reads
// no RAR (and unar finds no RAR 5 there): it comes out through the RAR
// wrapper, RAR 5 and RAR 4 alike, though the program holds RAR 5's
// signature itself, and fails where a RAR archive would.
TEST_F(LegacyTest, RarBehindAProgramComesOutWithItsChecks) {
  SKIP_WITHOUT("7zz bsdtar unar lsar script",
               "7zip libarchive-tools unar bsdutils");
  const std::string stub = program_stub();
  std::string holding = stub;
  holding.replace(0x1f0, 8, std::string("Rar!\x1a\x07\x01\x00", 8));
  const std::string rar5 = rar5_archive(as_rar5(kRarTree));
  const std::string rar4 = rar_archive(kRarTree, 0, true);
  for (const std::string& bytes :
       { stub + rar5, stub + rar4, holding + rar5, holding + rar4 }) {
    write_file(work_ + "/demo.exe", bytes);
    expect_extracts({ "demo.exe" }, "demo/", kTree);
    EXPECT_TRUE(read_file(work_ + "/demo.exe") == bytes);
    remove_all(work_ + "/demo");
  }
  std::string renamed = rar5;
  renamed[renamed.find("a.txt")] = 'c';
  std::string damaged = rar5;
  damaged[damaged.find("gamma")] = 'G';
  std::string header4 = rar4;
  header4[header4.find("sub\\c")] = 't';
  const struct {
    std::string bytes;
    std::string said;
  } rows[] = {
    { stub + renamed, "demo.exe: the header at byte " +
                          std::to_string(stub.size() + 16) +
                          " is damaged: its CRC-32 does not match\n" },
    { stub + damaged, "demo.exe: sub/c.txt... Checksum failed!\n" },
    { stub + header4,
      "demo.exe: a header is damaged: bsdtar: Header CRC error\n" },
    { stub + rar5.substr(0, rar5.size() - 1),
      "demo.exe: cut short: the archive's end is missing\n" },
    { stub + rar4.substr(0, rar4.size() - 1),
      "demo.exe: cut short: the archive's end is missing\n" },
  };
  for (const auto& row : rows) {
    expect_fails_and_keeps("demo.exe", row.bytes, row.said);
  }

  // Without 7-Zip the RAR archive still comes out; another program says
  // what to install.
  only_tools("bsdtar unar lsar cat head tail tr wc sed grep cmp cp");
  write_file(work_ + "/demo.exe", stub + rar5);
  expect_extracts({ "demo.exe" }, "demo/", kTree);
  remove_all(work_ + "/demo");
  write_file(work_ + "/demo.exe", stub + std::string(4096, 'x'));
  const run_result r = plix({ "demo.exe" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "7zz not found: install the Debian package 7zip or p7zip-full\n"
            "plix: could not extract archive: demo.exe\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(names(work_), "demo.exe\n");
  all_tools();
}

// Signing a program appends its certificate table, which the program's
// header points to, after the archive behind it (padded to 8 bytes): that
// is no data after the archive's end, which anything else still is.
TEST_F(LegacyTest, RarBehindASignedProgramComesOut) {
  SKIP_WITHOUT("7zz bsdtar unar lsar script",
               "7zip libarchive-tools unar bsdutils");
  const std::string rar5 = rar5_archive(as_rar5(kRarTree));
  const auto signed_with = [&rar5](const std::string& between) {
    std::string bytes = program_stub() + rar5 + between;
    bytes.append((8 - bytes.size() % 8) % 8, '\0');
    const std::string table =
        std::string("\x10\0\0\0\0\x02\x02\0", 8) + "CERTDATA";
    std::string field;
    put(field, 16, 4);  // how many data directories follow
    bytes.replace(0x40 + 24 + 92, 4, field);
    std::string directory;  // the fifth: the certificate table
    put(directory, bytes.size(), 4);
    put(directory, table.size(), 4);
    bytes.replace(0x40 + 24 + 96 + 32, 8, directory);
    return bytes + table;
  };
  const std::string whole = signed_with("");
  write_file(work_ + "/demo.exe", whole);
  expect_extracts({ "demo.exe" }, "demo/", kTree);
  EXPECT_TRUE(read_file(work_ + "/demo.exe") == whole);
  remove_all(work_ + "/demo");
  unlink((work_ + "/demo.exe").c_str());
  expect_fails_and_keeps("demo.exe", signed_with("x"),
                         "demo.exe: data follows the archive's end at byte " +
                             std::to_string(512 + rar5.size()) + "\n");
}

// bsdtar checks no CRC of a RAR 5 member stored as it is: one whose bytes
// are damaged comes out so and the run would succeed. It fails, naming the
// member, the archive kept.
TEST_F(LegacyTest, Rar5StoredMemberWithAWrongCrcFails) {
  SKIP_WITHOUT("unar lsar bsdtar script", "unar libarchive-tools bsdutils");
  std::string rar = rar5_archive(as_rar5(kRarTree));
  const size_t at = rar.find("gamma");
  ASSERT_NE(at, std::string::npos);
  rar[at] = 'G';
  expect_fails_and_keeps("demo.rar", rar,
                         "demo.rar: sub/c.txt... Checksum failed!");
}

// A set whose last volume is cut short fails, and -u keeps every volume.
TEST_F(LegacyTest, SetWithItsLastVolumeCutShortFails) {
  SKIP_WITHOUT("unar", "unar");
  const std::vector<rar_member> one(kRarTree.begin(), kRarTree.begin() + 2);
  const std::vector<rar_member> two(kRarTree.begin() + 2, kRarTree.end());
  for (const auto& [first, second, end] :
       { std::tuple<std::string, std::string, size_t>{
             rar_archive(one, 0x111, false), rar_archive(two, 0x11, true), 7 },
         { rar5_archive(as_rar5(one), 0, false),
           rar5_archive(as_rar5(two), 1, true), 8 } }) {
    for (const size_t keep :
         { second.size() / 2, second.size() - end, second.size() - 1 }) {
      SCOPED_TRACE(first.substr(0, 7) + std::to_string(keep));
      write_file(work_ + "/demo.part1.rar", first);
      write_file(work_ + "/demo.part2.rar", second.substr(0, keep));
      const run_result r = plix({ "-c", "-u", "demo.part1.rar" });
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(names(work_), "demo.part1.rar\ndemo.part2.rar\n") << r.err;
      EXPECT_TRUE(read_file(work_ + "/demo.part1.rar") == first);
    }
  }
}

// An ARJ set, opened from any of its volumes, comes out whole and goes
// whole under -u; a member named like a later volume comes out too, on
// both branches; a volume cut short fails and every volume stays.
TEST_F(LegacyTest, ArjSetsComeOutWhole) {
  SKIP_WITHOUT("arj script", "arj bsdutils");
  write_file(src_ + "/noise.bin", noise(150000));
  write_file(src_ + "/demo.a02", "inner demo.a02");
  const std::string set = root_ + "/set";
  make_dir(set);
  // The member named like the last volume lies in the first, so that it
  // comes out before arj reads that volume.
  sh(src_,
     "arj a -r -y -v60k \"$out\" demo.a02 a.txt 'with space.txt' 'sub/*' "
     "noise.bin >/dev/null && arj l \"$out\" | grep -q '^demo[.]a02 '",
     set + "/demo.arj");
  ASSERT_EQ(names(set), "demo.a01\ndemo.a02\ndemo.arj\n");
  const std::string expected = tree(src_);
  for (const char* operand : { "demo.arj", "demo.a02" }) {
    SCOPED_TRACE(operand);
    sh(set, "cp -- * \"$out\"", work_);
    expect_set_extracts(operand, expected);
    sh(set, "cp -- * \"$out\"", work_);
    const run_result t = plix_on_terminal({ operand });
    EXPECT_EQ(t.status, 0) << t.out;
    EXPECT_EQ(tree(work_ + "/demo"), expected) << t.out;
    remove_all(work_ + "/demo");
    EXPECT_EQ(names(work_), "demo.a01\ndemo.a02\ndemo.arj\n");
    EXPECT_TRUE(read_file(work_ + "/demo.a02") == read_file(set + "/demo.a02"));
    remove_all(work_);
    make_dir(work_);
  }
  sh(set, "cp -- * \"$out\" && head -c 30000 demo.a01 >\"$out/demo.a01\"",
     work_);
  const run_result r = plix({ "-c", "-u", "demo.arj" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "demo.a01: cut short: the archive's end is missing\n"
            "plix: could not extract archive: demo.arj\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(names(work_), "demo.a01\ndemo.a02\ndemo.arj\n");
}

// A member named like its archive comes out whole, through unar (RAR 4,
// ARC, Zoo, ALZip), bsdtar (RAR 5, LHA), lhasa (PMarc's method), arj and
// unace, and the archive stays as it was.
TEST_F(LegacyTest, MemberNamedLikeTheArchiveComesOutWhole) {
  SKIP_WITHOUT("unar bsdtar lhasa arj unace 7zz script",
               "unar libarchive-tools lhasa arj unace 7zip bsdutils");
  // kTree with the member, in the order tree() sorts them.
  const auto with = [](const std::string& name) {
    return "a.txt=alpha\n" + name + "=inner " + name + "\n" +
           kTree.substr(kTree.find('\n') + 1);
  };
  const std::string rar_tree = with("demo.rar");
  write_file(src_ + "/demo.arj", "inner demo.arj");
  const struct {
    const char* name;
    std::string bytes;
    std::string expected;
  } rows[] = {
    { "demo.rar", rar_archive(with_member(kRarTree, "demo.rar"), 0, true),
      rar_tree },
    { "demo.rar", rar5_archive(as_rar5(with_member(kRarTree, "demo.rar"))),
      rar_tree },
    { "demo.cbr", rar_archive(with_member(kRarTree, "demo.cbr"), 0, true),
      with("demo.cbr") },
    { "demo.lzh", lzh_archive(with_member(kLzhTree, "demo.lzh")),
      with("demo.lzh") },
    { "demo.lha", lzh_archive(with_member(kLzhTree, "demo.lha")),
      with("demo.lha") },
    { "demo.lzh", lzh_archive(with_member(kLzhTree, "demo.lzh"), 'M', "-pm0-"),
      with("demo.lzh") },
    { "demo.arj", made(kArjTree, "arj"), with("demo.arj") },
    { "demo.arc", arc_archive(with_member(kFlatTree, "demo.arc")),
      kFlat + "demo.arc=inner demo.arc\n" },
    { "demo.pak", arc_archive(with_member(kFlatTree, "demo.pak")),
      kFlat + "demo.pak=inner demo.pak\n" },
    { "demo.lzs", lzh_archive(with_member(kLzhTree, "demo.lzs"), 'M', "-lz4-"),
      with("demo.lzs") },
    { "demo.pma", lzh_archive(with_member(kLzhTree, "demo.pma"), 'M', "-pm0-"),
      with("demo.pma") },
    { "demo.zoo", zoo_archive(with_member(kFlatTree, "demo.zoo")),
      kFlat + "demo.zoo=inner demo.zoo\n" },
    { "demo.alz", alz_archive(with_member(kRarTree, "demo.alz")),
      with("demo.alz") },
    { "demo.sit", sit_archive(with_member(kSitTree, "demo.sit")),
      with("demo.sit") },
    { "demo.ace", ace_archive(with_member(kRarTree, "demo.ace")),
      with("demo.ace") },
    { "demo.lzx", lzx_archive(with_member(kLzhTree, "demo.lzx")),
      with("demo.lzx") },
    { "demo.cpt", cpt_archive(with_member(kSitTree, "demo.cpt")),
      with("demo.cpt") },
    { "demo.sitx", sitx_archive(with_member(kSitTree, "demo.sitx")),
      with("demo.sitx") },
    // Behind a program, where the wrapper reads a copy or a pipe.
    { "demo.exe",
      program_stub() + rar5_archive(as_rar5(with_member(kRarTree, "demo.exe"))),
      with("demo.exe") },
    { "demo.exe",
      program_stub() + rar_archive(with_member(kRarTree, "demo.exe"), 0, true),
      with("demo.exe") },
    { "demo.exe",
      program_stub() + lzh_archive(with_member(kLzhTree, "demo.exe")),
      with("demo.exe") },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + row.bytes.substr(0, 7));
    expect_member_named_like_archive(row.name, row.bytes, "demo", row.expected);
  }
}

// Two members of one name would silently come out as one, the later: the
// run fails instead, naming them where the tool lists what it made, and -u
// keeps the archive.
TEST_F(LegacyTest, MembersOfOneNameFailTheRun) {
  SKIP_WITHOUT("bsdtar lhasa arj unace unar script",
               "libarchive-tools lhasa arj unace unar bsdutils");
  // arj -e stores names without their directories.
  write_file(src_ + "/sub/a.txt", "other");
  sh(src_, "arj a -e \"$out\" a.txt sub/a.txt >/dev/null", root_ + "/dup.arj");
  const struct {
    const char* name;
    std::string bytes;
    const char* said;
  } rows[] = {
    { "demo.lzh", lzh_archive(with_member(kLzhTree, "a.txt")),
      "demo.lzh: two members are named a.txt\n" },
    { "demo.lzh", lzh_archive(with_member(kLzhTree, "a.txt"), 'M', "-pm0-"),
      "demo.lzh: two members are named alike (lhasa stopped before replacing "
      "one)\n" },
    { "demo.rar", rar5_archive(as_rar5(with_member(kRarTree, "a.txt"))),
      "demo.rar: two members are named a.txt\n" },
    { "demo.arj", read_file(root_ + "/dup.arj"),
      "demo.arj: two members are named a.txt\n" },
    { "demo.ace", ace_archive(with_member(kRarTree, "sub\\c.txt")),
      "demo.ace: two members are named sub/c.txt\n" },
    // A directory that a file of its name keeps unace from making.
    { "demo.ace",
      ace_archive({ { "a.txt", "alpha", S_IFREG | 0644 },
                    { "a.txt", "", S_IFDIR | 0755 } }),
      "demo.ace: two members are named a.txt\n" },
    { "demo.lzx", lzx_archive(with_member(kLzhTree, "a.txt")),
      "demo.lzx: two members are named a.txt\n" },
    { "demo.cpt", cpt_archive(with_member(kSitTree, "a.txt")),
      "demo.cpt: two members are named a.txt\n" },
    { "demo.arc", arc_archive(with_member(kFlatTree, "a.txt")),
      "demo.arc: two members are named a.txt\n" },
    { "demo.zoo", zoo_archive(with_member(kFlatTree, "a.txt")),
      "demo.zoo: two members are named a.txt\n" },
    { "demo.alz", alz_archive(with_member(kRarTree, "sub\\c.txt")),
      "demo.alz: two members are named sub/c.txt\n" },
    { "demo.sit", sit_archive(with_member(kSitTree, "a.txt")),
      "demo.sit: two members are named a.txt\n" },
    { "demo.sitx", sitx_archive(with_member(kSitTree, "a.txt")),
      "demo.sitx: two members are named a.txt\n" },
    // A name at the top holding "/", which unar writes with "_".
    { "demo.sitx",
      sitx_archive(with_member(with_member(kSitTree, "x_y.txt"), "x/y.txt")),
      "demo.sitx: two members came out as one file\n" },
    { "demo.rar", rar_archive(with_member(kRarTree, "a.txt"), 0, true),
      "demo.rar: two members are named a.txt\n" },
    // Names unar writes as one path: a leading "/" dropped, "x/.." taken
    // back, ".." left as a folder "__Parent__"; in ARC, whose names are one
    // component, "/" written as "_".
    { "demo.rar", rar_archive(with_member(kRarTree, "\\a.txt"), 0, true),
      "demo.rar: two members are named a.txt\n" },
    { "demo.alz", alz_archive(with_member(kRarTree, "sub\\..\\a.txt")),
      "demo.alz: two members are named a.txt\n" },
    { "demo.lzx",
      lzx_archive(with_member(with_member(kLzhTree, "/../../c.txt"),
                              "__Parent__/c.txt")),
      "demo.lzx: two members are named __Parent__/c.txt\n" },
    { "demo.arc",
      arc_archive(with_member(with_member(kFlatTree, "_a.txt"), "/a.txt")),
      "demo.arc: two members are named _a.txt\n" },
    // In Zoo, whose names are paths or single components alike, "/a.txt"
    // comes out as _a.txt too.
    { "demo.zoo",
      zoo_archive(with_member(with_member(kFlatTree, "_a.txt"), "/a.txt")),
      "demo.zoo: two members came out as one file\n" },
    // The archive's name as it is, its backslash no escape.
    { "new\\tab.zoo", zoo_archive(with_member(kFlatTree, "a.txt")),
      "new\\tab.zoo: two members are named a.txt\n" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + row.bytes.substr(0, 7));
    expect_fails_and_keeps(row.name, row.bytes, row.said);
  }
  // Names that only look alike come out side by side: in ARC "/a.txt" is
  // _a.txt, and in RAR "./x/../a.txt" (unar keeps a name holding both "."
  // and ".." as it is) lands below a folder of its own.
  const struct {
    const char* name;
    std::string bytes;
    size_t files;
  } apart[] = {
    { "demo.arc", arc_archive(with_member(kFlatTree, "/a.txt")), 4 },
    { "demo.rar",
      rar_archive(with_member(kRarTree, ".\\x\\..\\a.txt"), 0, true), 4 },
  };
  for (const auto& row : apart) {
    SCOPED_TRACE(row.name);
    write_file(work_ + "/" + row.name, row.bytes);
    const run_result r = plix({ row.name });
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "demo/\n");
    EXPECT_EQ(r.status, 0);
    sh(work_, "test \"$(find demo -type f | wc -l)\" -eq " +
                  std::to_string(row.files));
    remove_all(work_ + "/demo");
    unlink((work_ + "/" + row.name).c_str());
  }
}

// In a set, members named like the volumes come out whole too, and every
// volume stays as it was.
TEST_F(LegacyTest, MembersNamedLikeTheVolumesOfASetComeOutWhole) {
  SKIP_WITHOUT("unar script", "unar bsdutils");
  const std::vector<rar_member> one = {
    { "a.txt", "alpha", S_IFREG | 0644 },
    { "demo.part1.rar", "inner one", S_IFREG | 0644 },
  };
  const std::vector<rar_member> two = {
    { "demo.part2.rar", "inner two", S_IFREG | 0644 },
    { ".hidden", "hidden", S_IFREG | 0644 },
  };
  const std::string expected =
      ".hidden=hidden\na.txt=alpha\ndemo.part1.rar=inner one\n"
      "demo.part2.rar=inner two\n";
  for (const auto& [first, second] :
       { std::pair<std::string, std::string>{ rar_archive(one, 0x111, false),
                                              rar_archive(two, 0x11, true) },
         { rar5_archive(as_rar5(one), 0, false),
           rar5_archive(as_rar5(two), 1, true) } }) {
    for (const bool terminal : { false, true }) {
      SCOPED_TRACE(std::string(terminal ? "terminal " : "no terminal ") +
                   first.substr(0, 7));
      write_file(work_ + "/demo.part1.rar", first);
      write_file(work_ + "/demo.part2.rar", second);
      expect_succeeds(terminal, { "demo.part2.rar" }, "demo/");
      EXPECT_EQ(tree(work_ + "/demo"), expected);
      EXPECT_TRUE(read_file(work_ + "/demo.part1.rar") == first);
      EXPECT_TRUE(read_file(work_ + "/demo.part2.rar") == second);
      remove_all(work_ + "/demo");
    }
  }
}

// Run unprivileged: a file of mode 000 and a directory of mode 0500 come
// out, and their owner can read and remove them. (ARC and Zoo archives
// hold no modes.)
TEST_F(LegacyTest, OwnerCanRemoveWhatCameOut) {
  SKIP_WITHOUT("unar bsdtar lhasa arj setpriv",
               "unar libarchive-tools lhasa arj util-linux");
  make_dir(src_ + "/ro");
  write_file(src_ + "/ro/c.txt", "gamma", 0400);
  write_file(src_ + "/locked.txt", "locked", 0000);
  const std::string arj = made(
      "chmod 0500 ro && arj a -r -y \"$out\" a.txt locked.txt ro >/dev/null",
      "arj");
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
    { "demo.rar", rar_archive(rar_names(kLocked), 0, true) },
    { "rar5.rar", rar5_archive(as_rar5(kLocked)) },
    { "demo.cbr", rar_archive(rar_names(kLocked), 0, true) },
    { "demo.lzh", lzh_archive(files_only(kLocked)) },
    { "demo.lha", lzh_archive(files_only(kLocked)) },
    { "pmarc.lzh", lzh_archive(files_only(kLocked), 'U', "-pm0-") },
    { "demo.arj", arj },
  };
  if (!run_unprivileged()) {
    GTEST_SKIP() << "needs root, to run as another user";
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = row.name;
    expect_owner_can_remove(name, row.bytes,
                            name.substr(0, name.find('.')) + "/");
    unlink((work_ + "/" + name).c_str());
  }
}

// What md5sum says of the members of rar5_solid.rar, as they should be.
constexpr char kSolidSums[] =
    "2e01b70f6711145cfd2e52ed8b844060  test.bin\n"
    "b0ee823da852a3d713823eb5d04760bb  test1.bin\n"
    "dbd7c92b813bf96e9a78e87f18e2b7b9  test2.bin\n"
    "47e419033b015612ca7e745e6f901520  test3.bin\n"
    "067610695188b994e2dec3b4543e62e6  test4.bin\n"
    "b3e8652a5d66dc60fd78d720e21ec008  test5.bin\n"
    "c7333a188fb1d2bf893bd5d7d7764879  test6.bin\n";

// A solid RAR 5 archive, which unar 1.10 leaves part-way with empty files:
// every member whole.
TEST_F(LegacyTest, SolidRar5ComesOutWhole) {
  SKIP_WITHOUT("bsdtar md5sum", "libarchive-tools coreutils");
  write_file(
      work_ + "/solid.rar",
      read_file(PLIX_WRAPPERS_DIR "/../tests/wrappers/data/rar5_solid.rar"));
  const run_result r = plix({ "solid.rar" });
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "solid/\n");
  EXPECT_EQ(r.status, 0);
  const run_result sums =
      run_program({ "/bin/sh", "-c", "md5sum *" }, work_ + "/solid", env_);
  EXPECT_EQ(sums.out, kSolidSums);
}

// A solid RAR 5 set, which unar 1.10 fails too: bsdtar reads it whole,
// named by any of its volumes, whether they are numbered .part1.rar,
// .part01.rar or .rar, .r00; files split between volumes included. With a
// volume missing the run fails, and -u keeps the others.
TEST_F(LegacyTest, SolidRar5SetsComeOutWhole) {
  SKIP_WITHOUT("bsdtar unar md5sum", "libarchive-tools unar coreutils");
  const std::string solid =
      read_file(PLIX_WRAPPERS_DIR "/../tests/wrappers/data/rar5_solid.rar");
  const std::vector<std::string> two = rar5_set(solid, { { "test1.bin", 64 } });
  const std::vector<std::string> three =
      rar5_set(solid, { { "test.bin", 200 }, { "test3.bin", 20 } });
  ASSERT_EQ(two.size(), 2u);
  ASSERT_EQ(three.size(), 3u);
  const struct {
    std::vector<std::string> names;
    const std::vector<std::string>& volumes;
    const char* named;
  } rows[] = {
    { { "solid.part1.rar", "solid.part2.rar" }, two, "solid.part2.rar" },
    { { "solid.part01.rar", "solid.part02.rar", "solid.part03.rar" },
      three,
      "solid.part01.rar" },
    { { "solid.rar", "solid.r00", "solid.r01" }, three, "solid.r01" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.names.back());
    for (size_t i = 0; i < row.names.size(); ++i) {
      write_file(work_ + "/" + row.names[i], row.volumes[i]);
    }
    const run_result r = plix({ row.named });
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "solid/\n");
    EXPECT_EQ(r.status, 0);
    const run_result sums =
        run_program({ "/bin/sh", "-c", "md5sum *" }, work_ + "/solid", env_);
    EXPECT_EQ(sums.out, kSolidSums);
    for (size_t i = 0; i < row.names.size(); ++i) {
      EXPECT_TRUE(read_file(work_ + "/" + row.names[i]) == row.volumes[i]);
    }
    remove_all(work_ + "/solid");

    for (const std::string& name : row.names) {
      unlink((work_ + "/" + name).c_str());
    }
  }
}

// A set with a volume missing fails, before or after the one named, and
// -u keeps the others: unar may read a set up to the gap and stop there
// without a word.
TEST_F(LegacyTest, SetWithAVolumeMissingFails) {
  SKIP_WITHOUT("bsdtar unar", "libarchive-tools unar");
  const std::vector<rar_member> one(kRarTree.begin(), kRarTree.begin() + 1);
  const std::vector<rar_member> two(kRarTree.begin() + 1, kRarTree.begin() + 3);
  const std::vector<rar_member> three(kRarTree.begin() + 3, kRarTree.end());
  const std::vector<std::string> rar4 = { rar_archive(one, 0x111, false),
                                          rar_archive(two, 0x11, false),
                                          rar_archive(three, 0x11, true) };
  const std::vector<std::string> old_rar4 = { rar_archive(one, 0x101, false),
                                              rar_archive(two, 0x01, false),
                                              rar_archive(three, 0x01, true) };
  const std::vector<std::string> rar5 = {
    rar5_archive(as_rar5(one), 0, false), rar5_archive(as_rar5(two), 1, false),
    rar5_archive(as_rar5(three), 2, true)
  };
  const struct {
    std::vector<std::string> names;
    const std::vector<std::string>& volumes;
  } rows[] = {
    { { "demo.part1.rar", "demo.part2.rar", "demo.part3.rar" }, rar4 },
    { { "demo.rar", "demo.r00", "demo.r01" }, old_rar4 },
    { { "demo.part1.rar", "demo.part2.rar", "demo.part3.rar" }, rar5 },
  };
  for (const auto& row : rows) {
    // Whole, the set comes out.
    for (size_t i = 0; i < 3; ++i) {
      write_file(work_ + "/" + row.names[i], row.volumes[i]);
    }
    expect_extracts({ row.names[2] }, "demo/", kTree);
    remove_all(work_ + "/demo");
    for (const size_t gone : { 1, 0 }) {
      SCOPED_TRACE(row.names[gone] + " missing, " +
                   row.volumes[0].substr(0, 7));
      unlink((work_ + "/" + row.names[gone]).c_str());
      const run_result r = plix({ "-c", "-u", row.names[2] });
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, row.names[2] +
                           ": a volume of the set is missing\n"
                           "plix: could not extract archive: " +
                           row.names[2] + "\n");
      std::vector<std::string> left = row.names;
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(gone));
      std::sort(left.begin(), left.end());
      std::string kept;
      for (const std::string& name : left) {
        kept += name + "\n";
      }
      EXPECT_EQ(names(work_), kept);
      write_file(work_ + "/" + row.names[gone], row.volumes[gone]);
    }
    for (const std::string& name : row.names) {
      unlink((work_ + "/" + name).c_str());
    }
  }
}

// Past .r99, a set in the old naming goes on with .s00, .s01, ..., as RAR
// 4 and RAR 5 alike name their volumes: a set of 102 comes out whole, RAR 4
// through unar and RAR 5 through bsdtar, named by its last volume, and -u
// removes every volume; with one gone, it fails and -u keeps the others.
TEST_F(LegacyTest, OldStyleRarSetsGoOnPastR99) {
  SKIP_WITHOUT("bsdtar unar", "libarchive-tools unar");
  std::vector<std::string> set = { "demo.rar" };
  for (int i = 0; i < 101; ++i) {
    set.push_back(std::string("demo.") + "rs"[i / 100] +
                  std::to_string(100 + i % 100).substr(1));
  }
  std::vector<std::string> rar4;
  std::vector<std::string> rar5;
  std::string expected;
  for (size_t i = 0; i < set.size(); ++i) {
    const std::vector<rar_member> one = { { "f" + std::to_string(100 + i),
                                            set[i], S_IFREG | 0644 } };
    const bool last = i + 1 == set.size();
    rar4.push_back(rar_archive(one, i == 0 ? 0x101 : 0x01, last));
    rar5.push_back(rar5_archive(as_rar5(one), static_cast<int>(i), last));
    expected += one[0].name + "=" + set[i] + "\n";
  }
  ASSERT_EQ(set.back(), "demo.s00");
  // Alone, a file of such a name that is no RAR volume fails as such.
  write_file(work_ + "/boot.s19", "S00600004844521B\nS9030000FC\n");
  const run_result s = plix({ "-u", "boot.s19" });
  EXPECT_EQ(s.err,
            "boot.s19: not a RAR volume\n"
            "plix: could not extract archive: boot.s19\n");
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(names(work_), "boot.s19\n");
  unlink((work_ + "/boot.s19").c_str());
  const std::string gone = "demo.r50";
  for (const std::vector<std::string>* volumes : { &rar4, &rar5 }) {
    SCOPED_TRACE(volumes->front().substr(0, 7));
    for (size_t i = 0; i < set.size(); ++i) {
      write_file(work_ + "/" + set[i], (*volumes)[i]);
    }
    expect_set_extracts("demo.s00", expected);

    std::vector<std::string> left;
    for (size_t i = 0; i < set.size(); ++i) {
      write_file(work_ + "/" + set[i], (*volumes)[i]);
      if (set[i] != gone) {
        left.push_back(set[i]);
      }
    }
    std::sort(left.begin(), left.end());
    std::string kept;
    for (const std::string& name : left) {
      kept += name + "\n";
    }
    unlink((work_ + "/" + gone).c_str());
    const run_result r = plix({ "-c", "-u", "demo.s00" });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "demo.s00: a volume of the set is missing\n"
              "plix: could not extract archive: demo.s00\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(names(work_), kept);
    remove_all(work_);
    make_dir(work_);
  }
}

// A file beside an archive that is only named like a further volume of its
// set (a snapshot game.z80 beside game.zip) fails the run, whichever of the
// two is named, so that -u never removes it with the archive; without it
// the archive comes out.
TEST_F(LegacyTest, FilesNamedLikeFurtherVolumesAreNotTakenForThem) {
  SKIP_WITHOUT("unar bsdtar arj zip unzip unace",
               "unar libarchive-tools arj zip unzip unace");
  const std::string snapshot = noise(300);
  // The last volume of another set of the same name.
  const std::string other_rar =
      rar_archive({ { "other.txt", "other", S_IFREG | 0644 } }, 0x01, true);
  const struct {
    const char* archive;
    std::string bytes;
    const char* beside;
    const char* operand;
    const char* said;
    std::string beside_bytes = {};
  } rows[] = {
    { "game.zip", made("zip -q -r \"$out\" .", "zip"), "game.z80", "game.zip",
      "game.z80: not a volume of this set (there is no game.z79 before it)\n" },
    { "game.zip", made("zip -q -r \"$out\" .", "zip"), "game.z80", "game.z80",
      "game.z80: not a volume of this set (there is no game.z79 before it)\n" },
    { "game.arj", made(kArjTree, "arj"), "game.a26", "game.arj",
      "game.a26: not a volume of this set (there is no game.a25 before it)\n" },
    { "boot.rar", rar_archive(kRarTree, 0, true), "boot.s19", "boot.rar",
      "boot.s19: not a RAR volume\n" },
    // Named like the first further volume, beside an archive whole in
    // itself.
    { "game.zip", made("zip -q -r \"$out\" .", "zip"), "game.z01", "game.zip",
      "game.z01: not a volume of this set (game.zip is an archive of its "
      "own)\n" },
    { "game.arj", made(kArjTree, "arj"), "game.a01", "game.arj",
      "game.a01: not a volume of this set (game.arj is an archive of its "
      "own)\n" },
    { "demo.rar", rar_archive(kRarTree, 0, true), "demo.r00", "demo.rar",
      "demo.r00: not a volume of this set (demo.rar is an archive of its "
      "own)\n",
      other_rar },
    { "demo.rar", rar_archive(kRarTree, 0, true), "demo.s00", "demo.rar",
      "demo.rar: a volume of the set is missing\n", other_rar },
    { "demo.ace", ace_archive(kRarTree), "demo.c00", "demo.ace",
      "demo.c00: not a volume of this set (demo.ace is an archive of its "
      "own)\n",
      ace_archive({ { "other.txt", "other", S_IFREG | 0644 } }) },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.archive) + " beside " + row.beside);
    write_file(work_ + "/" + row.archive, row.bytes);
    const std::string& neighbour =
        row.beside_bytes.empty() ? snapshot : row.beside_bytes;
    write_file(work_ + "/" + row.beside, neighbour);
    const run_result r = plix({ "-c", "-u", row.operand });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(row.said) +
                         "plix: could not extract archive: " + row.operand +
                         "\n");
    EXPECT_EQ(r.status, 1);
    const std::string archive = row.archive;
    const std::string beside = row.beside;
    EXPECT_EQ(names(work_), std::min(archive, beside) + "\n" +
                                std::max(archive, beside) + "\n");
    EXPECT_TRUE(read_file(work_ + "/" + row.archive) == row.bytes);
    EXPECT_TRUE(read_file(work_ + "/" + row.beside) == neighbour);

    unlink((work_ + "/" + row.beside).c_str());
    if (std::string(row.operand) == row.archive) {
      const run_result alone = plix({ "-c", "-u", row.archive });
      EXPECT_EQ(alone.status, 0) << alone.err;
    }
    remove_all(work_);
    make_dir(work_);
  }
}

// Where bsdtar is missing (or cannot read a set, encrypted for one), unar
// reads a RAR 5 set whole under either naming: given NAME.rar alone, it
// reads that volume only.
TEST_F(LegacyTest, Rar5SetsComeOutWholeThroughUnar) {
  SKIP_WITHOUT("unar", "unar");
  for (const char* tool : { "unar", "cat", "rm", "mv", "rmdir", "chmod", "od",
                            "tail", "head", "awk", "ln", "mkdir" }) {
    ASSERT_EQ(symlink(("/usr/bin/" + std::string(tool)).c_str(),
                      (bin_ + "/" + tool).c_str()),
              0);
  }
  env_["PATH"] = bin_;
  const std::vector<rar_member> one(kRarTree.begin(), kRarTree.begin() + 1);
  const std::vector<rar_member> two(kRarTree.begin() + 1, kRarTree.begin() + 3);
  const std::vector<rar_member> three(kRarTree.begin() + 3, kRarTree.end());
  const std::string volumes[] = { rar5_archive(as_rar5(one), 0, false),
                                  rar5_archive(as_rar5(two), 1, false),
                                  rar5_archive(as_rar5(three), 2, true) };
  for (const auto& set :
       { std::vector<std::string>{ "demo.rar", "demo.r00", "demo.r01" },
         std::vector<std::string>{ "demo.part1.rar", "demo.part2.rar",
                                   "demo.part3.rar" } }) {
    SCOPED_TRACE(set[0]);
    for (size_t i = 0; i < set.size(); ++i) {
      write_file(work_ + "/" + set[i], volumes[i]);
    }
    expect_set_extracts(set[1], kTree);
  }
}

// Two members of one name in a RAR set fail it, as in a single archive,
// under either naming: a RAR 5 set through bsdtar's listing, a RAR 4 set
// through unar's, which let the later replace the earlier. -u keeps the
// volumes.
TEST_F(LegacyTest, RarSetWithAMemberNamedTwiceFails) {
  SKIP_WITHOUT("bsdtar unar", "libarchive-tools unar");
  const std::vector<rar_member> one = { { "a.txt", "alpha", S_IFREG | 0644 },
                                        { "b.txt", "beta", S_IFREG | 0644 } };
  const std::vector<rar_member> two = { { "a.txt", "other", S_IFREG | 0644 },
                                        { "c.txt", "gamma", S_IFREG | 0644 } };
  const std::vector<std::string> rar5 = { rar5_archive(as_rar5(one), 0, false),
                                          rar5_archive(as_rar5(two), 1, true) };
  const std::vector<std::string> rar4 = { rar_archive(one, 0x111, false),
                                          rar_archive(two, 0x11, true) };
  const std::vector<std::string> old_rar4 = { rar_archive(one, 0x101, false),
                                              rar_archive(two, 0x01, true) };
  const std::vector<std::string> dotted = { "demo.rar", "demo.r00" };
  const std::vector<std::string> parts = { "demo.part1.rar", "demo.part2.rar" };
  for (const auto& [set, volumes] :
       { std::pair{ dotted, rar5 }, std::pair{ parts, rar5 },
         std::pair{ parts, rar4 }, std::pair{ dotted, old_rar4 } }) {
    SCOPED_TRACE(set[0] + " " + volumes[0].substr(0, 7));
    for (size_t i = 0; i < set.size(); ++i) {
      write_file(work_ + "/" + set[i], volumes[i]);
    }
    const run_result r = plix({ "-c", "-u", set[1] });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, set[0] + ": two members are named a.txt\n" +
                         "plix: could not extract archive: " + set[1] + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(names(work_), std::min(set[0], set[1]) + "\n" +
                                std::max(set[0], set[1]) + "\n");
    for (size_t i = 0; i < set.size(); ++i) {
      EXPECT_TRUE(read_file(work_ + "/" + set[i]) == volumes[i]);
      unlink((work_ + "/" + set[i]).c_str());
    }
  }
}

// RAR 5 through bsdtar, and comic books in RAR 4, RAR 5 or the zip that
// many of them really are, under a plain name and an upper-case one with a
// space: every byte, nothing said, and under -v each member named.
TEST_F(LegacyTest, Rar5AndComicBooksExtractEveryByteAndList) {
  SKIP_WITHOUT("bsdtar unar zip", "libarchive-tools unar zip");
  const struct {
    const char* ext;
    std::string bytes;
  } rows[] = {
    { "rar", rar5_archive(as_rar5(kRarTree)) },
    { "cbr", rar5_archive(as_rar5(kRarTree)) },
    { "cbr", rar_archive(kRarTree, 0, true) },
    { "cbr", made("zip -qr \"$out\" *", "zip") },
  };
  for (const auto& row : rows) {
    for (const std::string stem : { "demo", "My Demo" }) {
      const std::string name =
          stem + "." + (stem == "demo" ? std::string(row.ext) : upper(row.ext));
      SCOPED_TRACE(name + " " + row.bytes.substr(0, 7));
      write_file(work_ + "/" + name, row.bytes);
      expect_extracts_listing(name, stem, kTree);
      unlink((work_ + "/" + name).c_str());
    }
  }
}

// RAR 5 links come out as the archive has them: a hard link as a second
// name of its file (unar 1.10 makes a symbolic link of it), a symbolic link
// with its target, also through a name with "..".
TEST_F(LegacyTest, Rar5LinksComeOutAsStored) {
  SKIP_WITHOUT("bsdtar", "libarchive-tools");
  write_file(work_ + "/links.rar",
             rar5_archive({ { "file.txt", "contents", S_IFREG | 0644 },
                            { "hard.txt", "file.txt", S_IFREG | 0644, 4 },
                            { "sub", "", S_IFDIR | 0755 },
                            { "sub/up", "../file.txt", S_IFLNK | 0777 } }));
  const run_result r = plix({ "links.rar" });
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "links/\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      tree(work_ + "/links"),
      "file.txt=contents\nhard.txt=contents\nsub/\nsub/up -> ../file.txt\n");
  struct stat file, hard;
  ASSERT_EQ(lstat((work_ + "/links/file.txt").c_str(), &file), 0);
  ASSERT_EQ(lstat((work_ + "/links/hard.txt").c_str(), &hard), 0);
  EXPECT_EQ(file.st_ino, hard.st_ino);
}

// A RAR 5 member stored as a copy of another (as rar -oi writes one) came
// out empty through bsdtar, a Windows junction as an empty folder, and a
// hard link that bsdtar cannot make (before its file, or to a member that
// is not there) as a symbolic link through unar, and the run succeeded:
// such an archive fails, and stays.
TEST_F(LegacyTest, Rar5CopiesJunctionsAndUnmadeHardLinksFail) {
  SKIP_WITHOUT("bsdtar unar script", "libarchive-tools unar bsdutils");
  const rar5_member file = { "file.txt", "contents", S_IFREG | 0644 };
  const struct {
    std::vector<rar5_member> members;
    const char* said;
  } rows[] = {
    { { file, { "copy.txt", "file.txt", S_IFREG | 0644, 5 } },
      "demo.rar: a member is stored as a copy of another, which neither "
      "bsdtar nor unar makes (it would come out empty, or as a link)\n" },
    { { file, { "junction", "C:\\Users", S_IFDIR | 0755, 3 } },
      "demo.rar: a member is a Windows junction (a link to a folder by its "
      "path on Windows), which bsdtar would make an empty folder of\n" },
    { { { "hard.txt", "file.txt", S_IFREG | 0644, 4 }, file },
      "demo.rar: bsdtar did not make its hard links, and unar would make "
      "them symbolic links\n" },
    { { file, { "hard.txt", "missing.txt", S_IFREG | 0644, 4 } },
      "demo.rar: bsdtar did not make its hard links, and unar would make "
      "them symbolic links\n" },
  };
  for (const auto& row : rows) {
    expect_fails_and_keeps("demo.rar", rar5_archive(row.members), row.said);
  }
}

// A name from Unix may begin as a drive letter does ("c:x") or with a
// backslash: bsdtar dropped that start of a RAR 5 name (and "c:x" then
// replaced "x"), and unar makes a folder ".-1" of the letter; what unar
// reads, a RAR 4 archive, fails, the archive kept.
TEST_F(LegacyTest, RarNamesLikeDriveLettersKeepTheirStartOrFail) {
  SKIP_WITHOUT("bsdtar unar script", "libarchive-tools unar bsdutils");
  write_file(work_ + "/drive.rar",
             rar5_archive({ { "c:x", "drive", S_IFREG | 0644 },
                            { "x", "plain", S_IFREG | 0644 },
                            { "\\lead", "backslash", S_IFREG | 0644 },
                            { "sub", "", S_IFDIR | 0755 },
                            { "sub/C:c:y", "twice", S_IFREG | 0644 } }));
  expect_extracts({ "drive.rar" }, "drive/",
                  "\\lead=backslash\nc:x=drive\nsub/\nsub/C:c:y=twice\n"
                  "x=plain\n");
  remove_all(work_);
  make_dir(work_);
  expect_fails_and_keeps(
      "drive.rar",
      rar_archive({ { "c:x", "drive", S_IFREG | 0644 },
                    { "x", "plain", S_IFREG | 0644 } },
                  0, true),
      "drive.rar: a member's name begins with a drive letter, which unar does "
      "not keep\n");
}

// A RAR 4 name stored without its Unicode form, from MS-DOS or Windows, is
// in MS-DOS's code page, 437 here: unar took "\x9a" for Windows' "\xc5\xa1"
// (an s with a caron), as its guess of the set was Windows' own.
TEST_F(LegacyTest, Rar4OemNamesComeOutInUtf8) {
  SKIP_WITHOUT("unar", "unar");
  const std::vector<rar_member> members = {
    { "\x9a"
      "ber stra\xe1"
      "e.txt",
      "uber", 0x20 },
    { "plain.txt", "plain", 0x20 },
  };
  for (const int host : { 0, 2 }) {  // MS-DOS, Windows
    for (const char* locale : { "C", "C.UTF-8" }) {
      SCOPED_TRACE(std::string(locale) + ", host " + std::to_string(host));
      env_["LANG"] = locale;
      write_file(work_ + "/oem.rar", rar_archive(members, 0, true, host));
      const run_result r = plix({ "oem.rar" });
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, "oem/\n");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(tree(work_ + "/oem"),
                "plain.txt=plain\n\xc3\x9c"
                "ber stra\xc3\x9f"
                "e.txt=uber\n");
      remove_all(work_ + "/oem");
      unlink((work_ + "/oem.rar").c_str());
    }
  }
}

// Names stored in Shift-JIS, as MS-DOS and Windows archivers wrote them,
// come out in UTF-8 whatever the caller's locale; the second name's
// second byte is a backslash, which must not split it.
TEST_F(LegacyTest, ShiftJisLhaNamesComeOutInUtf8) {
  SKIP_WITHOUT("bsdtar", "libarchive-tools");
  const std::string bytes =
      lzh_archive({ { "\x8a\xbf\x8e\x9a.txt", "kanji", S_IFREG | 0644 },
                    { "\x95\x5c.txt", "table", S_IFREG | 0644 } },
                  'M');
  for (const char* locale : { "C", "C.UTF-8" }) {
    SCOPED_TRACE(locale);
    env_["LANG"] = locale;
    write_file(work_ + "/sjis.lzh", bytes);
    const run_result r = plix({ "sjis.lzh" });
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "sjis/\n");
    EXPECT_EQ(tree(work_ + "/sjis"),
              "\xe6\xbc\xa2\xe5\xad\x97.txt=kanji\n\xe8\xa1\xa8.txt=table\n");
    remove_all(work_ + "/sjis");
  }
}

// Methods bsdtar lacks go to lhasa, such as PMarc's: the first header's
// method decides.
TEST_F(LegacyTest, LhaMethodsBsdtarLacksGoToLhasa) {
  SKIP_WITHOUT("bsdtar lhasa", "libarchive-tools lhasa");
  write_file(work_ + "/pmarc.lzh", lzh_archive(kLzhTree, 'M', "-pm0-"));
  expect_extracts({ "pmarc.lzh" }, "pmarc/", kTree);
}

// LHA with level 1 headers, stored, as LHarc for the Atari wrote it: a
// name's directories in the name itself, ended by "\\", and no extended
// header.
std::string lzh_level1(const std::vector<rar_member>& members) {
  std::string out;
  for (const rar_member& m : members) {
    std::string name = m.name;
    replace_all(name, "/", "\\");
    std::string head = "-lh0-";
    put(head, m.data.size(), 4);
    put(head, m.data.size(), 4);
    put(head, 0x50210000, 4);  // 2020-01-01, in MS-DOS form
    put(head, 0x20, 1);
    put(head, 1, 1);  // header level
    put(head, name.size(), 1);
    head += name;
    put(head, crc16(m.data), 2);
    head += 'a';      // Atari
    put(head, 0, 2);  // no extended header
    unsigned sum = 0;
    for (const unsigned char c : head) {
      sum += c;
    }
    std::string size;
    put(size, head.size(), 1);
    put(size, sum & 0xFF, 1);
    out += size + head + m.data;
  }
  return out + std::string(1, '\0');
}

// What bsdtar reads wrongly or not at all goes to lhasa, which reads it as
// the archivers that wrote it did: a level 1 name whose "\\" ends a
// directory (bsdtar keeps it in the name), and OS-9/68k's level 2 headers,
// whose size leaves out its own two bytes (bsdtar fails, and the headers'
// walk ended inside the data).
TEST_F(LegacyTest, LhaArchivesBsdtarMisreadsGoToLhasa) {
  SKIP_WITHOUT("bsdtar lhasa", "libarchive-tools lhasa");
  std::string os9 = lzh_archive(kLzhTree, 'K');
  for (size_t at = 0; os9[at] != '\0';) {
    const size_t size = static_cast<unsigned char>(os9[at]) +
                        static_cast<unsigned char>(os9[at + 1]) * 256;
    const size_t packed = static_cast<unsigned char>(os9[at + 7]);
    os9[at] = static_cast<char>(os9[at] - 2);
    os9[at + 27] = os9[at + 28] = '\0';  // the header's CRC, made again
    const uint16_t crc = crc16(os9.substr(at, size));
    os9[at + 27] = static_cast<char>(crc & 0xFF);
    os9[at + 28] = static_cast<char>(crc >> 8);
    at += size + packed;
  }
  const std::pair<const char*, std::string> rows[] = {
    { "level 1, Atari", lzh_level1(kLzhTree) },
    { "level 2, OS-9/68k", os9 },
  };
  for (const auto& [label, bytes] : rows) {
    SCOPED_TRACE(label);
    write_file(work_ + "/demo.lzh", bytes);
    expect_extracts({ "demo.lzh" }, "demo/", kTree);
    remove_all(work_ + "/demo");
    expect_fails_and_keeps("demo.lzh", bytes.substr(0, bytes.size() - 1),
                           "demo.lzh: cut short: the archive's end is missing");
  }
}

// lhasa stops without a word at a header whose CRC is wrong, having
// extracted what came before (nothing, at the first, which plix would call
// an empty archive): the run fails, the archive kept.
TEST_F(LegacyTest, LhaHeaderWithAWrongCrcFailsThroughLhasa) {
  SKIP_WITHOUT("lhasa script", "lhasa bsdutils");
  for (const char* name : { "a.txt", "with space.txt" }) {
    SCOPED_TRACE(name);
    std::string lzh = lzh_archive(kLzhTree, 'M', "-pm0-");
    const size_t at = lzh.find(name);
    ASSERT_NE(at, std::string::npos);
    lzh[at] = 'X';
    expect_fails_and_keeps("pmarc.lzh", lzh, "pmarc.lzh: a header is damaged");
  }
}

// lhasa checks a level 2 header's CRC only where the header holds one:
// one whose extended header of the CRC has a damaged type fails, read by
// lhasa first (PMarc's method) or after bsdtar refused it.
TEST_F(LegacyTest, LhaHeaderWhoseCrcIsGoneFails) {
  SKIP_WITHOUT("bsdtar lhasa script", "libarchive-tools lhasa bsdutils");
  for (const char* method : { "-pm0-", "-lh0-" }) {
    SCOPED_TRACE(method);
    std::string lzh = lzh_archive(kLzhTree, 'M', method);
    ASSERT_EQ(lzh[26], '\0');  // the type of the CRC's extended header
    lzh[26] = '\x80';
    expect_fails_and_keeps(
        "demo.lzh", lzh, "demo.lzh: a header is damaged: its CRC is missing\n");
  }
}

// Atari archivers write level 2 headers without a CRC, and a link (or a
// directory) has no data whose CRC would be checked: a damaged size of its
// data, which led to a byte 0 in the next header taken for the archive's
// end, fails instead of losing the members after it.
TEST_F(LegacyTest, LhaDirectoryHeaderWithDataFails) {
  SKIP_WITHOUT("bsdtar lhasa script", "libarchive-tools lhasa bsdutils");
  std::vector<rar_member> members = { { "l", "a.txt", S_IFLNK | 0777 } };
  members.insert(members.end(), kLzhTree.begin(), kLzhTree.end());
  std::string lzh = lzh_archive(members, 'a');
  // No CRC: its extended header's type is one that readers pass over.
  for (size_t at = 0; lzh[at] != '\0';) {
    lzh[at + 26] = '\x7f';
    at += static_cast<unsigned char>(lzh[at]) +
          static_cast<unsigned char>(lzh[at + 7]);
  }
  write_file(work_ + "/demo.lzh", lzh);
  expect_extracts({ "demo.lzh" }, "demo/",
                  "a.txt=alpha\nl -> a.txt\nsub/\nsub/c.txt=gamma\n"
                  "with space.txt=with space\n");
  remove_all(work_ + "/demo");
  ASSERT_EQ(lzh.substr(2, 5), "-lhd-");
  lzh[7] = 1;
  expect_fails_and_keeps("demo.lzh", lzh, "demo.lzh: a header is damaged\n");
}

// Each wrapper goes on to its next tool when the first is not installed:
// RAR 5 to unar without bsdtar, RAR 4 to bsdtar without unar, LHA to lhasa
// without bsdtar, ARC to nomarch without unar. PATH holds
// only the tools named and what the wrappers use beside them.
TEST_F(LegacyTest, ToolsFallBackInTheirOrder) {
  SKIP_WITHOUT("unar bsdtar lhasa nomarch",
               "unar libarchive-tools lhasa nomarch");
  for (const char* tool : { "unar", "lhasa", "cat", "rm", "mv", "rmdir",
                            "chmod", "od", "tail", "awk" }) {
    ASSERT_EQ(symlink(("/usr/bin/" + std::string(tool)).c_str(),
                      (bin_ + "/" + tool).c_str()),
              0);
  }
  env_["PATH"] = bin_;
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
    { "demo.rar", rar5_archive(as_rar5(kRarTree)) },
    { "demo.lzh", lzh_archive(kLzhTree) },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    write_file(work_ + "/" + row.name, row.bytes);
    expect_extracts({ row.name }, "demo/", kTree);
    remove_all(work_ + "/demo");
    unlink((work_ + "/" + row.name).c_str());
  }
  // RAR 4 without unar: bsdtar. ARC without unar: nomarch, keeping the
  // names' case.
  unlink((bin_ + "/unar").c_str());
  ASSERT_EQ(symlink("/usr/bin/bsdtar", (bin_ + "/bsdtar").c_str()), 0);
  write_file(work_ + "/demo.rar", rar_archive(kRarTree, 0, true));
  expect_extracts({ "demo.rar" }, "demo/", kTree);
  remove_all(work_ + "/demo");
  unlink((work_ + "/demo.rar").c_str());
  ASSERT_EQ(symlink("/usr/bin/nomarch", (bin_ + "/nomarch").c_str()), 0);
  write_file(work_ + "/demo.arc", arc_archive(kFlatTree));
  expect_extracts({ "demo.arc" }, "demo/", kFlat);
  remove_all(work_ + "/demo");
  unlink((work_ + "/demo.arc").c_str());
  // nomarch too lets a later member replace an earlier one of its name.
  expect_fails_and_keeps("demo.arc",
                         arc_archive(with_member(kFlatTree, "a.txt")),
                         "demo.arc: two members are named a.txt\n");
}

// A RAR 5 archive that bsdtar cannot read (its headers are encrypted) goes
// to unar, after what bsdtar left is gone, with the password from
// PLIX_PASSWORD; so does a RAR 4 archive. A stand-in for unar records what
// it was given and what it found, and names the format as unar does.
TEST_F(LegacyTest, RarPasswordsReachUnar) {
  SKIP_WITHOUT("bsdtar", "libarchive-tools");
  write_file(bin_ + "/unar",
             "#!/bin/sh\nprintf '%s|' \"$@\" >\"$ROOT/args\"\n"
             "ls -A >>\"$ROOT/args\"\necho out >out.txt\n"
             "echo 'enc.rar: RAR'\n",
             0755);
  env_["ROOT"] = root_;
  env_["PLIX_PASSWORD"] = "se cret";
  std::string kdf =
      vint(0) + vint(0) + std::string(1, '\x0f') + std::string(16, 's');
  const struct {
    const char* label;
    std::string bytes;
  } rows[] = {
    { "rar5", std::string("Rar!\x1a\x07\x01\x00", 8) + rar5_header(4, kdf) },
    { "rar4", rar_archive(kRarTree, 0, true) },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    write_file(work_ + "/enc.rar", row.bytes);
    const run_result r = plix({ "enc.rar" });
    EXPECT_EQ(r.out, "out.txt\n") << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(root_ + "/args"), "-D|-r|-nr|-p|se cret|/dev/fd/3|");
    unlink((work_ + "/out.txt").c_str());
  }
}

// An encrypted ARJ archive opens with PLIX_PASSWORD, which arj reads on
// its standard input; a wrong one fails.
TEST_F(LegacyTest, ArjPasswordFromTheEnvironment) {
  SKIP_WITHOUT("arj", "arj");
  sh(src_, "arj a -y -gsecret \"$out\" a.txt >/dev/null", work_ + "/enc.arj");
  env_["PLIX_PASSWORD"] = "secret";
  expect_extracts({ "enc.arj" }, "a.txt", "alpha");
  unlink((work_ + "/a.txt").c_str());
  env_["PLIX_PASSWORD"] = "wrong";
  const run_result r = plix({ "-c", "enc.arj" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(names(work_), "enc.arj\n");
}

// ALZip, StuffIt, ARC, Zoo, ACE (also as comic books), LZX and Compact Pro
// archives, under a
// plain name and an upper-case one with a space: every byte, nothing said;
// under -v each member named. ARC and Zoo hold no directories and short
// names.
TEST_F(LegacyTest, NewFormatsExtractEveryByteAndListUnderVerbose) {
  SKIP_WITHOUT("unar bsdtar lhasa unace", "unar libarchive-tools lhasa unace");
  const struct {
    const char* ext;
    std::string bytes;
  } rows[] = {
    // clang-format off
    { "alz", alz_archive(kRarTree) },
    { "sit", sit_archive(kSitTree) },
    { "arc", arc_archive(kFlatTree) },
    { "zoo", zoo_archive(kFlatTree) },
    // ARC as PAK names it; LHA as LArc and PMarc name theirs.
    { "pak", arc_archive(kFlatTree) },
    { "lzs", lzh_archive(kLzhTree, 'M', "-lz4-") },
    { "pma", lzh_archive(kLzhTree, 'M', "-pm0-") },
    { "ace", ace_archive(kRarTree) },
    { "cba", ace_archive(kRarTree) },
    { "lzx", lzx_archive(kLzhTree) },
    { "cpt", cpt_archive(kSitTree) },
    { "sitx", sitx_archive(kSitTree) },
    // clang-format on
  };
  for (const auto& row : rows) {
    const std::string ext = row.ext;
    const bool flat = ext == "arc" || ext == "zoo" || ext == "pak";
    for (const std::string stem : { "demo", "My Demo" }) {
      const std::string name = stem + "." + (stem == "demo" ? ext : upper(ext));
      SCOPED_TRACE(name);
      write_file(work_ + "/" + name, row.bytes);
      if (!flat) {
        expect_extracts_listing(name, stem, kTree);
        unlink((work_ + "/" + name).c_str());
        continue;
      }
      expect_extracts({ name }, stem + "/", kFlat);
      remove_all(work_ + "/" + stem);
      const run_result r = plix({ "-v", name });
      EXPECT_EQ(r.out, stem + "/\n");
      EXPECT_EQ(r.status, 0);
      for (const char* member : { "a.txt", "b c.txt", "C.TXT" }) {
        EXPECT_NE(r.err.find(member), std::string::npos) << member << r.err;
      }
      remove_all(work_ + "/" + stem);
      unlink((work_ + "/" + name).c_str());
    }
  }
}

// BinHex holds one file, which takes the output directory's place under
// its stored name, every byte of it (0x90, the escape, among them), or
// beside its resource fork as an AppleDouble file; a StuffIt archive
// inside comes out as that archive, one layer off; a download without an
// extension is taken by its content.
TEST_F(LegacyTest, BinHexGivesItsFileWholeOneLayerOff) {
  SKIP_WITHOUT("unar file", "unar file");
  const std::string data = noise(3000) + std::string("\x90\x90\0\x90", 4);
  for (const std::string name : { "demo.hqx", "My Demo.HQX", "download" }) {
    SCOPED_TRACE(name);
    write_file(work_ + "/" + name, hqx_archive("notes.txt", data));
    expect_extracts({ name }, "notes.txt", data);
    unlink((work_ + "/notes.txt").c_str());
    const run_result r = plix({ "-v", name });
    EXPECT_EQ(r.out, "notes.txt\n");
    EXPECT_NE(r.err.find("notes.txt"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names(work_), name + "\nnotes.txt\n");
    remove_all(work_);
    make_dir(work_);
  }

  write_file(work_ + "/demo.hqx", hqx_archive("notes.txt", data, "resource"));
  const run_result r = plix({ "demo.hqx" });
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "demo/\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(names(work_ + "/demo"), "notes.txt\nnotes.txt.rsrc\n");
  EXPECT_TRUE(read_file(work_ + "/demo/notes.txt") == data);
  const std::string fork = read_file(work_ + "/demo/notes.txt.rsrc");
  EXPECT_EQ(fork.substr(0, 4), std::string("\0\x05\x16\x07", 4));
  EXPECT_EQ(fork.substr(fork.size() - 8), "resource");
  remove_all(work_);
  make_dir(work_);

  const std::string sit = sit_archive(kSitTree);
  write_file(work_ + "/demo.sit.hqx", hqx_archive("demo.sit", sit));
  expect_extracts({ "demo.sit.hqx" }, "demo.sit", sit);
}

// What macutils' binhex writes, once its first line is the one every other
// BinHex tool writes and unar looks for.
TEST_F(LegacyTest, BinHexOfMacutilsComesOutWhole) {
  SKIP_WITHOUT("binhex unar", "macutils unar");
  const std::string data = noise(5000);
  write_file(src_ + "/notes.txt", data);
  sh(src_,
     "binhex -d notes.txt | sed '1s/.*/(This file must be converted with "
     "BinHex 4.0)/' >\"$out\"",
     work_ + "/demo.hqx");
  expect_extracts({ "demo.hqx" }, "notes.txt", data);
}

// BinHex stores a name in the Mac's character set, Mac OS Roman or, from a
// Japanese Mac, Shift-JIS: it comes out in UTF-8 whatever the locale. A
// text of two BinHex files fails: unar would give the first alone.
TEST_F(LegacyTest, BinHexNamesInUtf8AndOneFileOnly) {
  SKIP_WITHOUT("unar script", "unar bsdutils");
  env_["LC_ALL"] = "C";
  const struct {
    const char* stored;
    const char* result;
  } rows[] = {
    { "R\x8esum\x8e.txt", "R\xc3\xa9sum\xc3\xa9.txt" },
    { "Fichier \x8et\x8e", "Fichier \xc3\xa9t\xc3\xa9" },
    { "Read Me\xaa", "Read Me\xe2\x84\xa2" },
    { "\x93\xfa\x96{\x8c\xea\x82\xcc\x83t\x83@\x83"
      "C\x83\x8b",
      "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x95\xe3\x82\xa1"
      "\xe3\x82\xa4\xe3\x83\xab" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.result);
    write_file(work_ + "/demo.hqx", hqx_archive(row.stored, "inner"));
    expect_extracts({ "demo.hqx" }, row.result, "inner");
    remove_all(work_);
    make_dir(work_);
  }
  expect_fails_and_keeps(
      "demo.hqx",
      hqx_archive("one.txt", "first") + "\n" + hqx_archive("two.txt", "second"),
      "demo.hqx: holds several BinHex files, not one\n");
}

// Names with "..", absolute names and a member named like the archive:
// nothing outside the output directory changes, the archive included.
// (unace stops at a name with "..", so that one comes last.)
TEST_F(LegacyTest, HostileNamesStayInside) {
  SKIP_WITHOUT("unar unace", "unar unace");
  const std::vector<rar_member> flat = {
    { "../dd.txt", "dotdot", S_IFREG | 0644 },
    { "/abs.txt", "absolute", S_IFREG | 0644 },
  };
  const std::vector<rar_member> deep = {
    { "..\\dd.txt", "dotdot", S_IFREG | 0644 },
    { "\\abs.txt", "absolute", S_IFREG | 0644 },
    { "a\\..\\..\\up.txt", "up", S_IFREG | 0644 },
  };
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
    { "evil.arc", arc_archive(with_member(flat, "evil.arc")) },
    { "evil.pak", arc_archive(with_member(flat, "evil.pak")) },
    { "evil.zoo", zoo_archive(with_member(flat, "evil.zoo")) },
    { "evil.cpt",
      cpt_archive({ { "..", "", S_IFDIR | 0755 },
                    { "../dd.txt", "dotdot", S_IFREG | 0644 },
                    { "/abs.txt", "absolute", S_IFREG | 0644 },
                    { "evil.cpt", "inner evil.cpt", S_IFREG | 0644 } }) },
    { "evil.lzx", lzx_archive(with_member(with_member(flat, "a/../../up.txt"),
                                          "evil.lzx")) },
    { "evil.alz", alz_archive(with_member(deep, "evil.alz")) },
    { "evil.sitx",
      sitx_archive({ { "..", "", S_IFDIR | 0755 },
                     { "../dd.txt", "dotdot", S_IFREG | 0644 },
                     { "a/../../up.txt", "up", S_IFREG | 0644 },
                     { "/abs.txt", "absolute", S_IFREG | 0644 },
                     { "evil.sitx", "inner evil.sitx", S_IFREG | 0644 } }) },
    // A folder named "..", and a member named like the archive.
    { "evil.sit",
      sit_archive({ { "..", "", S_IFDIR | 0755 },
                    { "../dd.txt", "dotdot", S_IFREG | 0644 },
                    { "evil.sit", "inner evil.sit", S_IFREG | 0644 } }) },
    { "evil.ace",
      ace_archive({ { "evil.ace", "inner evil.ace", S_IFREG | 0644 },
                    { "\\abs.txt", "absolute", S_IFREG | 0644 },
                    { "/abs2.txt", "absolute", S_IFREG | 0644 },
                    { "a\\..\\..\\up.txt", "up", S_IFREG | 0644 } }) },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    write_file(work_ + "/" + row.name, row.bytes);
    const std::map<std::string, std::string> before = fingerprint(root_);
    const run_result r = plix({ row.name });
    EXPECT_EQ(r.out, "evil/\n") << r.err;
    EXPECT_EQ(changed_since(before, root_), std::vector<std::string>{});
    for (const auto& [path, print] : fingerprint(root_)) {
      EXPECT_TRUE(before.count(path) != 0 || path.rfind("work/evil/", 0) == 0 ||
                  path == "work/evil")
          << path;
    }
    EXPECT_EQ(read_file(work_ + "/evil/" + row.name),
              "inner " + std::string(row.name));
    remove_all(work_ + "/evil");
    unlink((work_ + "/" + row.name).c_str());
  }
  // BinHex holds one file, which comes out beside the archive under the
  // name unar makes of the stored one.
  const struct {
    const char* stored;
    const char* result;
  } files[] = {
    { "../dd.txt", ".._dd.txt" },
    { "/abs.txt", "_abs.txt" },
    { "evil.hqx", "1-evil.hqx" },
  };
  for (const auto& row : files) {
    SCOPED_TRACE(row.stored);
    const std::string bytes = hqx_archive(row.stored, "inner");
    write_file(work_ + "/evil.hqx", bytes);
    const std::map<std::string, std::string> before = fingerprint(root_);
    const run_result r = plix({ "evil.hqx" });
    EXPECT_EQ(r.out, std::string(row.result) + "\n") << r.err;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(changed_since(before, root_), std::vector<std::string>{});
    // Every name unar makes sorts before the archive's.
    EXPECT_EQ(names(work_), std::string(row.result) + "\nevil.hqx\n");
    EXPECT_EQ(read_file(work_ + "/" + row.result), "inner");
    EXPECT_TRUE(read_file(work_ + "/evil.hqx") == bytes);
    remove_all(work_);
    make_dir(work_);
  }
}

// An ACE set comes out whole, named by either volume, a file cut between
// the two included, and -u removes both; with a volume missing or cut
// short it fails, and so do a set whose first volume ends between two
// files, where unace stops without a word, and one with two members of a
// name. -u keeps the volumes.
TEST_F(LegacyTest, AceSetsComeOutWhole) {
  SKIP_WITHOUT("unace", "unace");
  const std::vector<std::string> set =
      ace_set(kRarTree, { { "sub\\c.txt", 2 } });
  const std::vector<std::string> between =
      ace_set(kRarTree, { { "sub\\c.txt", 5 } });
  ASSERT_EQ(set.size(), 2u);
  ASSERT_EQ(between.size(), 2u);
  const std::string volumes[] = { "demo.ace", "demo.c00" };
  for (const std::string& operand : volumes) {
    SCOPED_TRACE(operand);
    write_file(work_ + "/demo.ace", set[0]);
    write_file(work_ + "/demo.c00", set[1]);
    expect_set_extracts(operand, kTree);
  }
  const auto cut = [](const std::string& bytes) {
    return bytes.substr(0, bytes.size() - 1);
  };
  const struct {
    std::vector<std::string> bytes;  // an empty one is missing
    const char* operand;
    std::string said;
  } rows[] = {
    { { "", set[1] }, "demo.c00", "demo.c00: a volume of the set is missing" },
    { { set[0], "" }, "demo.ace", "demo.ace: a volume of the set is missing" },
    { { cut(set[0]), set[1] },
      "demo.c00",
      "demo.ace: cut short: the archive's end is missing" },
    { { set[0], cut(set[1]) },
      "demo.ace",
      "demo.c00: cut short: the archive's end is missing" },
    { between, "demo.ace", "demo.ace: unace extracted 2 of its 3 files" },
    // The later one in the second volume, which unace lets replace the
    // earlier.
    { ace_set(with_member(kRarTree, "a.txt"), { { "sub\\c.txt", 2 } }),
      "demo.c00", "demo.ace: two members are named a.txt" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.said);
    std::string kept;
    for (size_t i = 0; i < 2; ++i) {
      if (!row.bytes[i].empty()) {
        write_file(work_ + "/" + volumes[i], row.bytes[i]);
        kept += volumes[i] + "\n";
      }
    }
    const run_result r = plix({ "-c", "-u", row.operand });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    const std::string last =
        row.said + "\nplix: could not extract archive: " + row.operand + "\n";
    EXPECT_TRUE(r.err.size() >= last.size() &&
                r.err.compare(r.err.size() - last.size(), last.size(), last) ==
                    0)
        << r.err;
    EXPECT_EQ(names(work_), kept);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_TRUE(row.bytes[i].empty() ||
                  read_file(work_ + "/" + volumes[i]) == row.bytes[i]);
      unlink((work_ + "/" + volumes[i]).c_str());
    }
  }
}

// What unace lets pass without failing fails the run, the archive kept,
// with a terminal and without: a header with a wrong CRC (unace stops
// there, saying only that the archive is broken), a file it cannot create (its
// folder is a file) and an encrypted member, which neither unace nor unar
// decrypts, PLIX_PASSWORD or not.
TEST_F(LegacyTest, AceMembersUnaceLeavesOutFailTheRun) {
  SKIP_WITHOUT("unace script", "unace bsdutils");
  std::string broken = ace_archive(kRarTree);
  const size_t second = broken.find("sub") - 35;  // the directory's header
  broken[second] = static_cast<char>(broken[second] ^ 1);
  // The last file's header, damaged to say that the file goes on from a
  // previous volume (flag 0x1000), which the count of files leaves out.
  std::string continued = ace_archive(kRarTree);
  const size_t last = continued.find("with space") - 35;
  continued[last + 6] = static_cast<char>(continued[last + 6] ^ 0x10);
  const struct {
    const char* label;
    std::string bytes;
    const char* said;
  } rows[] = {
    { "wrong CRC", broken, "demo.ace: unace extracted 1 of its 3 files\n" },
    { "wrong CRC, no file", continued, "demo.ace: a header is damaged\n" },
    { "folder is a file",
      ace_archive({ { "sub", "file", S_IFREG | 0644 },
                    { "sub\\c.txt", "gamma", S_IFREG | 0644 },
                    { "z.txt", "last", S_IFREG | 0644 } }),
      "demo.ace: unace extracted 2 of its 3 files\n" },
    { "encrypted",
      ace_archive({ { "a.txt", "alpha", S_IFREG | 0644 } }, 0x4000),
      "Found passworded file. Decryption not supported." },
    // Names unace writes to one path, which its listing shows apart.
    { "one path",
      ace_archive({ { "a.txt", "first", S_IFREG | 0644 },
                    { ".\\a.txt", "second", S_IFREG | 0644 } }),
      "demo.ace: two members are written to one path\n" },
    { "one path in a folder",
      ace_archive({ { "sub\\c.txt", "first", S_IFREG | 0644 },
                    { "sub\\\\c.txt", "second", S_IFREG | 0644 } }),
      "demo.ace: two members are written to one path\n" },
  };
  env_["PLIX_PASSWORD"] = "secret";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    expect_fails_and_keeps("demo.ace", row.bytes, row.said);
  }
}

// unar leaves out an empty file at the end of an LZX archive (it waits for
// the data of a merged group that never comes) and exits 0: the run fails,
// the archive kept.
TEST_F(LegacyTest, LzxMembersUnarLeavesOutFailTheRun) {
  SKIP_WITHOUT("unar script", "unar bsdutils");
  std::vector<rar_member> members = kLzhTree;
  members.push_back({ "empty.txt", "", S_IFREG | 0644 });
  expect_fails_and_keeps("demo.lzx", lzx_archive(members),
                         "demo.lzx: unar extracted 3 of its 4 members\n");
}

// A Compact Pro or StuffIt X file's resource fork comes out as an
// AppleDouble file NAME.rsrc beside its data, on both branches: unar's
// listing names the file twice, once for each fork, which is no second
// member of its name.
TEST_F(LegacyTest, ResourceForksComeOutBesideTheirData) {
  SKIP_WITHOUT("unar script", "unar bsdutils");
  const std::string data[][2] = { { "a.txt", "alpha" },
                                  { "sub/c.txt", "gamma" },
                                  { "with space.txt", "with space" } };
  for (const auto& [name, bytes] :
       { std::pair<std::string, std::string>{
             "demo.cpt", cpt_archive(kSitTree, "resource") },
         { "demo.sitx", sitx_archive(kSitTree, "resource") } }) {
    for (const bool terminal : { false, true }) {
      SCOPED_TRACE(name + (terminal ? " terminal" : " no terminal"));
      write_file(work_ + "/" + name, bytes);
      expect_succeeds(terminal, { name }, "demo/");
      for (const auto& [file, contents] : data) {
        EXPECT_EQ(read_file(work_ + "/demo/" + file), contents);
        const std::string fork = read_file(work_ + "/demo/" + file + ".rsrc");
        EXPECT_EQ(fork.substr(0, 4), std::string("\0\x05\x16\x07", 4));
        EXPECT_EQ(fork.substr(fork.size() - 8), "resource") << file;
      }
      remove_all(work_ + "/demo");
      unlink((work_ + "/" + name).c_str());
    }
  }
}

// A Compact Pro file with both forks has one CRC over the two, which unar
// does not check: a byte changed in either fork fails the run, naming the
// file, the archive kept.
TEST_F(LegacyTest, CompactProForksThatMissTheirCrcFailTheRun) {
  SKIP_WITHOUT("unar script gzip", "unar bsdutils gzip");
  const std::string bytes = cpt_archive(kSitTree, "resource");
  const struct {
    std::string fork, member;
  } cases[] = { { "alpha", "a.txt" },
                { "resource", "a.txt" },
                { "gamma", "sub/c.txt" } };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fork);
    std::string damaged = bytes;
    damaged[damaged.find(c.fork) + 1] ^= 1;
    expect_fails_and_keeps("demo.cpt", damaged,
                           "demo.cpt: " + c.member +
                               ": damaged: its forks do not match their CRC\n");
  }
}

// unar checks a StuffIt X stream's CRC (failing its last member), but
// not the catalog's, and exits 0 where it has passed over a file's
// element of another type, an attribute or a kind of fork it does not
// know, data no fork lies in, a stream without its data element, or names
// left over in the catalog, leaving files out, empty or misnamed: the
// elements (and a catalog stored as it is) are walked first, and every
// entry must come out.
TEST_F(LegacyTest, StuffItXDamageUnarPassesOverFailsTheRun) {
  SKIP_WITHOUT("unar script", "unar bsdutils");
  const std::string tree = sitx_archive(kSitTree);
  const std::string one =
      sitx_archive({ { "a.txt", "alpha", S_IFREG | 0644 } });
  // The first element found in bytes that is from, as to.
  const auto as = [](std::string bytes, const std::string& from,
                     const std::string& to) {
    const size_t at = bytes.find(from, 8);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
  };
  std::string crc = tree;
  crc[crc.find("alpha")] ^= 1;
  std::string name = tree;
  ASSERT_NE(name.find("a.txt"), std::string::npos);
  name[name.find("a.txt")] ^= 1;
  // An empty file has no fork: its element lost, its name goes to the
  // next file, whose own is left over.
  const std::string empty =
      sitx_archive({ { "empty.txt", "", S_IFREG | 0644 },
                     { "b.txt", "beta", S_IFREG | 0644 } });
  const std::string file = sitx_element(2, { { 1, 1 }, { 2, 0 } });
  const std::string data =
      sitx_element(1, { { 1, 1 }, { 5, 20 } }, { { 2, 0 } });
  const auto fork = [](int type, int kind) {
    return sitx_element(type, { { 2, 1 }, { 3, 1 }, { 4, 0 }, { 5, 5 } }, {},
                        kind);
  };
  const struct {
    std::string bytes;
    std::string said;
  } rows[] = {
    { crc, "  with space.txt  (10 B)... Failed! (Wrong checksum)\n" },
    { as(tree, file, sitx_element(8, { { 1, 1 }, { 2, 0 } })),
      "demo.sitx: damaged: a fork of no file\n" },
    { name, "demo.sitx: damaged: its catalog does not match its CRC\n" },
    { as(empty, file, sitx_element(8, { { 1, 1 }, { 2, 0 } })),
      "demo.sitx: damaged: names for entries it does not have\n" },
    { as(tree, data, sitx_element(1, { { 11, 1 }, { 5, 20 } }, { { 2, 0 } })),
      "demo.sitx: damaged: an attribute of unknown number 11\n" },
    { as(one, fork(3, 0), fork(3, 6)),
      "demo.sitx: damaged: a fork of unknown kind 6\n" },
    // The kind unar passes over as a thumbnail: the file still counts.
    { as(one, fork(3, 0), fork(3, 3)),
      "demo.sitx: unar extracted 0 of its 1 entries\n" },
    { as(one, fork(3, 0), fork(9, 0)),
      "demo.sitx: damaged: data of no fork\n" },
    { sitx_archive(kSitTree, "", 16, false),
      "demo.sitx: unar extracted 0 of its 4 entries\n" },
  };
  for (const auto& row : rows) {
    expect_fails_and_keeps("demo.sitx", row.bytes, row.said);
  }
}

// The walk reads on past 2 GiB: an element after a block of 2^31 bytes
// (a hole in the file, which takes no room) is read and found damaged,
// where awk wrote the offset as 2.14748e+09, which od refused, and the
// walk took the archive for one cut short.
TEST_F(LegacyTest, StuffItXElementsPast2GiBAreWalked) {
  SKIP_WITHOUT("unar", "unar");
  sitx_bits block;
  block.number(uint64_t{ 1 } << 31);
  sitx_bits end;
  end.number(0);
  end.next_byte();
  end.number(0);
  const std::string head = "StuffIt!" + sitx_element(11, {}) + block.str();
  const std::string path = work_ + "/big.sitx";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string tail = end.str() + sitx_element(10, {});
  const off_t past = static_cast<off_t>(head.size()) + (off_t{ 1 } << 31);
  const bool written = write(fd, head.data(), head.size()) ==
                           static_cast<ssize_t>(head.size()) &&
                       pwrite(fd, tail.data(), tail.size(), past) ==
                           static_cast<ssize_t>(tail.size());
  close(fd);
  ASSERT_TRUE(written);
  const run_result r = plix({ "big.sitx" });
  unlink(path.c_str());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "big.sitx: damaged: an element of unknown type 10\n"
            "plix: could not extract archive: big.sitx\n");
  EXPECT_EQ(r.status, 1);
}

// Named .sit, or without an extension (libmagic gives StuffIt X the type
// of StuffIt), a StuffIt X archive comes out whole.
TEST_F(LegacyTest, StuffItXUnderOtherNamesComesOutWhole) {
  SKIP_WITHOUT("unar file", "unar file");
  const std::string bytes = sitx_archive(kSitTree);
  write_file(work_ + "/demo.sit", bytes);
  expect_extracts({ "demo.sit" }, "demo/", kTree);
  make_dir(root_ + "/dl");
  write_file(root_ + "/dl/download", bytes);
  expect_extracts({ "../dl/download" }, "download/", kTree);
}

}  // namespace
}  // namespace plix_test
