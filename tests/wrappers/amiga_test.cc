// The Amiga disk image wrappers (ADF through unadf, DMS through xdms and
// then unadf), end to end through plix, on images these tests write from
// the formats' descriptions: no free tool in Debian writes either.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "wrappers/wrapper_fixture.h"

namespace plix_test {
namespace {

// Amiga floppy images (ADF), written from the format's description: no free
// tool in Debian writes one. 512-byte blocks, big-endian longs; the root
// block in the middle of the disk holds a hash table of 72 chains of the
// entries of the top directory (each directory block one of its own), and
// every header block a checksum that makes the sum of its longs zero.
struct adf_entry {
  std::string path;  // "sub/c.txt"; a directory ends in "/"
  std::string data = "";
  uint32_t protect = 0;   // AmigaDOS protection bits (set: denied)
  int32_t type = 0;       // secondary type where not a file or directory
  std::string name = "";  // when set, the entry's name as it is, in path
};

struct adf_disk {
  bool ffs = false;
  bool intl = false;  // names compare in Latin-1's upper case too
  bool hd = false;
  std::vector<adf_entry> entries;
  std::vector<adf_entry> deleted;  // written, but in no directory's chains
};

void put_be32(std::string& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    image[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
  }
}

uint32_t get_be32(const std::string& image, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(image[at + i]);
  }
  return value;
}

// The long at 20 such that the block's longs add up to zero.
void seal_block(std::string& image, uint32_t block, size_t sum_at = 20) {
  const size_t base = block * 512u;
  put_be32(image, base + sum_at, 0);
  uint32_t sum = 0;
  for (size_t at = 0; at < 512; at += 4) {
    sum += get_be32(image, base + at);
  }
  put_be32(image, base + sum_at, 0u - sum);
}

// The chain of the root's or a directory's hash table that holds a name.
uint32_t adf_hash(const std::string& name, bool intl) {
  uint32_t hash = static_cast<uint32_t>(name.size());
  for (const unsigned char c : name) {
    const bool lower =
        (c >= 'a' && c <= 'z') || (intl && c >= 224 && c <= 254 && c != 247);
    hash = (hash * 13 + (lower ? c - 32u : c)) & 0x7FF;
  }
  return hash % 72;
}

std::string adf_image(const adf_disk& disk) {
  const uint32_t blocks = disk.hd ? 3520 : 1760;
  const uint32_t root = blocks / 2;
  const uint32_t payload = disk.ffs ? 512 : 488;
  std::string image(blocks * 512u, '\0');
  std::vector<bool> used(blocks, false);
  used[0] = used[1] = used[root] = used[root + 1] = true;
  uint32_t next_free = root + 2;
  const auto allocate = [&]() {
    while (used[next_free % blocks]) {
      ++next_free;
    }
    used[next_free % blocks] = true;
    return next_free++ % blocks;
  };
  std::vector<uint32_t> headers = { root };
  std::map<std::string, uint32_t> dirs = { { "", root } };

  // A header block: its own number, name, parent and secondary type.
  const auto header = [&](uint32_t block, const std::string& name,
                          uint32_t parent, int32_t sec_type, uint32_t protect) {
    const size_t base = block * 512u;
    put_be32(image, base, 2);
    put_be32(image, base + 4, block);
    put_be32(image, base + 320, protect);
    put_be32(image, base + 420, 15706);  // 2021-01-01
    image[base + 432] = static_cast<char>(name.size());
    image.replace(base + 433, name.size(), name);
    put_be32(image, base + 500, parent);
    put_be32(image, base + 508, static_cast<uint32_t>(sec_type));
    headers.push_back(block);
  };
  // Hangs the entry at block into the chain of its name in dir's table.
  const auto link = [&](uint32_t dir, const std::string& name, uint32_t block) {
    size_t at = dir * 512u + 24 + 4 * adf_hash(name, disk.intl);
    while (get_be32(image, at) != 0) {
      at = get_be32(image, at) * 512u + 496;
    }
    put_be32(image, at, block);
  };
  const auto write_file = [&](const adf_entry& e, uint32_t parent,
                              const std::string& name, bool linked) {
    const uint32_t block = allocate();
    header(block, name, parent, e.type != 0 ? e.type : -3, e.protect);
    const size_t count = (e.data.size() + payload - 1) / payload;
    uint32_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t data = allocate();
      const std::string part = e.data.substr(i * payload, payload);
      const size_t base = data * 512u;
      if (disk.ffs) {
        image.replace(base, part.size(), part);
      } else {
        put_be32(image, base, 8);
        put_be32(image, base + 4, block);
        put_be32(image, base + 8, static_cast<uint32_t>(i + 1));
        put_be32(image, base + 12, static_cast<uint32_t>(part.size()));
        image.replace(base + 24, part.size(), part);
        headers.push_back(data);
        if (previous != 0) {
          put_be32(image, previous * 512u + 16, data);
        }
      }
      if (i == 0) {
        put_be32(image, block * 512u + 16, data);
      }
      put_be32(image, block * 512u + 308 - 4 * i,
               data);  // the table, backwards
      previous = data;
    }
    put_be32(image, block * 512u + 8, static_cast<uint32_t>(count));
    put_be32(image, block * 512u + 324, static_cast<uint32_t>(e.data.size()));
    if (linked) {
      link(parent, name, block);
    } else {
      for (uint32_t b = block; b < next_free; ++b) {
        used[b] = false;  // freed in the bitmap, as a deletion leaves it
      }
    }
  };
  for (const adf_entry& e : disk.entries) {
    const bool dir = !e.path.empty() && e.path.back() == '/';
    std::string path = dir ? e.path.substr(0, e.path.size() - 1) : e.path;
    size_t slash = path.rfind('/');
    std::string parent_path =
        slash == std::string::npos ? "" : path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    if (!e.name.empty()) {
      parent_path = path;
      name = e.name;
      path += (path.empty() ? "" : "/") + name;
    }
    const uint32_t parent = dirs.at(parent_path);
    if (dir) {
      const uint32_t block = allocate();
      header(block, name, parent, 2, e.protect);
      put_be32(image, block * 512u + 12, 72);
      link(parent, name, block);
      dirs[path] = block;
    } else {
      write_file(e, parent, name, true);
    }
  }
  for (const adf_entry& e : disk.deleted) {
    write_file(e, root, e.path, false);
  }

