// What the wrapper tests share: the fixture that installs the bundled
// wrappers as the system wrapper directory, a small tree to archive, and
// writers for the formats that no free tool creates.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {

inline constexpr const char* kSystemPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// What every archive holds: several top-level entries, a subdirectory and a
// name with a space.
const std::string kTree =
    "a.txt=alpha\n"
    "sub/\n"
    "sub/c.txt=gamma\n"
    "with space.txt=with space\n";

// Packages of the tree under opt/demo, made by each format's own tool.
inline constexpr char kDeb[] =
    "mkdir -p ../pkg/DEBIAN ../pkg/opt/demo && cp -R . ../pkg/opt/demo && "
    "printf 'Package: demo\\nVersion: 1\\nArchitecture: all\\n"
    "Maintainer: plix <plix@example.org>\\nDescription: demo\\n' "
    ">../pkg/DEBIAN/control && "
    "dpkg-deb --root-owner-group -b ../pkg \"$out\" >/dev/null";

inline constexpr char kRpm[] =
    "src=$PWD && mkdir ../rpm && cat >../rpm/demo.rpmspec <<EOF\n"
    "Name: demo\nVersion: 1\nRelease: 1\nSummary: demo\nLicense: none\n"
    "BuildArch: noarch\n%description\ndemo\n"
    "%install\nmkdir -p %{buildroot}/opt/demo\n"
    "cp -R \"$src/.\" %{buildroot}/opt/demo\n%files\n/opt/demo\nEOF\n"
    "rpmbuild -bb --quiet --define \"_topdir $PWD/../rpm\" ../rpm/demo.rpmspec "
    "&& mv ../rpm/RPMS/noarch/demo-1-1.noarch.rpm \"$out\"";

// The first of the space-separated tools that is not installed, or "".
inline std::string missing_tool(const std::string& tools) {
  std::istringstream words(tools);
  std::string tool;
  while (words >> tool) {
    bool found = false;
    for (const char* dir : { "/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/" }) {
      found = found || access((dir + tool).c_str(), X_OK) == 0;
    }
    if (!found) {
      return tool;
    }
  }
  return "";
}

#define SKIP_WITHOUT(tools, packages)                                    \
  if (const std::string lacking = missing_tool(tools); !lacking.empty()) \
  GTEST_SKIP() << "needs " << lacking << " (Debian: " << packages << ")"

inline std::string upper(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// kTree as it lies under prefix ("opt/demo/"), its directories included.
inline std::string tree_under(const std::string& prefix) {
  std::string text;
  for (size_t slash = prefix.find('/'); slash != std::string::npos;
       slash = prefix.find('/', slash + 1)) {
    text += prefix.substr(0, slash + 1) + "\n";
  }
  std::istringstream lines(kTree);
  for (std::string line; std::getline(lines, line);) {
    text += prefix + line + "\n";
  }
  return text;
}

// The names in dir, sorted, one a line.
inline std::string names(const std::string& dir) {
  std::vector<std::string> found;
  list_names(dir, found);
  std::string text;
  for (const std::string& name : found) {
    text += name + "\n";
  }
  return text;
}

inline void replace_all(std::string& text, const std::string& from,
                        const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// RAR 4 archives, stored (uncompressed), written from the format's
// description, since no free tool creates RAR. Names separate their
// components with "\\", whatever system made them.
inline uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

// Appends value as bytes little-endian bytes, zeros past its own four.
inline void put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>(i < 4 ? (value >> (8 * i)) & 0xFF : 0);
  }
}

