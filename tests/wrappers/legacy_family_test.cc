// The RAR, LHA, ARJ and other legacy wrappers, end to end through plix, on
// archives their own tools make or, where no free tool writes the format,
// that these tests write from the format's description.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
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
                        const std::string* data = nullptr) {
  std::string body = vint(type) +
                     vint((extra.empty() ? 0 : 1) | (data != nullptr ? 2 : 0));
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
// with hard_link, a hard link to the member named by data.
struct rar5_member {
  std::string name;
  std::string data;
  uint32_t mode;
  bool hard_link = false;
};

std::string rar5_archive(const std::vector<rar5_member>& members) {
  std::string out("Rar!\x1a\x07\x01\x00", 8);
  out += rar5_header(1, vint(0));
  for (const rar5_member& m : members) {
    const bool dir = (m.mode & S_IFMT) == S_IFDIR;
    const bool link = (m.mode & S_IFMT) == S_IFLNK || m.hard_link;
    const std::string data = link ? "" : m.data;
    std::string fields = vint((dir ? 1 : 0) | 2 | 4) + vint(data.size()) +
                         vint(m.mode);
    put(fields, 1577836800, 4);  // 2020-01-01
    put(fields, crc32(data), 4);
    fields += vint(0) + vint(1) + vint(m.name.size()) + m.name;  // stored, Unix
    std::string extra;
    if (link) {
      const std::string record = vint(5) + vint(m.hard_link ? 4 : 1) +
                                 vint(0) + vint(m.data.size()) + m.data;
      extra = vint(record.size()) + record;
    }
    out += rar5_header(2, fields, extra, &data);
  }
  return out + rar5_header(5, vint(0));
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

const char kArjTree[] = "arj a -r -y \"$out\" '*' >/dev/null";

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
  SKIP_WITHOUT("unar bsdtar arj script", "unar libarchive-tools arj bsdutils");
  for (const char* name : { "demo.rar", "demo.r00", "demo.part1.rar",
                            "demo.cbr", "demo.lzh", "demo.lha", "demo.arj" }) {
    expect_non_archives_fail(name);
  }
  // Empty, an LHA archive is not: lhasa would call it an empty one.
  for (const char* name : { "demo.rar", "demo.lzh", "demo.lha", "demo.arj" }) {
    expect_fails_and_keeps(name, "");
  }
}

TEST_F(LegacyTest, TruncatedArchivesFail) {
  SKIP_WITHOUT("unar bsdtar arj script", "unar libarchive-tools arj bsdutils");
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
    { "demo.rar", rar_archive(kRarTree, 0, true) },
    { "rar5.rar", rar5_archive(as_rar5(kRarTree)) },
    { "demo.cbr", rar5_archive(as_rar5(kRarTree)) },
    { "demo.lzh", lzh_archive(kLzhTree) },
    { "demo.lha", lzh_archive(kLzhTree) },
    { "demo.arj", made(kArjTree, "arj") },
  };
  for (const auto& row : rows) {
    expect_truncated_fails(row.name, row.bytes);
  }
}

// A member named like its archive comes out whole, through unar (RAR 4),
// bsdtar (RAR 5, LHA) and arj, and the archive stays as it was.
TEST_F(LegacyTest, MemberNamedLikeTheArchiveComesOutWhole) {
  SKIP_WITHOUT("unar bsdtar arj script", "unar libarchive-tools arj bsdutils");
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
    { "demo.arj", made(kArjTree, "arj"), with("demo.arj") },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + row.bytes.substr(0, 7));
    expect_member_named_like_archive(row.name, row.bytes, "demo",
                                     row.expected);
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
  const std::string first = rar_archive(one, 0x111, false);
  const std::string second = rar_archive(two, 0x11, true);
  const std::string expected =
      ".hidden=hidden\na.txt=alpha\ndemo.part1.rar=inner one\n"
      "demo.part2.rar=inner two\n";
  for (const bool terminal : { false, true }) {
    SCOPED_TRACE(terminal ? "terminal" : "no terminal");
    write_file(work_ + "/demo.part1.rar", first);
    write_file(work_ + "/demo.part2.rar", second);
    if (terminal) {
      EXPECT_EQ(plix_on_terminal({ "demo.part2.rar" }).status, 0);
    } else {
      const run_result r = plix({ "demo.part2.rar" });
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, "demo/\n");
      EXPECT_EQ(r.status, 0);
    }
    EXPECT_EQ(tree(work_ + "/demo"), expected);
    EXPECT_TRUE(read_file(work_ + "/demo.part1.rar") == first);
    EXPECT_TRUE(read_file(work_ + "/demo.part2.rar") == second);
    remove_all(work_ + "/demo");
  }
}

// Run unprivileged: a file of mode 000 and a directory of mode 0500 come
// out, and their owner can read and remove them.
TEST_F(LegacyTest, OwnerCanRemoveWhatCameOut) {
  SKIP_WITHOUT("unar bsdtar arj setpriv", "unar libarchive-tools arj util-linux");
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

}  // namespace
}  // namespace plix_test