  // The boot block names the file system; the root block the volume and
  // its bitmap, whose set bits are the free blocks from block 2 on.
  image.replace(0, 4,
                std::string("DOS") + static_cast<char>((disk.ffs ? 1 : 0) |
                                                       (disk.intl ? 2 : 0)));
  put_be32(image, 8, root);
  const size_t r = root * 512u;
  put_be32(image, r, 2);
  put_be32(image, r + 12, 72);
  put_be32(image, r + 312, 0xFFFFFFFFu);
  put_be32(image, r + 316, root + 1);
  for (const size_t at : { 420, 472, 484 }) {
    put_be32(image, r + at, 15706);
  }
  image[r + 432] = 4;
  image.replace(r + 433, 4, "Demo");
  put_be32(image, r + 508, 1);
  const size_t bitmap = (root + 1) * 512u;
  for (uint32_t b = 2; b < blocks; ++b) {
    if (!used[b]) {
      const size_t at = bitmap + 4 + ((b - 2) / 32) * 4;
      put_be32(image, at, get_be32(image, at) | (1u << ((b - 2) % 32)));
    }
  }
  seal_block(image, root + 1, 0);
  for (const uint32_t block : headers) {
    seal_block(image, block);
  }
  return image;
}

// DiskMasher (DMS) archives of such an image, every track stored as it is
// (mode NOCOMP): a 56-byte header, then per track (a cylinder: both sides)
// a 20-byte header with the track's number, sizes, the sum of its bytes and
// the CRC-16 of its data, each header with the CRC-16 of itself.
void put_be16(std::string& out, size_t at, uint32_t value) {
  out[at] = static_cast<char>((value >> 8) & 0xFF);
  out[at + 1] = static_cast<char>(value & 0xFF);
}