// The smallest Windows program header: the MS-DOS header pointing at the
// PE signature, a file header for i386 and an empty optional header, in
// 512 bytes. A self-extracting archive's program goes before its data so.
inline std::string program_stub() {
  std::string stub(512, '\0');
  stub.replace(0, 2, "MZ");
  stub[0x3c] = 0x40;  // where the PE header lies
  std::string pe("PE\0\0", 4);
  put(pe, 0x14c, 2);  // i386
  put(pe, 0, 2);      // no sections
  put(pe, 0, 12);     // time, symbols
  put(pe, 0xe0, 2);   // the optional header's size
  put(pe, 0x102, 2);  // executable, 32-bit
  put(pe, 0x10b, 2);  // PE32
  stub.replace(0x40, pe.size(), pe);
  return stub;
}

// One block: the CRC of everything after it, then the rest.
inline std::string rar_block(const std::string& rest) {
  std::string block;
  put(block, crc32(rest) & 0xFFFF, 2);
  return block + rest;
}

struct rar_member {
  std::string name;
  std::string data;  // contents, or the target of a link
  uint32_t mode;     // S_IFREG, S_IFDIR or S_IFLNK with permission bits
};

// One volume of a set (volume_flags 0 for a plain archive), made on Unix
// (host 3, modes) or MS-DOS (0) or Windows (2), whose attributes mode holds.
inline std::string rar_archive(const std::vector<rar_member>& members,
                               uint32_t volume_flags, bool last, int host = 3) {
  std::string out("Rar!\x1a\x07\x00", 7);
  std::string main;
  put(main, 0x73, 1);
  put(main, volume_flags, 2);
  put(main, 13, 2);
  put(main, 0, 6);
  out += rar_block(main);
  for (const rar_member& m : members) {
    const bool dir = (m.mode & S_IFMT) == S_IFDIR;
    std::string head;
    put(head, 0x74, 1);
    put(head, 0x8000 | (dir ? 0xE0 : 0), 2);  // sizes follow; directory
    put(head, 32 + m.name.size(), 2);
    put(head, m.data.size(), 4);  // packed size
    put(head, m.data.size(), 4);  // unpacked size
    put(head, host, 1);
    put(head, crc32(m.data), 4);
    put(head, (40u << 25) | (1u << 21) | (1u << 16), 4);  // 2020-01-01
    put(head, 20, 1);                                     // version needed
    put(head, 0x30, 1);                                   // stored
    put(head, m.name.size(), 2);
    put(head, m.mode, 4);
    out += rar_block(head + m.name) + m.data;
  }
  std::string end;
  put(end, 0x7B, 1);
  put(end, 0x4000 | (last ? 0 : 1), 2);  // 1: the set goes on
  put(end, 7, 2);
  return out + rar_block(end);
}

const std::vector<rar_member> kRarTree = {
  { "a.txt", "alpha", S_IFREG | 0644 },
  { "sub", "", S_IFDIR | 0755 },
  { "sub\\c.txt", "gamma", S_IFREG | 0644 },
  { "with space.txt", "with space", S_IFREG | 0644 },
};

// LHA archives with level 2 headers, stored (-lh0-), likewise written from
// the format's description, each header with its CRC. A name's directories
// go in a header of their own, each ended by 0xFF; a link is named
// "name|target".
inline uint16_t crc16(const std::string& bytes) {
  uint16_t crc = 0;
  for (const unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc >> 1) ^ (0xA001u & (0u - (crc & 1u))));
    }
  }
  return crc;
}

// os is the system that made it: 'U' Unix, 'M' MS-DOS; stored is the
// method of files, "-lh0-" or PMarc's "-pm0-".
inline std::string lzh_archive(const std::vector<rar_member>& members,
                               char os = 'U',
                               const std::string& stored = "-lh0-") {
  std::string out;
  for (const rar_member& m : members) {
    const bool link = (m.mode & S_IFMT) == S_IFLNK;
    const size_t slash = m.name.rfind('/');
    std::string dirs =
        slash == std::string::npos ? "" : m.name.substr(0, slash + 1);
    replace_all(dirs, "/", "\xff");
    const std::string file =
        m.name.substr(slash + 1) + (link ? "|" + m.data : "");
    const std::string data = link ? "" : m.data;
    // The first extended header holds the CRC of the whole header, which
    // is filled in once the header is complete.
    std::vector<std::string> extended = { std::string(3, '\0'), "\x01" + file };
    if (!dirs.empty()) {
      extended.push_back("\x02" + dirs);
    }
    std::string mode("\x50", 1);
    put(mode, m.mode, 2);
    extended.push_back(mode);
    std::string head = link ? "-lhd-" : stored;
    put(head, data.size(), 4);
    put(head, data.size(), 4);
    put(head, 1577836800, 4);  // 2020-01-01
    put(head, 0x20, 1);
    put(head, 2, 1);  // header level
    put(head, crc16(data), 2);
    head += os;
    for (const std::string& e : extended) {
      put(head, e.size() + 2, 2);  // the size of the next one
      head += e;
    }
    put(head, 0, 2);
    std::string size;
    put(size, head.size() + 2, 2);
    // The header's size, 22 bytes of fields, the first extended header's
    // size and its type.
    constexpr size_t crc_at = 2 + 22 + 2 + 1;
    std::string whole = size + head;
    const uint16_t header_crc = crc16(whole);
    whole[crc_at] = static_cast<char>(header_crc & 0xFF);
    whole[crc_at + 1] = static_cast<char>(header_crc >> 8);
    out += whole + data;
  }
  return out + std::string(1, '\0');
}

// ACE 1.0 archives, stored, likewise: a main header, then a header per
// member followed by its data. Each header begins with the low 16 bits of
// its CRC and its size; ACE's CRC-32 is the usual one without the final
// inversion. unace reads the main header only where it holds the size of
// an advertisement (here none), and a file header only where four bytes
// follow the name (its bounds check counts the packed size twice); other
// readers take them for reserved bytes. Names separate their components
// with "\\"; file_flags is added to every member's flags (0x4000:
// encrypted).
inline std::string ace_header(const std::string& body) {
  std::string out;
  put(out, ~crc32(body) & 0xFFFF, 2);
  put(out, body.size(), 2);
  return out + body;
}

// 2020-01-01, in MS-DOS form.
inline constexpr uint32_t kAceDate = (40u << 25) | (1u << 21) | (1u << 16);

// flags 0x800 marks a volume of a set, the volume-th from 0.
inline std::string ace_main_header(uint32_t flags = 0, uint32_t volume = 0) {
  std::string main;
  put(main, 0, 1);  // type: main header
  put(main, flags, 2);
  main += "**ACE**";
  put(main, 10, 1);  // the version needed, and the one that made it: 1.0
  put(main, 10, 1);
  put(main, 2, 1);  // made on Windows
  put(main, volume, 1);
  put(main, kAceDate, 4);
  put(main, 0, 8);  // reserved
  put(main, 0, 1);  // no advertisement
  return ace_header(main);
}

// A member's header and the part of its data that lies in this volume
// (all of it outside a set); the header gives the whole file's size and
// CRC.
inline std::string ace_file(const rar_member& m, const std::string& part,
                            uint32_t flags) {
  const bool dir = (m.mode & S_IFMT) == S_IFDIR;
  std::string head;
  put(head, 1, 1);            // type: file
  put(head, 1 | flags, 2);    // data follows
  put(head, part.size(), 4);  // packed
  put(head, m.data.size(), 4);
  put(head, kAceDate, 4);
  put(head, dir ? 0x10 : 0x20, 4);  // MS-DOS attributes
  put(head, ~crc32(m.data), 4);
  put(head, 0, 4);  // stored: method, quality and parameters 0
  put(head, 0, 2);  // reserved
  put(head, m.name.size(), 2);
  head += m.name;
  put(head, 0, 4);
  return ace_header(head) + part;
}

inline std::string ace_archive(const std::vector<rar_member>& members,
                               uint32_t file_flags = 0) {
  std::string out = ace_main_header();
  for (const rar_member& m : members) {
    out += ace_file(m, m.data, file_flags);
  }
  return out;
}