std::string dms_archive(const std::string& image, uint32_t disk_type) {
  const size_t track = image.size() / 80;
  std::string out("DMS!" + std::string(52, '\0'));
  put_be32(out, 12, 1609459200);  // 2021-01-01
  put_be16(out, 18, 79);
  put_be32(out, 20, static_cast<uint32_t>(image.size()));
  put_be32(out, 24, static_cast<uint32_t>(image.size()));
  put_be16(out, 46, 111);  // made by DMS 1.11
  put_be16(out, 50, disk_type);
  put_be16(out, 54, crc16(out.substr(4, 50)));
  for (size_t t = 0; t < 80; ++t) {
    const std::string data = image.substr(t * track, track);
    std::string head("TR" + std::string(18, '\0'));
    put_be16(head, 2, static_cast<uint32_t>(t));
    for (const size_t at : { 6, 8, 10 }) {
      put_be16(head, at, static_cast<uint32_t>(track));
    }
    uint32_t sum = 0;
    for (const unsigned char c : data) {
      sum += c;
    }
    put_be16(head, 14, sum & 0xFFFF);
    put_be16(head, 16, crc16(data));
    put_be16(head, 18, crc16(head.substr(0, 18)));
    out += head + data;
  }
  return out;
}

// Rewrites the long at offset of a block and seals the block again.
void patch(std::string& image, uint32_t block, size_t offset, uint32_t value) {
  put_be32(image, block * 512u + offset, value);
  seal_block(image, block);
}

std::string pattern(size_t size, int step) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += static_cast<char>('a' + (i * step) % 26);
  }
  return text;
}

// A disk of the fixture tree, with files of several data blocks, an empty
// one and a file deleted from it.
const std::string kBig = pattern(1500, 1);
const std::string kBig2 = std::string(700, '\0') + pattern(2300, 7);
const std::vector<adf_entry> kDisk = {
  { "a.txt", "alpha" },     { "sub/", "" },
  { "sub/c.txt", "gamma" }, { "with space.txt", "with space" },
  { "big.bin", kBig },      { "sub/big2.bin", kBig2 },
  { "empty", "" },
};
const std::string kDiskTree = "a.txt=alpha\nbig.bin=" + kBig +
                              "\nempty=\nsub/\nsub/big2.bin=" + kBig2 +
                              "\nsub/c.txt=gamma\nwith space.txt=with space\n";

adf_disk disk(const std::vector<adf_entry>& entries, bool ffs = false) {
  adf_disk d;
  d.ffs = ffs;
  d.entries = entries;
  return d;
}

std::string dms_of(const adf_disk& d) {
  return dms_archive(adf_image(d), d.ffs ? 2 : 1);
}

class AmigaTest : public WrappersTest {};

// OFS and FFS, DD and HD, as ADF and as DMS, under a plain name and an
// upper-case one with a space: every byte, the deleted file left out,
// nothing said; under -v every member named.
TEST_F(AmigaTest, DisksExtractEveryByteAndListUnderVerbose) {
  SKIP_WITHOUT("unadf xdms", "unadf xdms");
  adf_disk ofs = disk(kDisk);
  ofs.deleted = { { "gone.txt", "deleted" } };
  adf_disk ffs = ofs;
  ffs.ffs = true;
  adf_disk hd = ffs;
  hd.hd = true;
  const struct {
    const char* label;
    const char* ext;
    std::string bytes;
  } rows[] = {
    { "OFS", "adf", adf_image(ofs) }, { "FFS", "adf", adf_image(ffs) },
    { "HD", "adf", adf_image(hd) },   { "OFS", "dms", dms_of(ofs) },
    { "FFS", "dms", dms_of(ffs) },    { "HD", "dms", dms_of(hd) },
  };
  for (const auto& row : rows) {
    const std::string ext = row.ext;
    for (const std::string stem : { "demo", "My Demo" }) {
      const std::string name = stem + "." + (stem == "demo" ? ext : upper(ext));
      SCOPED_TRACE(std::string(row.label) + " " + name);
      write_file(work_ + "/" + name, row.bytes);
      expect_extracts_listing(name, stem, kDiskTree);
      unlink((work_ + "/" + name).c_str());
    }
  }
}