const std::vector<rar_member> kLzhTree = {
  { "a.txt", "alpha", S_IFREG | 0644 },
  { "sub/c.txt", "gamma", S_IFREG | 0644 },
  { "with space.txt", "with space", S_IFREG | 0644 },
};

class WrappersTest : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    DIR* dir = opendir(PLIX_WRAPPERS_DIR);
    ASSERT_NE(dir, nullptr) << PLIX_WRAPPERS_DIR;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        ASSERT_EQ(symlink((PLIX_WRAPPERS_DIR "/" + name).c_str(),
                          (sys_ + "/" + name).c_str()),
                  0);
      }
    }
    closedir(dir);
    src_ = root_ + "/src";
    make_dir(src_);
    make_dir(src_ + "/sub");
    write_file(src_ + "/a.txt", "alpha");
    write_file(src_ + "/with space.txt", "with space");
    write_file(src_ + "/sub/c.txt", "gamma");
  }

  // Runs script with sh in dir, with the system's PATH and out set to
  // out's path; the test fails when it fails.
  void sh(const std::string& dir, const std::string& script,
          const std::string& out = "") {
    const run_result r = run_program({ "/bin/sh", "-c", script }, dir,
                                     { { "PATH", kSystemPath },
                                       { "HOME", home_ },
                                       { "out", out },
                                       { "ROOT", root_ } });
    ASSERT_EQ(r.status, 0) << script << "\n" << r.out << r.err;
  }

  // Runs plix on archive in work_ and checks that it printed result and
  // nothing else, and that result holds expected.
  void expect_extracts(const std::vector<std::string>& args,
                       const std::string& result, const std::string& expected) {
    const run_result r = plix(args);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, result + "\n");
    EXPECT_EQ(r.status, 0);
    std::string path = result;
    if (!path.empty() && path.back() == '/') {
      path.pop_back();
      EXPECT_EQ(tree(work_ + "/" + path), expected);
    } else {
      const std::string got = read_file(work_ + "/" + path);
      EXPECT_TRUE(got == expected)
          << got.size() << " bytes, not " << expected.size();
    }
  }

  // Extracts name, then again under -v, whose listing must name every
  // member; expected is the tree in the result directory stem.
  void expect_extracts_listing(const std::string& name, const std::string& stem,
                               const std::string& expected) {
    expect_extracts({ name }, stem + "/", expected);
    EXPECT_EQ(names(work_), stem + "\n" + name + "\n");
    remove_all(work_ + "/" + stem);

    const run_result r = plix({ "-v", name });
    EXPECT_EQ(r.out, stem + "/\n");
    EXPECT_EQ(r.status, 0);
    for (const char* member : { "a.txt", "with space.txt", "c.txt" }) {
      EXPECT_NE(r.err.find(member), std::string::npos) << member << "\n"
                                                       << r.err;
    }
    EXPECT_EQ(tree(work_ + "/" + stem), expected);
    remove_all(work_ + "/" + stem);
  }

  // Runs plix -u on one volume of the set in work_: the whole set is
  // extracted into demo/, and every volume removed.
  void expect_set_extracts(const std::string& operand,
                           const std::string& expected) {
    const run_result r = plix({ "-u", operand });
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "demo/\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names(work_), "demo\n");
    EXPECT_TRUE(tree(work_ + "/demo") == expected) << names(work_ + "/demo");
    remove_all(work_ + "/demo");
  }

  // Runs plix with args in work_ on a terminal of its own (under script),
  // standard input at its end; out holds the screen, err is empty.
  run_result plix_on_terminal(const std::vector<std::string>& args) {
    std::string command =
        "'" + (binary_.empty() ? std::string(PLIX_E2E_BINARY) : binary_) + "'";
    for (std::string arg : args) {
      replace_all(arg, "'", "'\\''");
      command += " '" + arg + "'";
    }
    const std::string typescript = root_ + "/typescript";
    unlink(typescript.c_str());
    std::vector<std::string> argv = launcher_;
    for (const char* word : { "/usr/bin/script", "-qfec" }) {
      argv.emplace_back(word);
    }
    argv.push_back(command);
    argv.push_back(typescript);
    run_result r = run_program(argv, work_, env_);
    r.out = read_file(typescript);
    r.err.clear();
    return r;
  }

  // Runs plix with args on a terminal or without one: it succeeds, and
  // without a terminal prints result alone and says nothing.
  void expect_succeeds(bool terminal, const std::vector<std::string>& args,
                       const std::string& result) {
    if (terminal) {
      EXPECT_EQ(plix_on_terminal(args).status, 0);
      return;
    }
    const run_result r = plix(args);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, result + "\n");
    EXPECT_EQ(r.status, 0);
  }

  // The checks that every bundled wrapper must pass, each run once with
  // standard input not a terminal and no controlling terminal, and once on
  // a terminal. The archive is work_/name; stem is its stem.

  // Anything that is not a whole archive of the format fails: nothing is
  // printed, a line of the wrapper's (holding said) names the problem
  // before plix's own, and under -c -u the archive stays as it was with
  // nothing beside it.
  void expect_fails_and_keeps(const std::string& name, const std::string& bytes,
                              const std::string& said = "") {
    SCOPED_TRACE(name + ", " + std::to_string(bytes.size()) + " bytes");
    const std::string path = work_ + "/" + name;
    write_file(path, bytes);
    const run_result r = plix({ "-c", "-u", name });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    const std::string last = "plix: could not extract archive: " + name + "\n";
    EXPECT_TRUE(r.err.size() > last.size() &&
                r.err.compare(r.err.size() - last.size(), last.size(), last) ==
                    0 &&
                r.err.rfind("plix: ", 0) != 0)
        << r.err;
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_EQ(names(work_), name + "\n");
    EXPECT_TRUE(read_file(path) == bytes);

    const run_result t = plix_on_terminal({ "-c", "-u", name });
    EXPECT_NE(t.status, 0) << t.out;
    EXPECT_EQ(names(work_), name + "\n") << t.out;
    EXPECT_TRUE(read_file(path) == bytes);
    unlink(path.c_str());
  }

  // The same for the archive that the shell command make writes as $out in
  // src_ (afresh, since some tools add to an archive already there).
  void expect_made_fails(const std::string& name, const std::string& make,
                         const std::string& said) {
    SCOPED_TRACE(make);
    const std::string out = root_ + "/made-" + name;
    unlink(out.c_str());
    sh(src_, make, out);
    expect_fails_and_keeps(name, read_file(out), said);
  }

  // A web server's error page saved under the archive's name, and random
  // bytes.
  void expect_non_archives_fail(const std::string& name) {
    expect_fails_and_keeps(name, "<html><body>404 Not Found</body></html>\n");
    expect_fails_and_keeps(name, noise(4096));
  }

  // A real archive cut short at several points.
  void expect_truncated_fails(const std::string& name,
                              const std::string& bytes) {
    for (const size_t keep :
         { bytes.size() / 3, bytes.size() * 2 / 3, bytes.size() - 1 }) {
      expect_fails_and_keeps(name, bytes.substr(0, keep));
    }
  }

  // The archive holds a member named like itself beside others: on both
  // branches it comes out whole under its own name, and the archive is not
  // written through its link. expected is the result directory's tree.
  void expect_member_named_like_archive(const std::string& name,
                                        const std::string& bytes,
                                        const std::string& stem,
                                        const std::string& expected) {
    const std::string path = work_ + "/" + name;
    write_file(path, bytes);
    const run_result r = plix({ name });
    EXPECT_EQ(r.out, stem + "/\n") << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree(work_ + "/" + stem), expected) << r.err;
    EXPECT_TRUE(read_file(path) == bytes);
    remove_all(work_ + "/" + stem);

    const run_result t = plix_on_terminal({ name });
    EXPECT_EQ(t.status, 0) << t.out;
    EXPECT_EQ(tree(work_ + "/" + stem), expected) << t.out;
    EXPECT_TRUE(read_file(path) == bytes);
    remove_all(work_ + "/" + stem);
    unlink(path.c_str());
  }

  // Run as an unprivileged user: what the wrapper made from an archive that
  // holds unreadable files and unwritable directories can be read and
  // removed by its owner with rm -rf. Returns false (and the test should
  // skip) when not root.
  bool expect_owner_can_remove(const std::string& name,
                               const std::string& bytes,
                               const std::string& result) {
    if (!run_unprivileged()) {
      return false;
    }
    write_file(work_ + "/" + name, bytes);
    run_program({ "/bin/chown", "65534:65534", work_ + "/" + name }, "/", {});
    const run_result r = plix({ name });
    EXPECT_EQ(r.out, result + "\n") << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> as_owner = launcher_;
    for (const char* word : { "/bin/sh", "-c",
                              "find \"$1\" -type f -exec cat {} + >/dev/null "
                              "&& rm -rf \"$1\"",
                              "sh" }) {
      as_owner.emplace_back(word);
    }
    as_owner.push_back(work_ + "/" + result);
    const run_result rm = run_program(as_owner, work_, env_);
    EXPECT_EQ(rm.status, 0) << rm.err;
    EXPECT_EQ(names(work_), name + "\n");
    return true;
  }

  // plix's PATH then holds only these tools and the few that the wrapper
  // needs beside them, so that a test shows which tool read the archive.
  void only_tools(const std::string& tools) {
    const std::string dir = root_ + "/tools";
    make_dir(dir);
    std::istringstream words(
        tools + " sh chmod rm find readlink ln dd od awk mkdir mv rmdir");
    for (std::string tool; words >> tool;) {
      for (const char* at : { "/usr/bin/", "/bin/" }) {
        if (access((at + tool).c_str(), X_OK) == 0) {
          ASSERT_EQ(symlink((at + tool).c_str(), (dir + "/" + tool).c_str()),
                    0);
          break;
        }
      }
    }
    path_ = env_["PATH"];
    env_["PATH"] = dir;
  }

  // Every tool again, for the next case.
  void all_tools() {
    env_["PATH"] = path_;
    remove_all(root_ + "/tools");
  }

  std::string src_;
  std::string path_;
};