// A file on the disk named like the image comes out whole beside the
// others, on both branches, and the image is not written through its link.
TEST_F(AmigaTest, MemberNamedLikeTheArchiveComesOutWhole) {
  SKIP_WITHOUT("unadf xdms script", "unadf xdms bsdutils");
  for (const std::string ext : { "adf", "dms" }) {
    SCOPED_TRACE(ext);
    std::vector<adf_entry> entries = kDisk;
    entries.push_back({ "demo." + ext, "the inner one" });
    const adf_disk d = disk(entries);
    expect_member_named_like_archive(
        "demo." + ext, ext == "adf" ? adf_image(d) : dms_of(d), "demo",
        kDiskTree.substr(0, kDiskTree.find("empty=")) + "demo." + ext +
            "=the inner one\n" + kDiskTree.substr(kDiskTree.find("empty=")));
  }
}

// A disk that holds nothing is an empty archive.
TEST_F(AmigaTest, EmptyDisksAreEmptyArchives) {
  SKIP_WITHOUT("unadf xdms", "unadf xdms");
  for (const auto& [name, bytes] :
       { std::pair<std::string, std::string>{ "none.adf", adf_image({}) },
         { "none.dms", dms_of({}) } }) {
    SCOPED_TRACE(name);
    write_file(work_ + "/" + name, bytes);
    const run_result r = plix({ name });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "plix: empty archive: " + name + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names(work_), name + "\n");
    unlink((work_ + "/" + name).c_str());
  }
}

// A disk without an AmigaDOS file system (a game's own loader): the ADF
// fails, while the DMS comes out as the disk it holds, named after it.
TEST_F(AmigaTest, DisksWithoutAFileSystem) {
  SKIP_WITHOUT("unadf xdms", "unadf xdms");
  std::string ndos = noise(901120);
  ndos.replace(0, 4, "NDOS");
  std::string no_root = adf_image({});
  no_root[880 * 512 + 40] ^= 1;
  for (const std::string& image : { ndos, no_root }) {
    SCOPED_TRACE(image.substr(0, 4));
    expect_fails_and_keeps("game.adf", image, "game.adf: not an AmigaDOS disk");
    write_file(work_ + "/game.dms", dms_archive(image, 0));
    expect_extracts({ "game.dms" }, "game.adf", image);
    EXPECT_EQ(names(work_), "game.adf\ngame.dms\n");
    unlink((work_ + "/game.adf").c_str());
    unlink((work_ + "/game.dms").c_str());
  }
}

TEST_F(AmigaTest, NonArchivesFailAndStay) {
  SKIP_WITHOUT("unadf xdms script", "unadf xdms bsdutils");
  for (const char* name : { "demo.adf", "demo.dms" }) {
    expect_non_archives_fail(name);
    expect_fails_and_keeps(name, "");
  }
  expect_fails_and_keeps("page.adf", std::string(901120, '<'),
                         "page.adf: not an AmigaDOS disk");
  // The walk's messages name the archive as it is, backslashes and all.
  expect_fails_and_keeps("page\\tab.adf", std::string(901120, '<'),
                         "page\\tab.adf: not an AmigaDOS disk");
  expect_fails_and_keeps("page.dms", "<html>", "page.dms: not a DMS archive");
  // A DMS header whose CRC is wrong.
  std::string bad = dms_of(disk(kDisk));
  bad[30] ^= 1;
  expect_fails_and_keeps("demo.dms", bad, "CRC");
}

// Cut anywhere, and also where a block or a whole track ends (xdms unpacks
// the tracks it has and says nothing), a disk fails.
TEST_F(AmigaTest, TruncatedDisksFail) {
  SKIP_WITHOUT("unadf xdms script", "unadf xdms bsdutils");
  const std::string adf = adf_image(disk(kDisk));
  const std::string dms = dms_of(disk(kDisk));
  expect_truncated_fails("demo.adf", adf);
  expect_truncated_fails("demo.dms", dms);
  expect_fails_and_keeps("demo.adf", adf.substr(0, adf.size() - 512),
                         "demo.adf: cut short");
  expect_fails_and_keeps("demo.dms", dms.substr(0, 56 + 40 * (20 + 11264)),
                         "demo.dms: cut short");
  // Without -c, the tracks xdms unpacked are kept as the disk, named after
  // the archive; a cut inside the first track leaves nothing.
  for (const size_t keep : { dms.size() / 2, size_t{ 56 + 40 * (20 + 11264) },
                             dms.size() - 1, size_t{ 100 } }) {
    SCOPED_TRACE(keep);
    write_file(work_ + "/demo.dms", dms.substr(0, keep));
    const run_result r = plix({ "demo.dms" });
    EXPECT_EQ(r.status, 1);
    if (keep == 100) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(names(work_), "demo.dms\n");
      continue;
    }
    EXPECT_EQ(r.out, "demo.adf\n");
    EXPECT_EQ(names(work_), "demo.adf\ndemo.dms\n");
    const std::string kept = read_file(work_ + "/demo.adf");
    EXPECT_TRUE(!kept.empty() && kept.size() % 11264 == 0 &&
                kept == adf.substr(0, kept.size()))
        << kept.size() << " bytes";
    unlink((work_ + "/demo.adf").c_str());
  }
}

// Whatever unadf would get wrong without a word fails the run, saying what
// is damaged; a DMS of such a disk too. The disk of a.txt alone: its header
// in block 882, its data in 883.
TEST_F(AmigaTest, DamagedFileSystemsFail) {
  SKIP_WITHOUT("unadf xdms", "unadf xdms");
  const std::vector<adf_entry> one = { { "a.txt", "alpha" } };
  const std::string plain = adf_image(disk(one));
  std::string data = plain;
  data[883 * 512 + 24] ^= 1;
  std::string header = plain;
  header[882 * 512 + 433] ^= 1;
  std::string chain = plain;
  patch(chain, 882, 496, 882);
  std::string longer = adf_image(disk(one, true));
  patch(longer, 882, 324, 600);  // two blocks' worth, with only one
  std::string elsewhere = plain;
  patch(elsewhere, 880, 24 + 4 * adf_hash("a.txt", false), 0);
  patch(elsewhere, 880, 24 + 4 * ((adf_hash("a.txt", false) + 1) % 72), 882);
  std::string ffs = adf_image(disk(one, true));
  put_be32(ffs, 882 * 512 + 16, 9999);
  patch(ffs, 882, 308, 9999);
  std::string loop = adf_image(disk({ { "sub/", "" } }));
  patch(loop, 882, 24 + 4 * adf_hash("sub", false), 882);
  // FFS: the header's table names one data block 72 times, and its chain of
  // extension blocks goes round (block 1000 names itself next), so that
  // unadf would write as many bytes as the size says.
  std::string round = adf_image(disk(one, true));
  for (int slot = 0; slot < 72; ++slot) {
    put_be32(round, 882 * 512 + 308 - 4 * slot, 883);
    put_be32(round, 1000 * 512 + 308 - 4 * slot, 883);
  }
  put_be32(round, 882 * 512 + 504, 1000);
  for (const auto& [at, value] : { std::pair<size_t, uint32_t>{ 0, 16 },
                                   { 4, 1000 },
                                   { 500, 882 },
                                   { 504, 1000 },
                                   { 508, 0xFFFFFFFDu } }) {
    put_be32(round, 1000 * 512 + at, value);
  }
  seal_block(round, 1000);
  std::string big = round;
  patch(round, 882, 324, 2 * 72 * 512 + 1);
  patch(big, 882, 324, 0xFFFFFFF0u);
  const struct {
    const char* name;
    std::string bytes;
    const char* said;
  } rows[] = {
    { "demo.adf", data, "demo.adf: a.txt: its data block 883 is damaged\n" },
    { "demo.dms", dms_archive(data, 1),
      "demo.dms: a.txt: its data block 883 is damaged\n" },
    { "demo.adf", header, "demo.adf: the entry in block 882 is damaged\n" },
    { "demo.adf", chain,
      "demo.adf: block 882 is entered twice in the directory tree\n" },
    { "demo.adf", loop,
      "demo.adf: block 882 is entered twice in the directory tree\n" },
    { "demo.adf", longer,
      "demo.adf: a.txt: a data block lies off the disk (block 0)\n" },
    { "demo.adf", elsewhere,
      "demo.adf: a.txt: its entry lies in another name's hash chain\n" },
    { "demo.adf", ffs,
      "demo.adf: a.txt: a data block lies off the disk (block 9999)\n" },
    { "demo.adf", round,
      "demo.adf: block 1000 is entered twice in the directory tree\n" },
    { "demo.adf", big,
      "demo.adf: a.txt: its size, 4294967280 bytes, is more than the disk "
      "holds beside the files before it\n" },
    { "demo.adf", adf_image(disk({ { "link", "", 0, -4 } })),
      "demo.adf: link: a link, which unadf does not extract\n" },
    { "demo.adf", adf_image(disk({ { "locked", "locked", 0x8 } })),
      "demo.adf: locked: the file is read-protected, and unadf does not read "
      "it\n" },
  };
  for (const auto& row : rows) {
    expect_fails_and_keeps(row.name, row.bytes, row.said);
  }
}