// Writes $out: a Windows Installer package (made by wixl, which installs
// nothing) of every file below the working directory.
inline constexpr const char kMsiMake[] = R"(n=0
walk() {
  for f in "$1"/*; do
    n=$((n + 1))
    if [ -d "$f" ]; then
      echo "<Directory Id=\"d$n\" Name=\"${f##*/}\">"
      walk "$f"
      echo "</Directory>"
    else
      echo "<Component Id=\"c$n\" Guid=\"*\"><File Id=\"f$n\"" \
        "Name=\"${f##*/}\" Source=\"$f\"/></Component>"
      echo "<ComponentRef Id=\"c$n\"/>" >>../refs
    fi
  done
}
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
  echo '<Product Id="*" Name="Demo" Language="1033" Version="1.0.0"' \
    'Manufacturer="plix" UpgradeCode="12345678-1234-1234-1234-123456789012">'
  echo '<Package InstallerVersion="200" Compressed="yes"/>'
  echo '<Media Id="1" Cabinet="demo.cab" EmbedCab="yes"/>'
  echo '<Directory Id="TARGETDIR" Name="SourceDir">'
  : >../refs
  walk .
  echo '</Directory><Feature Id="All" Level="1">'
  cat ../refs
  echo '</Feature></Product></Wix>'
} >../demo.wxs && wixl -o "$out" ../demo.wxs)";

}  // namespace plix_test