// Where unadf could not write everything (here a limit on the size of a
// file stops it), the run fails, and what it wrote is the partial output,
// in the output directory itself.
TEST_F(AmigaTest, WhatUnadfCouldNotWriteFails) {
  SKIP_WITHOUT("unadf", "unadf");
  write_file(work_ + "/demo.adf", adf_image(disk(kDisk)));
  const std::string binary =
      binary_.empty() ? std::string(PLIX_E2E_BINARY) : binary_;
  const run_result r =
      run_program({ "/bin/sh", "-c", "ulimit -f 2 && exec \"$0\" \"$@\"",
                    binary, "demo.adf" },
                  work_, env_);
  EXPECT_NE(r.err.find("demo.adf: unadf wrote 1 files, 1 directories and "
                       "1024 bytes of 6, 1 and 4520\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "sub/\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(names(work_), "demo.adf\nsub\n");
}

// Two entries of one name, or of names AmigaDOS takes for one (it ignores
// case, and on an international disk Latin-1's case too), would come out
// as one, or with one's data twice: the run fails, naming them.
TEST_F(AmigaTest, MembersOfOneNameFailTheRun) {
  SKIP_WITHOUT("unadf", "unadf");
  adf_disk intl = disk({ { "sub/", "" },
                         { "sub/\xe9t\xe9", "lower" },
                         { "sub/\xc9T\xc9", "upper" } });
  intl.intl = true;
  const struct {
    std::string bytes;
    const char* said;
  } rows[] = {
    { adf_image(disk({ { "b.txt", "one" }, { "b.txt", "two" } })),
      "demo.adf: two members are named b.txt\n" },
    { adf_image(disk({ { "a.txt", "one" }, { "A.TXT", "two" } })),
      "demo.adf: two members are named a.txt and A.TXT (one name to "
      "AmigaDOS)\n" },
    { adf_image(intl),
      "demo.adf: two members are named sub/\xc3\xa9t\xc3\xa9 and "
      "sub/\xc3\x89T\xc3\x89 (one name to AmigaDOS)\n" },
  };
  for (const auto& row : rows) {
    expect_fails_and_keeps("demo.adf", row.bytes, row.said);
  }
  // Without the international flag they are two names.
  intl.intl = false;
  write_file(work_ + "/demo.adf", adf_image(intl));
  expect_extracts({ "demo.adf" }, "sub/",
                  "\xc3\x89T\xc3\x89=upper\n\xc3\xa9t\xc3\xa9=lower\n");
}

// Names come out in UTF-8 from the Amiga's Latin-1, whatever the locale,
// and so does the listing under -v.
TEST_F(AmigaTest, Latin1NamesComeOutInUtf8) {
  SKIP_WITHOUT("unadf xdms", "unadf xdms");
  const adf_disk d = disk({ { "caf\xe9.txt", "coffee" },
                            { "M\xfcsli/", "" },
                            { "M\xfcsli/Gr\xfc\xdf"
                              "e",
                              "hello" } });
  const std::string expected =
      "M\xc3\xbcsli/\nM\xc3\xbcsli/Gr\xc3\xbc\xc3\x9f"
      "e=hello\n"
      "caf\xc3\xa9.txt=coffee\n";
  for (const auto& [name, bytes] :
       { std::pair<std::string, std::string>{ "demo.adf", adf_image(d) },
         { "demo.dms", dms_of(d) } }) {
    SCOPED_TRACE(name);
    env_["LC_ALL"] = "C";
    write_file(work_ + "/" + name, bytes);
    expect_extracts({ name }, "demo/", expected);
    remove_all(work_ + "/demo");
    const run_result r = plix({ "-v", name });
    EXPECT_NE(r.err.find("caf\xc3\xa9.txt\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("M\xc3\xbcsli/Gr\xc3\xbc\xc3\x9f"
                         "e\n"),
              std::string::npos)
        << r.err;
    remove_all(work_ + "/demo");
    unlink((work_ + "/" + name).c_str());
  }
}

// Names that hold "/" or are "." or "..", which unadf would follow out of
// its directory, fail the run with nothing written outside the output
// directory; other names AmigaDOS would refuse or a shell would misread
// (":" and a leading "-") and one like the archive's come out as stored.
TEST_F(AmigaTest, HostileNamesStayInside) {
  SKIP_WITHOUT("unadf xdms script", "unadf xdms bsdutils");
  const struct {
    std::vector<adf_entry> entries;
    const char* said;
  } rows[] = {
    { { { "", "up", 0, 0, "../../../up.txt" } },
      "evil.adf: an entry in the top directory has a name holding \"/\"\n" },
    { { { "sub/", "" }, { "sub", "deep", 0, 0, "../../../../up.txt" } },
      "evil.adf: an entry in sub has a name holding \"/\"\n" },
    { { { "../", "" },
        { "../../", "" },
        { "../../../", "" },
        { "../../../dd.txt", "dotdot" } },
      "evil.adf: an entry is named ..\n" },
    { { { "./", "" }, { "./d.txt", "dot" } },
      "evil.adf: an entry is named .\n" },
  };
  for (const auto& row : rows) {
    // The terminal's run leaves its typescript beside the work directory.
    write_file(root_ + "/typescript", "");
    const std::map<std::string, std::string> before = fingerprint(root_);
    expect_fails_and_keeps("evil.adf", adf_image(disk(row.entries)), row.said);
    std::vector<std::string> changed = changed_since(before, root_);
    std::erase(changed, "typescript");
    EXPECT_EQ(changed, std::vector<std::string>{});
    for (const auto& [path, print] : fingerprint(root_)) {
      EXPECT_TRUE(before.count(path) != 0) << path;
    }
  }
  const std::vector<adf_entry> odd = {
    { "-v", "dash" },
    { "x:y", "colon" },
    { " lead", "space" },
    { "back\\slash", "bs" },
    { "evil.adf", "inner adf" },
    { "evil.dms", "inner dms" },
  };
  const std::string expected =
      " lead=space\n-v=dash\nback\\slash=bs\nevil.adf=inner adf\n"
      "evil.dms=inner dms\nx:y=colon\n";
  expect_member_named_like_archive("evil.adf", adf_image(disk(odd)), "evil",
                                   expected);
  expect_member_named_like_archive("evil.dms", dms_of(disk(odd, true)), "evil",
                                   expected);
}

// unadf writes into a directory of its own beside what comes out, named
// after the wrapper's process: a member of that name (here of every number
// a process may have in a new PID namespace's first few) comes out as a
// file like the others.
TEST_F(AmigaTest, MembersNamedLikeTheStageComeOutAsStored) {
  SKIP_WITHOUT("unadf unshare", "unadf util-linux");
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run plix in a PID namespace of its own";
  }
  std::vector<adf_entry> entries = { { "b", "y" } };
  std::map<std::string, std::string> sorted;
  for (int pid = 1; pid < 40; ++pid) {
    const std::string name = ".plix-adf." + std::to_string(pid);
    entries.push_back({ name, "x" + std::to_string(pid) });
    sorted[name] = "x" + std::to_string(pid);
  }
  std::string expected;
  for (const auto& [name, data] : sorted) {
    expected += name + "=" + data + "\n";
  }
  expected += "b=y\n";  // after every name that starts with "."
  write_file(work_ + "/demo.adf", adf_image(disk(entries)));
  const std::string binary =
      binary_.empty() ? std::string(PLIX_E2E_BINARY) : binary_;
  const run_result r = run_program(
      { "/usr/bin/unshare", "-pf", "--mount-proc", binary, "demo.adf" }, work_,
      env_);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "demo/\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(tree(work_ + "/demo"), expected);
}

// Named by nothing that tells, an ADF is found by its content.
TEST_F(AmigaTest, AdfFoundByItsContent) {
  SKIP_WITHOUT("unadf file", "unadf file");
  make_dir(root_ + "/dl");
  write_file(root_ + "/dl/disk.bin", adf_image(disk(kDisk, true)));
  expect_extracts({ "../dl/disk.bin" }, "disk.bin/", kDiskTree);
}

// AmigaDOS's protection bits never reach the files, and whatever the umask
// leaves, what comes out is its owner's to read, change and remove.
TEST_F(AmigaTest, WhatComesOutIsTheOwners) {
  SKIP_WITHOUT("unadf", "unadf");
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to write where the umask leaves no room";
  }
  write_file(work_ + "/demo.adf",
             adf_image(disk({ { "a.txt", "alpha", 0xF0 | 0x7 },
                              { "sub/", "", 0x7 },
                              { "sub/c.txt", "gamma", 0x5 } })));
  const std::string binary =
      binary_.empty() ? std::string(PLIX_E2E_BINARY) : binary_;
  const run_result r =
      run_program({ "/bin/sh", "-c", "umask 0277 && exec \"$0\" \"$@\"", binary,
                    "demo.adf" },
                  work_, env_);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "demo/\n");
  struct stat st;
  for (const char* path : { "demo/a.txt", "demo/sub/c.txt" }) {
    ASSERT_EQ(stat((work_ + "/" + path).c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0700, 0600u) << path;
  }
  ASSERT_EQ(stat((work_ + "/demo/sub").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0700, 0700u);

  // A DMS whose disk comes out as it is, whole or cut short.
  std::string game = noise(901120);
  game.replace(0, 4, "NDOS");
  write_file(work_ + "/game.dms", dms_archive(game, 0));
  write_file(work_ + "/cut.dms", dms_archive(game, 0).substr(0, 451000));
  const run_result d =
      run_program({ "/bin/sh", "-c", "umask 0277 && exec \"$0\" \"$@\"", binary,
                    "game.dms", "cut.dms" },
                  work_, env_);
  EXPECT_EQ(d.out, "game.adf\ncut.adf\n") << d.err;
  for (const char* path : { "game.adf", "cut.adf" }) {
    ASSERT_EQ(stat((work_ + "/" + path).c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0700, 0600u) << path;
  }
}

}  // namespace
}  // namespace plix_test
