// The zip family, 7z and the other formats of the 7-Zip wrapper, ISO 9660
// and UDF images and SquashFS: the properties every bundled extension must
// hold, and the faults of real archives that the wrapper's choice of tools
// mends. plix runs without LANG or LC_ALL here, as from cron.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "wrappers/wrapper_fixture.h"

namespace plix_test {
namespace {

// A tool that makes an archive of the working directory's entries as $out.
struct family_row {
  const char* ext;
  const char* make;
  const char* tools;     // what makes and extracts it
  const char* packages;  // the Debian packages that bring them
};

const char kZip[] = "zip -qry \"$out\" .";
const char kCab[] =
    "find . -type f | sed 's,^[.]/,,' | tr '\\n' '\\0' | "
    "xargs -0 gcab -cz \"$out\"";
// Unpadded, so that every cut loses data: a cut into the padding that
// mksquashfs adds by default loses nothing, and no reader can tell.
const char kSquashfs[] =
    "mksquashfs . \"$out\" -quiet -no-progress -noappend -nopad >/dev/null";
// A CRX3 extension: its magic, version and header (here empty) before an
// ordinary zip, whose offsets count from the zip's own start.
const char kCrx[] =
    "printf 'Cr24\\003\\000\\000\\000\\000\\000\\000\\000' >\"$out\" && "
    "zip -qry ../crx.zip . && cat ../crx.zip >>\"$out\" && rm ../crx.zip";

// An NSIS installer of every file below the working directory, which it
// installs in its own folder.
const char kNsis[] =
    "printf 'OutFile \"%s\"\\nRequestExecutionLevel user\\nSection\\n"
    "SetOutPath \"$INSTDIR\"\\nFile /r \"%s/*\"\\nSectionEnd\\n' \"$out\" "
    "\"$PWD\" >../demo.nsi && makensis -V1 ../demo.nsi";

const family_row kFamily[] = {
  { "zip", kZip, "zip unzip", "zip unzip" },
  { "jar", kZip, "zip unzip", "zip unzip" },
  { "war", kZip, "zip unzip", "zip unzip" },
  { "ear", kZip, "zip unzip", "zip unzip" },
  { "aar", kZip, "zip unzip", "zip unzip" },
  { "apk", kZip, "zip unzip", "zip unzip" },
  { "xpi", kZip, "zip unzip", "zip unzip" },
  { "whl", kZip, "zip unzip", "zip unzip" },
  { "cbz", kZip, "zip unzip", "zip unzip" },
  { "epub", kZip, "zip unzip", "zip unzip" },
  { "ipa", kZip, "zip unzip", "zip unzip" },
  { "nupkg", kZip, "zip unzip", "zip unzip" },
  { "vsix", kZip, "zip unzip", "zip unzip" },
  { "zipx", "7zz a -bso0 -bsp0 -tzip -mm=PPMd \"$out\" *", "7zz", "7zip" },
  { "crx", kCrx, "zip 7zz", "zip 7zip" },
  { "7z", "7zz a -bso0 -bsp0 \"$out\" *", "7zz", "7zip" },
  { "7z.001", "7zz a -bso0 -bsp0 -v1m \"${out%.001}\" *", "7zz", "7zip" },
  { "cb7", "7zz a -bso0 -bsp0 -t7z \"$out\" *", "7zz", "7zip" },
  { "cab", kCab, "gcab 7zz", "gcab 7zip" },
  { "iso", "xorriso -as mkisofs -quiet -R -J -o \"$out\" .", "xorriso bsdtar",
    "xorriso libarchive-tools" },
  { "udf", "genisoimage -quiet -udf -R -J -o \"$out\" .", "genisoimage 7zz",
    "genisoimage 7zip" },
  { "wim", "wimlib-imagex capture . \"$out\" >/dev/null", "wimlib-imagex 7zz",
    "wimtools 7zip" },
  { "esd", "wimlib-imagex capture . \"$out\" --solid >/dev/null",
    "wimlib-imagex 7zz", "wimtools 7zip" },
  { "msi", kMsiMake, "wixl msiextract", "wixl msitools" },
  { "squashfs", kSquashfs, "mksquashfs unsquashfs", "squashfs-tools" },
  { "sqsh", kSquashfs, "mksquashfs unsquashfs", "squashfs-tools" },
  { "snap", kSquashfs, "mksquashfs unsquashfs", "squashfs-tools" },
  { "exe", kNsis, "makensis 7zz", "nsis 7zip" },
};

void PrintTo(const family_row& row, std::ostream* os) {
  *os << row.ext;
}

std::string label(const family_row& row) {
  std::string text;
  for (const char* c = row.ext; *c != '\0'; ++c) {
    text += *c == '.' ? '_' : *c;
  }
  return text;
}

class ZipFamilyTest : public WrappersTest,
                      public ::testing::WithParamInterface<family_row> {
 protected:
  // The archive of src_ as its row's tool makes it.
  std::string made() {
    const std::string out = root_ + "/made." + GetParam().ext;
    sh(src_, GetParam().make, out);
    return read_file(out);
  }
  std::string name() const { return std::string("demo.") + GetParam().ext; }
};

TEST_P(ZipFamilyTest, NonArchivesFailAndStay) {
  SKIP_WITHOUT(GetParam().tools, GetParam().packages);
  expect_non_archives_fail(name());
}

TEST_P(ZipFamilyTest, TruncatedArchivesFailAndStay) {
  SKIP_WITHOUT(GetParam().tools, GetParam().packages);
  write_file(src_ + "/noise.bin", noise(100000));
  expect_truncated_fails(name(), made());
}

TEST_P(ZipFamilyTest, MemberNamedLikeTheArchiveComesOutWhole) {
  SKIP_WITHOUT(GetParam().tools, GetParam().packages);
  write_file(src_ + "/" + name(), "inner");
  const std::string bytes = made();
  expect_member_named_like_archive(name(), bytes, "demo", tree(src_));
}

TEST_P(ZipFamilyTest, OwnerCanRemoveWhatCameOut) {
  SKIP_WITHOUT(GetParam().tools, GetParam().packages);
  make_dir(src_ + "/locked");
  write_file(src_ + "/locked/secret", "secret", 0);
  chmod((src_ + "/locked").c_str(), 0500);
  const std::string bytes = made();
  chmod((src_ + "/locked").c_str(), 0755);
  if (!expect_owner_can_remove(name(), bytes, "demo/")) {
    GTEST_SKIP() << "needs root, to run plix as an unprivileged user";
  }
}

INSTANTIATE_TEST_SUITE_P(Extensions, ZipFamilyTest,
                         ::testing::ValuesIn(kFamily),
                         [](const auto& p) { return label(p.param); });

// A zip written byte by byte, stored, for what no tool writes on purpose.
struct zip_entry {
  std::string name;
  std::string data;
  uint16_t made_by;     // high byte: 0 MS-DOS, 3 Unix
  uint32_t attributes;  // external: MS-DOS bits low, Unix mode high
};

std::string zip_archive(const std::vector<zip_entry>& entries,
                        const std::string& comment = "") {
  std::string out;
  std::string central;
  for (const zip_entry& e : entries) {
    std::string common;
    put(common, 20, 2);      // version needed
    put(common, 0, 2);       // flags
    put(common, 0, 2);       // stored
    put(common, 0, 2);       // time
    put(common, 0x5021, 2);  // 2020-01-01
    put(common, crc32(e.data), 4);
    put(common, e.data.size(), 4);
    put(common, e.data.size(), 4);
    put(common, e.name.size(), 2);
    put(common, 0, 2);  // extra field
    put(central, 0x02014b50, 4);
    put(central, e.made_by, 2);
    central += common;
    put(central, 0, 2);  // comment
    put(central, 0, 2);  // disk
    put(central, 0, 2);  // internal attributes
    put(central, e.attributes, 4);
    put(central, out.size(), 4);
    central += e.name;
    put(out, 0x04034b50, 4);
    out += common + e.name + e.data;
  }
  std::string end;
  put(end, 0x06054b50, 4);
  put(end, 0, 4);
  put(end, entries.size(), 2);
  put(end, entries.size(), 2);
  put(end, central.size(), 4);
  put(end, out.size(), 4);
  put(end, comment.size(), 2);
  return out + central + end + comment;
}

class ZipFaultTest : public WrappersTest {
 protected:
  // src_ as the Windows image name, made by wimlib (solid for an ESD).
  std::string windows_image(const std::string& name) {
    const std::string out = root_ + "/" + name;
    sh(src_,
       std::string("wimlib-imagex capture . \"$out\" ") +
           (name.size() > 4 && name.substr(name.size() - 4) == ".esd"
                ? "--solid "
                : "") +
           ">/dev/null",
       out);
    return read_file(out);
  }

  // The compression method of every member named name in the archive at
  // path, as 7-Zip lists it.
  std::string methods(const std::string& path, const std::string& name) {
    sh(root_,
       "7zz l -slt \"$out\" | sed -n '\\,^Path = " + name +
           "$,,/^$/s/^Method = \\([^:]*\\).*/\\1/p' >\"$out.methods\"",
       path);
    return read_file(path + ".methods");
  }
};

// A text of some kilobytes, so that a compressor really compresses it.
std::string prose() {
  std::string text;
  for (int i = 0; i < 400; ++i) {
    text += "line " + std::to_string(i) + " of a text that compresses well\n";
  }
  return text;
}

// unzip lacks PPMd and LZMA (status 81); each of the tools behind it reads
// them, and the archive comes out whole and quietly through either alone.
TEST_F(ZipFaultTest, MethodsUnzipLacksGoToTheToolsBehindIt) {
  SKIP_WITHOUT("7zz unzip bsdtar", "7zip unzip libarchive-tools");
  write_file(src_ + "/a.txt", prose());
  write_file(src_ + "/sub/c.txt", prose() + prose());
  const std::string expected = tree(src_);
  const struct {
    const char* method;
    const char* behind;
  } rows[] = {
    { "PPMd", "bsdtar" },
    { "PPMd", "7zz" },
    { "LZMA", "bsdtar" },
    { "LZMA", "7zz" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " through unzip and " + row.behind);
    const std::string zip = root_ + "/" + row.method + ".zip";
    sh(src_,
       std::string("7zz a -bso0 -bsp0 -tzip -mm=") + row.method + " \"$out\" *",
       zip);
    ASSERT_EQ(methods(zip, "a.txt"), std::string(row.method) + "\n");
    ASSERT_NE(methods(zip, "sub/c.txt").find(row.method), std::string::npos);
    only_tools(std::string("unzip ") + row.behind);
    write_file(work_ + "/demo.zip", read_file(zip));
    expect_extracts({ "demo.zip" }, "demo/", expected);
    all_tools();
    remove_all(work_);
    make_dir(work_);
  }
}

// A bzip2 member whose compressed size is too small: unzip 6.0 spins
// forever on it, reading and writing nothing, until its budget of
// processor time is spent; 7-Zip then names the damaged member. plix runs
// under a generous timeout, so that the old wrapper fails the test rather
// than hanging it.
TEST_F(ZipFaultTest, DamagedBzip2MemberFailsWhereUnzipSpins) {
  SKIP_WITHOUT("zip unzip 7zz script timeout",
               "zip unzip 7zip bsdutils coreutils");
  launcher_ = { "/usr/bin/timeout", "-k", "5", "120" };
  write_file(src_ + "/a.txt", prose());
  const std::string zip = root_ + "/bzip2.zip";
  sh(src_, "zip -q -Z bzip2 \"$out\" a.txt", zip);
  std::string bytes = read_file(zip);
  ASSERT_EQ(bytes.substr(30, 5), "a.txt");
  // The local header's compressed size, at bytes 18 to 21, 8 bytes short.
  uint32_t size = 0;
  for (int i = 3; i >= 0; --i) {
    size = size << 8 | static_cast<unsigned char>(bytes[18 + i]);
  }
  std::string shorter;
  put(shorter, size - 8, 4);
  bytes.replace(18, 4, shorter);
  expect_fails_and_keeps("demo.zip", bytes, "ERROR: Data Error : a.txt\n");
}

// A limit of processor time that the caller set stands: unzip runs under
// it, not under the wrapper's own, and it is not lifted afterwards. Set as
// a hard limit below the wrapper's, a change to it would be refused aloud.
TEST_F(ZipFaultTest, ProcessorLimitOfTheCallerStands) {
  SKIP_WITHOUT("zip unzip", "zip unzip");
  launcher_ = { "/bin/sh", "-c", "ulimit -t 5 && exec \"$@\"", "sh" };
  sh(src_, "zip -qry ../plain.zip .", root_);
  write_file(work_ + "/demo.zip", read_file(root_ + "/plain.zip"));
  expect_extracts({ "demo.zip" }, "demo/", kTree);
}

// What unzip fails on although every member is there: data before the
// archive (status 1), and a directory marked only by its MS-DOS attribute,
// which unzip makes a file and then cannot enter (status 2).
TEST_F(ZipFaultTest, ArchivesUnzipFailsOnComeOutWholeThroughTheOthers) {
  SKIP_WITHOUT("zip unzip bsdtar 7zz", "zip unzip libarchive-tools 7zip");
  sh(src_, "zip -qry ../plain.zip .", root_);
  const std::string padded =
      "this is no part of the archive\n" + read_file(root_ + "/plain.zip");
  const std::string msdos = zip_archive({
      { "abc", "", 0x0014, 0x20 },
      { "def", "", 0x0014, 0x10 },
      { "def/foo", "foo", 0x0014, 0x20 },
  });
  const struct {
    const char* label;
    std::string bytes;
    std::string expected;
  } archives[] = {
    { "data before the archive", padded, kTree },
    { "MS-DOS directory", msdos, "abc=\ndef/\ndef/foo=foo\n" },
  };
  for (const auto& archive : archives) {
    for (const char* behind : { "bsdtar", "7zz" }) {
      SCOPED_TRACE(std::string(archive.label) + ", then " + behind);
      only_tools(std::string("unzip ") + behind);
      write_file(work_ + "/demo.zip", archive.bytes);
      expect_extracts({ "demo.zip" }, "demo/", archive.expected);
      all_tools();
      remove_all(work_);
      make_dir(work_);
    }
  }
}

// zip stores a .zip as it is, central directory and all: a copy of a zip
// cut short after such a member ends in a whole zip, with the outer one's
// headers before it, which unzip reads with a warning and bsdtar as the
// archive. The run fails, wherever the stored zip lies among the members.
TEST_F(ZipFaultTest, ZipCutShortAfterAZipStoredInsideFails) {
  SKIP_WITHOUT("zip unzip bsdtar 7zz script",
               "zip unzip libarchive-tools 7zip bsdutils");
  sh(src_, "zip -qr ../inner.zip . && mv ../inner.zip .");
  const std::string inner = read_file(src_ + "/inner.zip");
  const struct {
    const char* members;
    size_t beyond;  // bytes kept past the stored zip's end
  } cuts[] = {
    { "inner.zip a.txt", 0 },
    { "inner.zip a.txt", 20 },
    { "a.txt inner.zip", 0 },
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(std::string(cut.members) + ", " + std::to_string(cut.beyond));
    const std::string out = root_ + "/outer.zip";
    unlink(out.c_str());
    sh(src_, std::string("zip -q \"$out\" ") + cut.members, out);
    const std::string outer = read_file(out);
    const size_t at = outer.find(inner);
    ASSERT_NE(at, std::string::npos);
    expect_fails_and_keeps("demo.zip",
                           outer.substr(0, at + inner.size() + cut.beyond),
                           "Unexpected end of archive");
  }
}

// The end record gives the central directory's size one byte short: unzip
// warns of one extra byte and makes do, and bsdtar reads no member at all
// and calls that success. The run fails, with every tool there.
TEST_F(ZipFaultTest, ZipWhoseDirectorySizeIsWrongFails) {
  SKIP_WITHOUT("zip unzip bsdtar 7zz script",
               "zip unzip libarchive-tools 7zip bsdutils");
  sh(src_, "zip -q \"$out\" a.txt", root_ + "/one.zip");
  std::string bytes = read_file(root_ + "/one.zip");
  const size_t size_at = bytes.size() - 22 + 12;  // in the end record
  bytes[size_at] = static_cast<char>(bytes[size_at] - 1);
  expect_fails_and_keeps("demo.zip", bytes, "Headers Error");
}

// Names in UTF-8 come out in UTF-8 under the C locale too (plix runs here
// without LANG), on both branches.
TEST_F(ZipFaultTest, Utf8NamesStayUtf8InTheCLocale) {
  SKIP_WITHOUT("7zz unzip script", "7zip unzip bsdutils");
  write_file(src_ +
                 "/\xc3\xbc"
                 "ber.txt",
             "uber");
  write_file(src_ + "/sub/\xe8\xa1\xa8.txt", "table");
  sh(src_, "LC_ALL=C.UTF-8 7zz a -bso0 -bsp0 -tzip \"$out\" *",
     work_ + "/demo.zip");
  const std::string expected = tree(src_);
  // unzip alone: in the C locale it would write "#U00fc" for the name and
  // exit 1, leaving the archive to the tools behind it.
  only_tools("unzip");
  expect_extracts({ "demo.zip" }, "demo/", expected);
  all_tools();
  remove_all(work_ + "/demo");
  const run_result t = plix_on_terminal({ "demo.zip" });
  EXPECT_EQ(t.status, 0) << t.out;
  EXPECT_EQ(tree(work_ + "/demo"), expected) << t.out;
}

// Links come out with the targets the archive stores: one that climbs with
// ".." and stays in the tree, one that leaves it, and an absolute one,
// through every tool: 7-Zip refuses the one that leaves the tree, and
// bsdtar then reads a zip or 7z archive again in its place.
TEST_F(ZipFaultTest, LinksKeepTheTargetsTheArchiveStores) {
  SKIP_WITHOUT("7zz unzip bsdtar xorriso zip",
               "7zip unzip libarchive-tools xorriso zip");
  // Compressible, so that a PPMd zip is one that unzip cannot read.
  write_file(src_ + "/a.txt", prose());
  ASSERT_EQ(symlink("../a.txt", (src_ + "/sub/up").c_str()), 0);
  ASSERT_EQ(symlink("/etc/hostname", (src_ + "/abs").c_str()), 0);
  ASSERT_EQ(symlink("../beside", (src_ + "/out").c_str()), 0);
  const std::string expected = tree(src_);
  std::string inside = expected;  // the tree without the link that leaves
  replace_all(inside, "out -> ../beside\n", "");
  const struct {
    const char* name;
    const char* make;
    const char* tools;
    const std::string& tree;
  } rows[] = {
    { "demo.7z", "7zz a -bso0 -bsp0 -snl '-x!out' \"$out\" *", "7zz", inside },
    { "demo.7z", "7zz a -bso0 -bsp0 -snl \"$out\" *", "7zz bsdtar", expected },
    { "demo.zip", "zip -qry \"$out\" .", "unzip", expected },
    { "demo.zip", "7zz a -bso0 -bsp0 -snl -tzip -mm=PPMd '-x!out' \"$out\" *",
      "unzip 7zz", inside },
    { "demo.zip", "7zz a -bso0 -bsp0 -snl -tzip -mm=PPMd \"$out\" *",
      "unzip bsdtar", expected },
    { "demo.zip", "7zz a -bso0 -bsp0 -snl -tzip \"$out\" *", "7zz bsdtar",
      expected },
    { "demo.iso", "xorriso -as mkisofs -quiet -R -o \"$out\" .", "bsdtar",
      expected },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " through " + row.tools);
    sh(src_, row.make, work_ + "/" + row.name);
    if (std::string(row.make).find("PPMd") != std::string::npos) {
      ASSERT_EQ(methods(work_ + "/" + row.name, "a.txt"), "PPMd\n");
    }
    only_tools(row.tools);
    expect_extracts({ row.name }, "demo/", row.tree);
    all_tools();
    remove_all(work_);
    make_dir(work_);
  }
  // On a terminal the zip goes to 7-Zip.
  sh(src_, "zip -qry \"$out\" .", work_ + "/demo.zip");
  const run_result t = plix_on_terminal({ "demo.zip" });
  EXPECT_EQ(t.status, 0) << t.out;
  EXPECT_EQ(tree(work_ + "/demo"), expected) << t.out;
}

// Where bsdtar reads a 7z or zip again for a link that leaves the tree,
// names that begin as a drive letter (a file named "c:x" on Unix) would
// lose that start, and two of them become one; in a 7z a name's leading
// backslash too: they come out whole, as 7-Zip writes them.
TEST_F(ZipFaultTest, NamesLikeDriveLettersKeepTheirStartThroughBsdtar) {
  SKIP_WITHOUT("7zz bsdtar", "7zip libarchive-tools");
  write_file(src_ + "/c:x", "drive");
  write_file(src_ + "/x", "plain");
  write_file(src_ + "/C:c:y", "twice");
  write_file(src_ + "/sub/d:in", "deeper");
  ASSERT_EQ(symlink("../beside", (src_ + "/out").c_str()), 0);
  const struct {
    const char* name;
    const char* make;
    const char* also;
  } rows[] = {
    { "demo.zip", "7zz a -bso0 -bsp0 -snl -tzip \"$out\" *", nullptr },
    { "demo.7z", "7zz a -bso0 -bsp0 -snl \"$out\" *", "\\lead" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.also)
      write_file(src_ + "/" + row.also, "backslash");
    sh(src_, row.make, work_ + "/" + row.name);
    only_tools("7zz bsdtar");
    expect_extracts({ row.name }, "demo/", tree(src_));
    all_tools();
    remove_all(work_);
    make_dir(work_);
  }
}

// Past its first 64 entries the wrapper asks find instead of the shell's
// tests: a locked directory deep in a large tree is still made the owner's,
// and a link's absolute target still comes back as stored.
TEST_F(ZipFaultTest, LargeTreesGetTheSameCare) {
  SKIP_WITHOUT("7zz zip", "7zip zip");
  make_dir(src_ + "/many");
  for (int i = 0; i < 100; ++i) {
    write_file(src_ + "/many/f" + std::to_string(i), "x");
  }
  ASSERT_EQ(symlink("/etc/hostname", (src_ + "/zz-abs").c_str()), 0);
  const std::string expected = tree(src_);
  sh(src_, "7zz a -bso0 -bsp0 -snl \"$out\" *", work_ + "/demo.7z");
  expect_extracts({ "demo.7z" }, "demo/", expected);
  remove_all(work_);
  make_dir(work_);

  make_dir(src_ + "/zz");
  write_file(src_ + "/zz/secret", "secret", 0);
  chmod((src_ + "/zz").c_str(), 0500);
  for (const char* make :
       { "7zz a -bso0 -bsp0 \"$out\" *", "zip -qry \"$out\" ." }) {
    SCOPED_TRACE(make);
    const std::string name = make[0] == '7' ? "demo.7z" : "demo.zip";
    const std::string out = root_ + "/" + name;
    sh(src_, make, out);
    if (!expect_owner_can_remove(name, read_file(out), "demo/")) {
      GTEST_SKIP() << "needs root, to run plix as an unprivileged user";
    }
    remove_all(work_);
    make_dir(work_);
  }
  chmod((src_ + "/zz").c_str(), 0755);
}

// PLIX_PASSWORD opens an encrypted archive on both branches, and never
// shows on a command line: the tools are stand-ins here that record their
// arguments before they run the real one.
TEST_F(ZipFaultTest, PasswordFromTheEnvironmentNeverOnACommandLine) {
  SKIP_WITHOUT("zip 7zz unzip script tar", "zip 7zip unzip bsdutils tar");
  // tar and grep for a tar in 7z.
  only_tools("tar grep");
  for (const char* tool : { "7zz", "unzip", "bsdtar" }) {
    write_file(root_ + "/tools/" + tool,
               std::string("#!/bin/sh\nprintf '%s\\n' \"$*\" >>'") + root_ +
                   "/argv'\nexec /usr/bin/" + tool + " \"$@\"\n",
               0755);
  }
  const struct {
    const char* name;
    const char* make;
  } rows[] = {
    { "enc.zip", "zip -q -P s3cr3t \"$out\" a.txt" },
    { "enc.7z", "7zz a -bso0 -ps3cr3t \"$out\" a.txt" },
    { "hidden.7z", "7zz a -bso0 -ps3cr3t -mhe=on \"$out\" a.txt" },
    { "enc.tar.7z",
      "tar -cf - a.txt | 7zz a -bso0 -ps3cr3t -si ../t.7z && "
      "mv ../t.7z \"$out\"" },
    { "hidden.t7z",
      "tar -cf - a.txt | 7zz a -bso0 -ps3cr3t -mhe=on -si ../t.7z && "
      "mv ../t.7z \"$out\"" },
    // Self-extracting, behind the start of a program, its names hidden.
    { "hidden.exe",
      "7zz a -bso0 -ps3cr3t -mhe=on ../h.7z a.txt && { printf MZ && "
      "head -c 4094 /dev/zero && cat ../h.7z; } >\"$out\" && rm ../h.7z" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    sh(src_, row.make, work_ + "/" + row.name);
    env_["PLIX_PASSWORD"] = "s3cr3t";
    expect_extracts({ row.name }, "a.txt", "alpha");
    unlink((work_ + "/a.txt").c_str());
    const run_result t = plix_on_terminal({ row.name });
    EXPECT_EQ(t.status, 0) << t.out;
    EXPECT_EQ(read_file(work_ + "/a.txt"), "alpha") << t.out;
    unlink((work_ + "/a.txt").c_str());

    env_["PLIX_PASSWORD"] = "wrong";
    const run_result r = plix({ "-c", row.name });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(names(work_), std::string(row.name) + "\n");
    unlink((work_ + "/" + row.name).c_str());
  }
  const std::string argv = read_file(root_ + "/argv");
  EXPECT_NE(argv.find("x -bsp0"), std::string::npos) << argv;
  EXPECT_EQ(argv.find("s3cr3t"), std::string::npos) << argv;
  EXPECT_EQ(argv.find("wrong"), std::string::npos) << argv;
}

// An image comes out as its richest file system holds it: Rock Ridge
// directories that ISO 9660 had to relocate back in their place, zisofs
// files inflated, UDF names where ISO 9660 has only short ones, and a disc
// for Macs too as its ISO 9660 side.
TEST_F(ZipFaultTest, ImagesComeOutAsTheirFileSystemsHoldThem) {
  SKIP_WITHOUT("genisoimage xorriso bsdtar 7zz",
               "genisoimage xorriso libarchive-tools 7zip");
  const std::string zisofs_magic("\x37\xe4\x53\x96\xc9\xdb\xd6\x07", 8);
  const struct {
    const char* label;
    const char* make;
    std::string mark;  // in the image's bytes: it is what the row names
  } rows[] = {
    { "relocated directories", "genisoimage -quiet -R -o \"$out\" .",
      "rr_moved" },
    { "zisofs",
      "xorriso -outdev \"$out\" -map . / -set_filter_r --zisofs / -- "
      "-commit >/dev/null 2>&1",
      zisofs_magic },
    { "UDF beside short ISO 9660 names",
      "genisoimage -quiet -udf -o \"$out\" .", "NSR02" },
    // Neither tool reads HFS (its volume header at byte 1,024, "BD"):
    // the ISO 9660 side holds the same files.
    { "a hybrid of ISO 9660 and HFS",
      "genisoimage -quiet -hfs -R -J -o \"$out\" .", std::string("\0\0BD", 4) },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string dir = root_ + "/" + row.label;
    make_dir(dir);
    write_file(dir + "/top.txt", "top");
    if (row.mark == "rr_moved") {
      std::string deep = dir;
      for (const char* name : { "a", "b", "c", "d", "e", "f", "g", "h", "i" }) {
        deep += std::string("/") + name;
        make_dir(deep);
      }
      write_file(deep + "/deep.txt", "deep");
    } else if (row.mark == zisofs_magic) {
      std::string big;
      for (int i = 0; i < 10; ++i) {
        big += prose();
      }
      write_file(dir + "/big.txt", big);
    } else {
      sh(src_, "cp -R . \"$out\"", dir);
    }
    const std::string image = root_ + "/made.iso";
    unlink(image.c_str());
    sh(dir, row.make, image);
    const std::string bytes = read_file(image);
    ASSERT_NE(bytes.find(row.mark), std::string::npos);
    write_file(work_ + "/demo.iso", bytes);
    const run_result r = plix({ "demo.iso" });
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "demo/\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(tree(work_ + "/demo") == tree(dir)) << names(work_ + "/demo");
    remove_all(work_);
    make_dir(work_);
  }
}

// Members named like the volumes of their own set come out whole beside
// the others, on both branches, and every volume stays as it was.
TEST_F(ZipFaultTest, MembersNamedLikeVolumesComeOutWhole) {
  SKIP_WITHOUT("zip 7zz script", "zip 7zip bsdutils");
  write_file(src_ + "/noise.bin", noise(200000));
  const struct {
    const char* first;
    const char* make;
    std::vector<std::string> members;
  } rows[] = {
    { "demo.zip",
      "zip -qr -s 64k \"$out\" *",
      { "demo.zip", "demo.z01", "demo.z02" } },
    { "demo.7z.001",
      "7zz a -bso0 -bsp0 -v64k \"${out%.001}\" *",
      { "demo.7z.001", "demo.7z.002" } },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.first);
    const std::string dir = root_ + "/" + row.first;
    sh(src_, "cp -R . \"$out\"", dir);
    for (const std::string& member : row.members) {
      write_file(dir + "/" + member, "inner " + member);
    }
    const std::string set = root_ + "/set";
    make_dir(set);
    sh(dir, row.make, set + "/" + row.first);
    const std::string volumes = names(set);
    ASSERT_GE(std::count(volumes.begin(), volumes.end(), '\n'), 2) << volumes;
    sh(set, "cp -- * \"$out\"", work_);
    const run_result r = plix({ row.first });
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "demo/\n");
    EXPECT_TRUE(tree(work_ + "/demo") == tree(dir)) << names(work_ + "/demo");
    remove_all(work_ + "/demo");
    const run_result t = plix_on_terminal({ row.first });
    EXPECT_EQ(t.status, 0) << t.out;
    EXPECT_TRUE(tree(work_ + "/demo") == tree(dir)) << names(work_ + "/demo");
    remove_all(work_ + "/demo");
    EXPECT_TRUE(tree(work_) == tree(set)) << names(work_);
    remove_all(set);
    remove_all(work_);
    make_dir(work_);
  }
}

// Members that meet the archive's own link in the output directory come
// out as stored, on both branches, the archive untouched: a folder named
// like the archive, a link named like it, a link that leads to its name.
TEST_F(ZipFaultTest, MembersThatMeetTheArchivesLinkComeOutAsStored) {
  SKIP_WITHOUT("7zz", "7zip");
  for (const char* setup : {
           "mkdir demo.7z && echo inner >demo.7z/inner",
           "ln -s sub demo.7z",
           "ln -s demo.7z to-archive",
       }) {
    SCOPED_TRACE(setup);
    const std::string dir = root_ + "/members";
    sh(src_, "cp -R . \"$out\"", dir);
    sh(dir, setup);
    sh(dir, "7zz a -bso0 -bsp0 -snl \"$out\" -- *", root_ + "/made.7z");
    expect_member_named_like_archive("demo.7z", read_file(root_ + "/made.7z"),
                                     "demo", tree(dir));
    remove_all(dir);
    unlink((root_ + "/made.7z").c_str());
  }
}

// Two members of one name (a file and a directory of one name too) would
// come out as one: the run fails on both branches, naming them, and -u
// keeps the archive.
// Behind a program (the stub NSIS puts before an installer's data), a 7z
// archive, a zip and a cabinet come out whole as self-extracting archives;
// the program alone, and one cut off inside what it carries, fail.
TEST_F(ZipFaultTest, SelfExtractingArchivesComeOutWhole) {
  SKIP_WITHOUT("makensis 7zz zip gcab script", "nsis 7zip zip gcab bsdutils");
  const std::string stub = "/usr/share/nsis/Stubs/zlib-x86-unicode";
  write_file(src_ + "/noise.bin", noise(20000));
  const std::string expected = tree(src_);
  const struct {
    const char* kind;
    const char* make;  // the archive, as ../made
  } rows[] = {
    { "7z", "7zz a -bso0 -bsp0 -t7z ../made.7z . && mv ../made.7z ../made" },
    { "zip", "zip -qry ../made.zip . && mv ../made.zip ../made" },
    { "cab",
      "find . -type f | sed 's,^[.]/,,' | tr '\\n' '\\0' | "
      "xargs -0 gcab -cz ../made" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    sh(src_,
       std::string(row.make) + " && cat '" + stub + "' ../made >\"$out\"" +
           (std::string(row.kind) == "zip" ? " && zip -qA \"$out\"" : "") +
           " && rm ../made",
       root_ + "/sfx");
    const std::string bytes = read_file(root_ + "/sfx");
    for (const std::string name : { "demo.exe", "Setup Demo.EXE" }) {
      write_file(work_ + "/" + name, bytes);
      const std::string stem = name.substr(0, name.size() - 4);
      expect_extracts({ name }, stem + "/", expected);
      remove_all(work_ + "/" + stem);
      unlink((work_ + "/" + name).c_str());
    }
    expect_truncated_fails("demo.exe", bytes);
  }
  expect_fails_and_keeps(
      "demo.exe", read_file(stub),
      "./demo.exe: no installer or self-extracting archive that 7-Zip reads "
      "(it sees PE)\n");
}

// ARJ's own self-extracting programs carry the archive behind them: arj
// reads it, through the ARJ wrapper, and the program alone with part of
// what it carries fails as a cut ARJ archive does.
TEST_F(ZipFaultTest, SelfExtractingArjComesOutWhole) {
  SKIP_WITHOUT("arj 7zz script", "arj 7zip bsdutils");
  sh(src_, "arj a -r -y \"$out\" '*' >/dev/null", root_ + "/made.arj");
  const std::string bytes = program_stub() + read_file(root_ + "/made.arj");
  for (const bool terminal : { false, true }) {
    SCOPED_TRACE(terminal ? "on a terminal" : "without one");
    write_file(work_ + "/demo.exe", bytes);
    expect_succeeds(terminal, { "demo.exe" }, "demo/");
    EXPECT_EQ(tree(work_ + "/demo"), tree(src_));
    remove_all(work_ + "/demo");
  }
  expect_fails_and_keeps("demo.exe", bytes.substr(0, bytes.size() - 1),
                         "demo.exe: cut short: the archive's end is missing\n");
  expect_fails_and_keeps("demo.exe", bytes.substr(0, 530));
}

// An LHA archive behind a program, as self-extracting ones lie, a Windows
// one or an MS-DOS one whose code names a method too: the LHA wrapper
// reads it, through bsdtar or lhasa, and fails as for any LHA archive
// where 7-Zip would not, on a copy cut before its end marker or a header
// whose check is wrong. A Shift-JIS name comes out in UTF-8, and a
// program that carries no archive still fails.
TEST_F(ZipFaultTest, SelfExtractingLhaComesOutWhole) {
  SKIP_WITHOUT("7zz bsdtar lhasa script",
               "7zip libarchive-tools lhasa bsdutils");
  const std::string lzh = lzh_archive(kLzhTree);
  const std::string false_id("\x30\x00-lh5-", 7);
  std::string windows = program_stub();
  windows.replace(0x180, false_id.size(), false_id);
  std::string dos = "MZ" + std::string(1000, '\0');
  dos.replace(300, false_id.size(), false_id);
  for (const std::string& program : { windows, dos }) {
    const std::string bytes = program + lzh;
    for (const char* tool : { "bsdtar", "lhasa" }) {
      SCOPED_TRACE(std::string(tool) + ", behind " +
                   std::to_string(program.size()) + " bytes");
      only_tools(std::string("7zz tail ") + tool);
      write_file(work_ + "/demo.exe", bytes);
      expect_extracts({ "demo.exe" }, "demo/", kTree);
      remove_all(work_ + "/demo");
      expect_fails_and_keeps(
          "demo.exe", bytes.substr(0, bytes.size() - 1),
          "demo.exe: cut short: the archive's end is missing\n");
      expect_fails_and_keeps("demo.exe",
                             bytes.substr(0, program.size() + lzh.size() / 2));
      std::string damaged = bytes;
      damaged[damaged.find("a.txt")] = 'X';
      expect_fails_and_keeps("demo.exe", damaged,
                             "demo.exe: a header is damaged\n");
      all_tools();
    }
  }
  const std::string bytes = windows + lzh;
  write_file(work_ + "/demo.exe", bytes);
  EXPECT_EQ(plix_on_terminal({ "demo.exe" }).status, 0);
  EXPECT_EQ(tree(work_ + "/demo"), kTree);
  remove_all(work_ + "/demo");
  unlink((work_ + "/demo.exe").c_str());
  write_file(work_ + "/sjis.exe",
             windows + lzh_archive({ { "\x8a\xbf\x8e\x9a.txt", "kanji",
                                       S_IFREG | 0644 } },
                                   'M'));
  const std::string kanji = "\xe6\xbc\xa2\xe5\xad\x97.txt";
  expect_extracts({ "sjis.exe" }, kanji, "kanji");
  unlink((work_ + "/" + kanji).c_str());
  unlink((work_ + "/sjis.exe").c_str());
  // The archive is looked for in the program's first 64 KiB, as lhasa
  // looks (bsdtar looks a little less far); 7-Zip finds it further on.
  const std::string far = "MZ" + std::string(65533, '\0');
  write_file(work_ + "/demo.exe", far + lzh);
  expect_extracts({ "demo.exe" }, "demo/", kTree);
  remove_all(work_ + "/demo");
  expect_fails_and_keeps(
      "demo.exe", far + std::string(1, '\0') + lzh,
      "demo.exe: no LHA archive in the program's first 64 KiB\n");
  for (const std::string& program : { windows, dos }) {
    expect_fails_and_keeps(
        "demo.exe", program,
        "./demo.exe: no installer or self-extracting archive that 7-Zip "
        "reads\n");
  }
}

// What an NSIS installer puts outside its own folder comes out below the
// output directory under the folder's variable or drive, and ".." steps
// are dropped; nothing lands outside, the installer included.
TEST_F(ZipFaultTest, InstallersKeepTheirFilesInside) {
  SKIP_WITHOUT("makensis 7zz", "nsis 7zip");
  const std::string h = root_ + "/nsis";
  make_dir(h);
  write_file(h + "/dd.txt", "dotdot");
  write_file(h + "/abs.txt", "absolute");
  write_file(h + "/inner", "inner");
  write_file(h + "/evil.nsi",
             "OutFile \"" + work_ +
                 "/evil.exe\"\n"
                 "RequestExecutionLevel user\nSection\n"
                 "SetOutPath \"$INSTDIR\\..\\..\"\nFile dd.txt\n"
                 "SetOutPath \"C:\\abs\"\nFile abs.txt\n"
                 "SetOutPath \"$WINDIR\"\nFile abs.txt\n"
                 "SetOutPath \"$INSTDIR\"\nFile /oname=evil.exe inner\n"
                 "File \"/oname=..\\up.txt\" dd.txt\nSectionEnd\n");
  sh(h, "makensis -V1 evil.nsi");
  const std::string bytes = read_file(work_ + "/evil.exe");
  const std::map<std::string, std::string> before = fingerprint(root_);
  expect_extracts({ "evil.exe" }, "evil/",
                  "$WINDIR/\n$WINDIR/abs.txt=absolute\nC:/\nC:/abs/\n"
                  "C:/abs/abs.txt=absolute\ndd.txt=dotdot\nevil.exe=inner\n"
                  "up.txt=dotdot\n");
  EXPECT_EQ(changed_since(before, root_), std::vector<std::string>{});
  EXPECT_TRUE(read_file(work_ + "/evil.exe") == bytes);
}

// What 7-Zip would take, told the type, and is not of the format named: a
// first volume that is no 7z, a cabinet behind other bytes (as a Windows
// Installer package holds one), and an archive that is no program.
TEST_F(ZipFaultTest, ArchivesOfAnotherFormatFail) {
  SKIP_WITHOUT("zip gcab 7zz tar script", "zip gcab 7zip tar bsdutils");
  const char bare_7z[] = "7zz a -bso0 -bsp0 \"$out\" *";
  const char behind_junk[] =
      "printf junk >\"$out\" && find . -type f | sed 's,^[.]/,,' | "
      "tr '\\n' '\\0' | xargs -0 gcab -cz ../c && cat ../c >>\"$out\"";
  const struct {
    const char* name;
    const char* make;
    const char* said;
  } rows[] = {
    { "demo.7z.001", "tar -cf \"$out\" .",
      "Cannot open the file as [7z] archive" },
    { "demo.7z.001", kZip, "Cannot open the file as [7z] archive" },
    { "demo.cab", behind_junk,
      "./demo.cab: not a cabinet: its header MSCF is missing\n" },
    { "demo.exe", bare_7z,
      "./demo.exe: not a Windows program: its header MZ is missing\n" },
    { "demo.exe", kZip,
      "./demo.exe: not a Windows program: its header MZ is missing\n" },
    { "demo.exe", kCab,
      "./demo.exe: not a Windows program: its header MZ is missing\n" },
    { "demo.crx", kZip,
      "./demo.crx: not a Chrome extension: its header Cr24 is missing\n" },
  };
  for (const auto& row : rows) {
    expect_made_fails(row.name, row.make, row.said);
  }
}

TEST_F(ZipFaultTest, MembersOfOneNameFailTheRun) {
  SKIP_WITHOUT("zip 7zz script", "zip 7zip bsdutils");
  make_dir(src_ + "/d");
  const struct {
    const char* name;
    const char* make;
    const char* said;
  } rows[] = {
    { "demo.zip",
      "zip -q \"$out\" a.txt sub/c.txt && 7zz rn -bso0 \"$out\" sub/c.txt "
      "a.txt",
      "demo.zip: two members are named a.txt\n" },
    { "demo.zip", "zip -q \"$out\" a.txt d && 7zz rn -bso0 \"$out\" a.txt d",
      "demo.zip: two members are named d\n" },
    { "demo.7z",
      "7zz a -bso0 -bsp0 \"$out\" a.txt sub/c.txt && "
      "7zz rn -bso0 \"$out\" sub/c.txt a.txt",
      "demo.7z: two members are named a.txt\n" },
    // An installer that writes one file twice, each time other contents.
    { "demo.exe",
      "printf 'OutFile \"%s\"\\nRequestExecutionLevel user\\nSection\\n"
      "File \"%s/a.txt\"\\nFile /oname=a.txt \"%s/sub/c.txt\"\\nSectionEnd\\n' "
      "\"$out\" \"$PWD\" \"$PWD\" >../two.nsi && makensis -V1 ../two.nsi",
      "demo.exe: two members are named a.txt\n" },
  };
  for (const auto& row : rows) {
    expect_made_fails(row.name, row.make, row.said);
  }
}

// A Windows Installer package whose Media table names no cabinet (its
// files would lie beside it on the install media, or the table is
// damaged): msiextract writes nothing and says nothing, and the run fails.
TEST_F(ZipFaultTest, InstallerPackagesWithoutTheirCabinetFail) {
  SKIP_WITHOUT("wixl msiextract msiinfo msibuild script",
               "wixl msitools bsdutils");
  expect_made_fails("demo.msi",
                    std::string(kMsiMake) +
                        " && msiinfo export \"$out\" Media >../Media.idt && "
                        "sed -i 's/#demo[.]cab//' ../Media.idt && "
                        "msibuild \"$out\" -i ../Media.idt",
                    "./demo.msi: msiextract wrote 0 of its 3 files (the "
                    "others lie outside the package, or share a path with "
                    "one written)\n");
}

// Directory tables whose parents come round again: a directory that is its
// own parent, and two that are each other's. msiextract would follow them
// forever; plix runs under a generous timeout, so that the old wrapper
// fails the test rather than hanging it.
TEST_F(ZipFaultTest, InstallerPackagesWhoseDirectoriesLoopFail) {
  SKIP_WITHOUT("wixl msiextract msiinfo msibuild script timeout",
               "wixl msitools bsdutils coreutils");
  launcher_ = { "/usr/bin/timeout", "-k", "5", "60" };
  const char* const loops[] = {
    R"(s/^([^\t]*)\tTARGETDIR\tsub/\1\t\1\tsub/)",
    R"(s/^([^\t]*)\tTARGETDIR\tsub(\r?)$/\1\tdX\tsub\2\ndX\t\1\tx\2/)",
  };
  for (const char* loop : loops) {
    expect_made_fails(
        "demo.msi",
        std::string(kMsiMake) +
            " && msiinfo export \"$out\" Directory >../d.idt && sed -E -i '" +
            loop + "' ../d.idt && msibuild \"$out\" -i ../d.idt",
        "./demo.msi: a directory of its Directory table is its own "
        "ancestor, and msiextract would follow its parents forever\n");
  }
}

// A compiled help file (made by chmcmd of Free Pascal) comes out as its
// pages, without the index objects at its top (#SYSTEM, $OBJINST, ...);
// the note chmcmd adds is a page like the others.
TEST_F(ZipFaultTest, HelpFilesComeOutAsTheirPages) {
  SKIP_WITHOUT("chmcmd 7zz script", "fp-utils 7zip bsdutils");
  write_file(src_ + "/demo.chm", "inner");
  const std::string made = root_ + "/made.chm";
  sh(src_,
     "{ printf '[OPTIONS]\\nCompiled file=%s\\n\\n[FILES]\\n' \"$out\" && "
     "find . -type f ! -name project.hhp | sed 's,^[.]/,,'; } >project.hhp && "
     "chmcmd --no-html-scan project.hhp >/dev/null && rm project.hhp",
     made);
  const std::string expected = root_ + "/expected";
  sh(src_, "cp -R . \"$out\"", expected);
  sh(expected, "7zz e -so \"$ROOT/made.chm\" _#_README_#_ >_#_README_#_");
  const std::string bytes = read_file(made);
  expect_member_named_like_archive("demo.chm", bytes, "demo", tree(expected));
  expect_non_archives_fail("demo.chm");
  expect_truncated_fails("demo.chm", bytes);
}

// Appends value as bytes big-endian bytes, as a disk image's tables hold
// their numbers, zeros before its own eight.
void put_be(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    out += static_cast<char>(i < 8 ? (value >> (8 * i)) & 0xFF : 0);
  }
}

std::string base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) {
      const auto c =
          static_cast<unsigned char>(i + j < bytes.size() ? bytes[i + j] : 0);
      group = group << 8 | c;
    }
    for (size_t j = 0; j < 4; ++j) {
      out +=
          j <= bytes.size() - i ? kDigits[(group >> (18 - 6 * j)) & 63] : '=';
    }
  }
  return out;
}

// One run of a partition's sectors in a disk image: zlib-compressed
// (0x80000005), stored (1) or zeros (2), and where its bytes lie.
struct dmg_chunk {
  uint32_t type;
  uint64_t sector;
  uint64_t count;
  uint64_t offset;
  uint64_t length;
};

// A partition's block table ("mish"), without a checksum; the chunks'
// sectors count from the partition's first.
std::string block_table(uint64_t first, uint64_t sectors, uint64_t end,
                        const std::vector<dmg_chunk>& chunks) {
  std::string table = "mish";
  put_be(table, 1, 4);
  put_be(table, first, 8);
  put_be(table, sectors, 8);
  put_be(table, 0, 8);
  put_be(table, 0x208, 4);  // buffers needed
  put_be(table, 0, 4);
  table.append(24 + 8 + 128, '\0');
  put_be(table, chunks.size() + 1, 4);
  std::vector<dmg_chunk> all = chunks;
  all.push_back({ 0xFFFFFFFF, sectors, 0, end, 0 });
  for (const dmg_chunk& c : all) {
    put_be(table, c.type, 4);
    put_be(table, 0, 4);
    put_be(table, c.sector, 8);
    put_be(table, c.count, 8);
    put_be(table, c.offset, 8);
    put_be(table, c.length, 8);
  }
  return table;
}

// A compressed disk image as macOS writes one (UDZO), written from the
// format's description since no free tool writes one: a protective MBR
// and a volume as its partitions, the volume in chunks of 2,048 sectors
// (the first given zlib-compressed, the rest stored), then the property
// list that names the partitions and their block tables, then the
// 512-byte trailer that points at both.
std::string disk_image(const std::string& volume, const std::string& first,
                       const std::string& scheme = "DOS_FAT_16") {
  constexpr uint64_t kChunk = 2048;
  const uint64_t sectors = volume.size() / 512;
  std::string fork = first;
  std::vector<dmg_chunk> chunks = { { 0x80000005, 0, kChunk, 0,
                                      first.size() } };
  for (uint64_t at = kChunk; at < sectors; at += kChunk) {
    const uint64_t count = std::min(kChunk, sectors - at);
    chunks.push_back({ 1, at, count, fork.size(), count * 512 });
    fork += volume.substr(at * 512, count * 512);
  }
  const auto partition = [](const std::string& name, int id,
                            const std::string& table) {
    return "<dict><key>Attributes</key><string>0x0050</string>"
           "<key>Data</key><data>" +
           base64(table) + "</data><key>ID</key><string>" + std::to_string(id) +
           "</string><key>Name</key><string>" + name + "</string></dict>\n";
  };
  const std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<plist version=\"1.0\">\n<dict><key>resource-fork</key><dict>"
      "<key>blkx</key><array>\n" +
      partition(
          "Protective Master Boot Record (MBR : 0)", -1,
          block_table(0, 1, fork.size(), { { 2, 0, 1, fork.size(), 0 } })) +
      partition("disk image (" + scheme + " : 1)", 0,
                block_table(1, sectors, fork.size(), chunks)) +
      "</array></dict></dict>\n</plist>\n";
  std::string trailer = "koly";
  put_be(trailer, 4, 4);    // version
  put_be(trailer, 512, 4);  // its own size
  put_be(trailer, 1, 4);    // flattened
  put_be(trailer, 0, 8);
  put_be(trailer, 0, 8);            // data fork: offset
  put_be(trailer, fork.size(), 8);  // and length
  put_be(trailer, 0, 16);           // no resource fork
  put_be(trailer, 1, 4);            // segment 1
  put_be(trailer, 1, 4);            // of 1
  trailer.append(16, '\x5a');       // segment ID
  trailer.append(8 + 128, '\0');    // no checksum
  put_be(trailer, fork.size(), 8);  // property list: offset
  put_be(trailer, plist.size(), 8);
  trailer.append(120 + 8 + 128, '\0');
  put_be(trailer, 1, 4);  // image variant
  put_be(trailer, sectors + 1, 8);
  trailer.append(12, '\0');
  return fork + plist + trailer;
}

// One entry of an HFS+ volume's catalog.
struct hfs_entry {
  uint32_t id;       // its catalog node ID
  uint32_t parent;   // its folder's
  std::string name;  // UTF-8, as the catalog holds it (decomposed)
  bool folder = false;
  std::string data = "";                    // a file's data fork
  std::string resource = "";                // and its resource fork
  std::string type = std::string(4, '\0');  // a file's type and creator
  std::string creator = std::string(4, '\0');
  uint16_t mode = 0;     // 0: a folder's 040755, a file's 0100644
  uint32_t special = 0;  // a link's node number, a node's count of links
};

// name in UTF-16 big-endian, as HFS+ stores it, its length first.
std::string hfs_name(const std::string& utf8) {
  std::string units;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : 2;
    uint32_t point = more == 0 ? c : c & (more == 1 ? 0x1F : 0x0F);
    for (int k = 1; k <= more; ++k) {
      point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += 1 + more;
    put_be(units, point, 2);
  }
  std::string out;
  put_be(out, units.size() / 2, 2);
  return out + units;
}

// A B-tree node: its descriptor (the nodes after and before it, its kind
// and height), records and their offsets.
std::string btree_node(uint32_t size, uint32_t after, uint32_t before, int kind,
                       int height, const std::vector<std::string>& records) {
  std::string node;
  put_be(node, after, 4);
  put_be(node, before, 4);
  node += static_cast<char>(kind);
  node += static_cast<char>(height);
  put_be(node, records.size(), 2);
  put_be(node, 0, 2);
  std::vector<uint32_t> offsets;
  for (const std::string& record : records) {
    offsets.push_back(node.size());
    node += record;
  }
  offsets.push_back(node.size());
  node.resize(size - 2 * offsets.size(), '\0');
  for (size_t i = offsets.size(); i-- > 0;) {
    put_be(node, offsets[i], 2);
  }
  return node;
}

// What a B-tree's header node says of it.
struct btree_shape {
  uint32_t node_size;
  uint32_t nodes;  // in the file
  uint32_t used;   // the first used ones, the header among them
  uint16_t depth;
  uint32_t root, records, first, last;  // nodes, and records in its leaves
  uint16_t max_key;
  uint8_t compare;
  uint32_t flags;
};

// A B-tree's header node, with the map of its nodes in use.
std::string btree_header(const btree_shape& t) {
  std::string header;
  put_be(header, t.depth, 2);
  put_be(header, t.root, 4);
  put_be(header, t.records, 4);
  put_be(header, t.first, 4);
  put_be(header, t.last, 4);
  put_be(header, t.node_size, 2);
  put_be(header, t.max_key, 2);
  put_be(header, t.nodes, 4);
  put_be(header, t.nodes - t.used, 4);
  put_be(header, 0, 2);
  put_be(header, t.node_size, 4);  // clump size
  header += '\0';                  // a hierarchical tree
  header += static_cast<char>(t.compare);
  put_be(header, t.flags, 4);
  header.append(64, '\0');
  std::string map(t.node_size - 14 - 106 - 128 - 8, '\0');
  for (uint32_t n = 0; n < t.used; ++n) {
    map[n / 8] = static_cast<char>(map[n / 8] | 0x80 >> (n % 8));
  }
  return btree_node(t.node_size, 0, 0, 1, 0,
                    { header, std::string(128, '\0'), map });
}

// A fork's size and extent: blocks from start on.
std::string hfs_fork(uint64_t size, uint32_t start, uint32_t blocks) {
  std::string fork;
  put_be(fork, size, 8);
  put_be(fork, 0, 4);
  put_be(fork, blocks, 4);
  put_be(fork, blocks ? start : 0, 4);
  put_be(fork, blocks, 4);
  fork.append(56, '\0');
  return fork;
}

// An HFS+ volume of 2 MiB (blocks of 4,096 bytes) holding entries below its
// root folder (node 2, named demo), written from Apple's description of the
// format since no free tool writes one (Debian's hfsplus only reads, and
// no kernel here mounts HFS+): the volume header, an allocation file, an
// empty extents tree, a catalog of eight nodes, then the forks. With
// journal set, the volume is journaled, its journal the file .journal
// that .journal_info_block locates, both at the top as macOS makes them.
std::string hfs_plus_volume(std::vector<hfs_entry> entries, bool journal) {
  constexpr uint32_t kBlock = 4096, kBlocks = 512, kNode = 4096, kNodes = 8;
  constexpr uint32_t kDate = 0xE0000000;  // in 2023
  // The header, the bitmap, the extents tree and the catalog come first.
  constexpr uint32_t kCatalog = 3, kFirst = kCatalog + kNodes * kNode / kBlock;
  uint32_t next = kFirst;
  uint32_t last_id = 15;
  if (journal) {
    // The info block's forks are the first laid out, the journal's next.
    std::string info;
    put_be(info, 1, 4);  // the journal lies in this volume
    info.append(32, '\0');
    put_be(info, (kFirst + 1) * uint64_t{ kBlock }, 8);
    put_be(info, kBlock, 8);
    std::string journal_header;
    put_be(journal_header, 0x4A4E4C78, 4);
    put_be(journal_header, 0x12345678, 4);
    entries.insert(entries.begin(),
                   { { 16, 2, ".journal_info_block", false, info },
                     { 17, 2, ".journal", false,
                       journal_header + std::string(kBlock - 8, '\0') } });
    entries[0].mode = entries[1].mode = 0100400;
  }
  entries.insert(entries.begin(), { 2, 1, "demo", true });
  entries[0].mode = 040755;
  std::string forks(kFirst * kBlock, '\0');
  std::vector<std::pair<std::string, std::string>> records;  // by key
  uint32_t files = 0, folders = 0;
  for (hfs_entry& e : entries) {
    last_id = std::max(last_id, e.id);
    const std::string name = hfs_name(e.name);
    std::string key;
    put_be(key, 4 + name.size(), 2);
    put_be(key, e.parent, 4);
    key += name;
    uint32_t valence = 0;
    for (const hfs_entry& child : entries) {
      valence += child.parent == e.id ? 1 : 0;
    }
    std::string record;
    put_be(record, e.folder ? 1 : 2, 2);
    put_be(record, e.folder ? 0 : 2, 2);  // a file's thread exists
    put_be(record, valence, 4);
    put_be(record, e.id, 4);
    for (int date = 0; date < 5; ++date) {
      put_be(record, kDate, 4);
    }
    put_be(record, 501, 4);  // owner
    put_be(record, 20, 4);   // group
    put_be(record, 0, 2);
    put_be(record, e.mode ? e.mode : e.folder ? 040755 : 0100644, 2);
    put_be(record, e.special, 4);
    if (e.folder) {
      record.append(32, '\0');
    } else {
      record += e.type + e.creator;
      record.append(24, '\0');
    }
    put_be(record, 0, 8);  // text encoding
    if (!e.folder) {
      for (const std::string* fork : { &e.data, &e.resource }) {
        const uint32_t blocks = (fork->size() + kBlock - 1) / kBlock;
        record += hfs_fork(fork->size(), next, blocks);
        forks += *fork;
        forks.resize((next + blocks) * kBlock, '\0');
        next += blocks;
      }
    }
    if (e.id != 2) {
      ++(e.folder ? folders : files);
    }
    records.emplace_back(key, record);
    std::string thread_key;
    put_be(thread_key, 6, 2);
    put_be(thread_key, e.id, 4);
    put_be(thread_key, 0, 2);
    std::string thread;
    put_be(thread, e.folder ? 3 : 4, 2);
    put_be(thread, 0, 2);
    put_be(thread, e.parent, 4);
    thread += name;
    records.emplace_back(thread_key, thread);
  }
  // Keys order by folder, then name (here all of one case).
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    return a.first.substr(2, 4) + a.first.substr(8) <
           b.first.substr(2, 4) + b.first.substr(8);
  });
  // As many leaves as the records fill, chained in their keys' order but
  // written last first, as a tree that grew may lie; then one index node.
  std::vector<std::vector<std::string>> leaves(1);
  size_t filled = 14 + 2;
  for (const auto& [key, record] : records) {
    if (filled + key.size() + record.size() + 2 > kNode) {
      leaves.emplace_back();
      filled = 14 + 2;
    }
    leaves.back().push_back(key + record);
    filled += key.size() + record.size() + 2;
  }
  const auto count = static_cast<uint32_t>(leaves.size());
  const auto node_of = [count](uint32_t leaf) { return count - leaf; };
  std::vector<std::string> pointers;
  std::string catalog(kNodes * kNode, '\0');
  for (uint32_t i = 0; i < count; ++i) {
    const std::string& first = leaves[i].front();
    std::string pointer =
        first.substr(0, 2 + (static_cast<unsigned char>(first[0]) << 8 |
                             static_cast<unsigned char>(first[1])));
    put_be(pointer, node_of(i), 4);
    pointers.push_back(pointer);
    catalog.replace(node_of(i) * kNode, kNode,
                    btree_node(kNode, i + 1 < count ? node_of(i + 1) : 0,
                               i > 0 ? node_of(i - 1) : 0, -1, 1, leaves[i]));
  }
  catalog.replace((count + 1) * kNode, kNode,
                  btree_node(kNode, 0, 0, 0, 2, pointers));
  catalog.replace(
      0, kNode,
      btree_header({ kNode, kNodes, count + 2, 2, count + 1,
                     static_cast<uint32_t>(records.size()), node_of(0),
                     node_of(count - 1), 516, 0xCF, 6 }));
  forks.replace(kCatalog * kBlock, catalog.size(), catalog);
  forks.replace(2 * kBlock, kBlock,
                btree_header({ kBlock, 1, 1, 0, 0, 0, 0, 0, 10, 0, 2 }));
  forks.resize(kBlocks * kBlock, '\0');
  std::string bitmap(kBlock, '\0');
  for (uint32_t b = 0; b < next; ++b) {
    bitmap[b / 8] = static_cast<char>(bitmap[b / 8] | 0x80 >> (b % 8));
  }
  bitmap[(kBlocks - 1) / 8] = static_cast<char>(bitmap[(kBlocks - 1) / 8] | 1);
  forks.replace(kBlock, kBlock, bitmap);
  std::string header = "H+";
  put_be(header, 4, 2);
  put_be(header, 0x100 | (journal ? 0x2000 : 0), 4);  // unmounted cleanly
  header += journal ? "HFSJ" : "10.0";
  put_be(header, journal ? kFirst : 0, 4);
  for (int date = 0; date < 4; ++date) {
    put_be(header, kDate, 4);
  }
  put_be(header, files, 4);
  put_be(header, folders, 4);
  put_be(header, kBlock, 4);
  put_be(header, kBlocks, 4);
  put_be(header, kBlocks - next - 1, 4);
  put_be(header, next, 4);
  put_be(header, kBlock, 4);
  put_be(header, kBlock, 4);
  put_be(header, last_id + 1, 4);
  put_be(header, 1, 4);  // write count
  put_be(header, 1, 8);  // MacRoman names only
  header.append(32, '\0');
  header += hfs_fork(kBlock, 1, 1);  // allocation file
  header += hfs_fork(kBlock, 2, 1);  // extents
  header += hfs_fork(kNodes * kNode, kCatalog, kFirst - kCatalog);
  header += hfs_fork(0, 0, 0);  // no attributes
  header += hfs_fork(0, 0, 0);  // no startup file
  forks.replace(1024, header.size(), header);
  forks.replace(forks.size() - 1024, header.size(), header);
  return forks;
}

// Disk images come out as the files of the volume inside them, whether
// it lies in the image directly or behind a partition map. The volume is
// FAT, which mtools writes without mounting anything; 7-Zip opens HFS+,
// APFS and NTFS volumes in the same place.
class DiskImageTest : public ZipFaultTest {
 protected:
  // src_ as a FAT volume of 4,096 sectors.
  std::string volume() {
    sh(src_,
       "mformat -C -i \"$out\" -t 64 -h 2 -s 32 -v DEMO :: && "
       "mcopy -s -i \"$out\" * ::",
       root_ + "/volume");
    return read_file(root_ + "/volume");
  }

  // The volume as the one partition of a disk, from sector 2,048 on, in
  // its MBR's table.
  std::string partitioned(const std::string& volume) {
    std::string disk(2048 * 512, '\0');
    std::string entry(4, '\0');
    entry[0] = 0;     // not bootable
    entry += '\x06';  // FAT16
    entry.append(3, '\0');
    put(entry, 2048, 4);
    put(entry, volume.size() / 512, 4);
    disk.replace(446, entry.size(), entry);
    disk.replace(510, 2, "\x55\xaa");
    return disk + volume + std::string(1024 * 512, '\0');
  }

  // An HFS+ volume of entries in a compressed disk image (its first MiB
  // compressed by pigz).
  std::string hfs_image(const std::vector<hfs_entry>& entries, bool journal) {
    const std::string volume = hfs_plus_volume(entries, journal);
    write_file(root_ + "/first", volume.substr(0, 1024 * 1024));
    sh(root_, "pigz -z -c first >\"$out\"", root_ + "/first.zz");
    return disk_image(volume, read_file(root_ + "/first.zz"), "Apple_HFS");
  }

  void expect_image(const std::string& name, const std::string& bytes) {
    expect_member_named_like_archive(name, bytes, "demo", tree(src_));
    expect_non_archives_fail(name);
    expect_truncated_fails(name, bytes);
  }
};

TEST_F(DiskImageTest, MacDiskImagesComeOutAsTheirVolumesFiles) {
  SKIP_WITHOUT("mformat mcopy pigz 7zz", "mtools pigz 7zip");
  write_file(src_ + "/demo.dmg", "inner");
  const std::string fat = volume();
  ASSERT_EQ(fat.size(), 4096u * 512);
  write_file(root_ + "/first", fat.substr(0, 1024 * 1024));
  sh(root_, "pigz -z -c first >\"$out\"", root_ + "/first.zz");
  expect_image("demo.dmg", disk_image(fat, read_file(root_ + "/first.zz")));
}

TEST_F(DiskImageTest, VirtualMachinesDisksComeOutAsTheirVolumesFiles) {
  SKIP_WITHOUT("mformat mcopy qemu-img 7zz", "mtools qemu-utils 7zip");
  const struct {
    const char* ext;
    const char* format;  // as qemu-img writes it
  } rows[] = {
    { "vhd", "vpc -o subformat=fixed" },
    { "vhd", "vpc -o subformat=dynamic" },
    { "vhdx", "vhdx" },
    { "vmdk", "vmdk" },
    { "qcow2", "qcow2" },
    { "qcow", "qcow" },
    { "vdi", "vdi" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format);
    const std::string name = std::string("demo.") + row.ext;
    write_file(src_ + "/" + name, "inner");
    const std::string fat = volume();
    for (const bool map : { false, true }) {
      SCOPED_TRACE(map ? "behind an MBR" : "the whole disk");
      write_file(root_ + "/disk", map ? partitioned(fat) : fat);
      sh(root_,
         std::string("qemu-img convert -q -f raw -O ") + row.format +
             " disk \"$out\"",
         root_ + "/made");
      expect_image(name, read_file(root_ + "/made"));
    }
    unlink((src_ + "/" + name).c_str());
  }
}

// An ext4 volume comes out as the files it holds: the journal and quota
// files, which 7-Zip shows in a folder [SYS] at the top, stay out, and a
// folder of that name that the volume holds comes out.
TEST_F(DiskImageTest, ExtVolumesComeOutWithoutTheirReservedInodes) {
  SKIP_WITHOUT("mke2fs qemu-img 7zz", "e2fsprogs qemu-utils 7zip");
  write_file(src_ + "/demo.vhd", "inner");
  for (const std::string folder : { "sub/[SYS]", "[SYS]" }) {
    SCOPED_TRACE(folder);
    make_dir(src_ + "/" + folder);
    write_file(src_ + "/" + folder + "/kept", "kept");
    sh(root_,
       "rm -rf expected volume && cp -R src expected && "
       "mkdir expected/lost+found && "
       "mke2fs -q -t ext4 -O quota -d src volume 8M >/dev/null && "
       "qemu-img convert -q -f raw -O vpc volume \"$out\"",
       root_ + "/made.vhd");
    expect_member_named_like_archive("demo.vhd", read_file(root_ + "/made.vhd"),
                                     "demo", tree(root_ + "/expected"));
    remove_all(src_ + "/" + folder);
  }
}

// An NTFS volume comes out as the files it holds: not the metadata files
// that 7-Zip shows in a folder [SYSTEM], nor a file's alternate stream as
// a file of its own. (ntfscp writes files, not directories.)
TEST_F(DiskImageTest, NtfsVolumesComeOutWithoutTheirMetadata) {
  SKIP_WITHOUT("mkntfs ntfscp qemu-img 7zz", "ntfs-3g qemu-utils 7zip");
  sh(root_,
     "truncate -s 8M volume && mkntfs -F -Q -q volume 2>/dev/null && "
     "printf alpha >a && printf 'with space' >w && printf inner >i && "
     "printf '[ZoneTransfer]' >z && ntfscp -q volume a a.txt && "
     "ntfscp -q volume w 'with space.txt' && ntfscp -q volume i demo.vhd && "
     "ntfscp -q -N Zone.Identifier volume z a.txt && "
     "qemu-img convert -q -f raw -O vpc volume \"$out\"",
     root_ + "/made.vhd");
  expect_member_named_like_archive(
      "demo.vhd", read_file(root_ + "/made.vhd"), "demo",
      "a.txt=alpha\ndemo.vhd=inner\nwith space.txt=with space\n");
}

// The files of an HFS+ volume as macOS writes them: a resource fork, a
// name decomposed as HFS+ stores names, a symbolic link (a file of type
// slnk holding its target), and with links set one file under two names
// (each a file of type hlnk that names the indirect node holding the data,
// in the hidden folder of hard links). Every volume also holds the hidden
// folder for links to folders.
std::vector<hfs_entry> mac_files(bool links) {
  const std::string none(4, '\0');
  std::vector<hfs_entry> entries = {
    { 20, 2, "a.txt", false, "alpha" },
    { 21, 2, "sub", true },
    { 22, 21, "c.txt", false, "gamma" },
    { 23, 2, "cafe\xcc\x81.txt", false, "accent" },
    { 24, 2, "to-a", false, "a.txt", "", "slnk", "rhap", 0120755 },
    { 25, 2, std::string("\0\0\0\0HFS+ Private Data", 21), true },
    { 29, 2, "with-rsrc", false, "data fork", "resource fork", "TEXT", "ttxt" },
    { 30, 2, ".HFS+ Private Directory Data\r", true },
    { 31, 2, "demo.dmg", false, "inner" },
  };
  entries[5].mode = 040000;
  entries[7].mode = 041555;
  if (links) {
    entries.push_back(
        { 26, 25, "iNode26", false, "shared", "", none, none, 0, 2 });
    entries.push_back(
        { 27, 2, "first.txt", false, "", "", "hlnk", "hfs+", 0, 26 });
    entries.push_back(
        { 28, 21, "second.txt", false, "", "", "hlnk", "hfs+", 0, 26 });
  }
  return entries;
}

// An HFS+ volume comes out as a Mac shows its files: each hard link as a
// file with the link's data, a symbolic link as one, a resource fork left
// out; not the hidden folders that hold the links' data (and the files
// deleted while open), nor, on a journaled volume, the journal's files,
// though a file named .journal of a volume without a journal is one of its
// files.
TEST_F(DiskImageTest, HfsPlusVolumesComeOutAsAMacShowsThem) {
  SKIP_WITHOUT("pigz 7zz", "pigz 7zip");
  const std::string files =
      "a.txt=alpha\n"
      "cafe\xcc\x81.txt=accent\n"
      "demo.dmg=inner\n";
  const std::string linked = "first.txt=shared\n";
  const std::string rest =
      "sub/\n"
      "sub/c.txt=gamma\n";
  const std::string after = "to-a -> a.txt\nwith-rsrc=data fork\n";
  const std::string second = "sub/second.txt=shared\n";
  const struct {
    const char* label;
    bool journal;
    bool links;
    std::vector<hfs_entry> more;
    std::string expected;
  } rows[] = {
    { "journaled, hard links",
      true,
      true,
      {},
      files + linked + rest + second + after },
    { "journaled", true, false, {}, files + rest + after },
    { "a file deleted while open",
      true,
      false,
      { { 40, 25, "temp40", false, "gone" } },
      files + rest + after },
    { "a file .journal, no journal",
      false,
      true,
      { { 40, 2, ".journal", false, "mine" } },
      ".journal=mine\n" + files + linked + rest + second + after },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    std::vector<hfs_entry> entries = mac_files(row.links);
    entries.insert(entries.end(), row.more.begin(), row.more.end());
    expect_member_named_like_archive(
        "demo.dmg", hfs_image(entries, row.journal), "demo", row.expected);
  }
}

// What 7-Zip cannot make whole fails: a hard link whose data the volume
// lacks, and a link to a folder (which Time Machine makes).
TEST_F(DiskImageTest, HfsPlusLinksWithoutTheirDataFail) {
  SKIP_WITHOUT("pigz 7zz", "pigz 7zip");
  const std::string none(4, '\0');
  std::vector<hfs_entry> lost = mac_files(true);
  lost.back().special = 99;
  std::vector<hfs_entry> folder = mac_files(false);
  folder.push_back({ 41, 30, "dir_41", true });
  folder.push_back({ 42, 41, "kept", false, "kept" });
  folder.push_back({ 43, 2, "linked", false, "", "", "fdrp", "MACS", 0, 41 });
  const struct {
    const std::vector<hfs_entry>& entries;
    const char* said;
  } rows[] = {
    { lost,
      "./demo.dmg: the hard link demo/sub/second.txt lacks its data "
      "(iNode99)\n" },
    { folder,
      "./demo.dmg: holds links to folders, which 7-Zip does not resolve\n" },
  };
  for (const auto& row : rows) {
    expect_fails_and_keeps("demo.dmg", hfs_image(row.entries, true), row.said);
  }
}

// A disk that holds no file system 7-Zip reads (here random bytes) comes
// out whole as one image, named after the archive.
TEST_F(DiskImageTest, DiskWithoutAFileSystemComesOutAsAnImageNamedAfterIt) {
  SKIP_WITHOUT("qemu-img 7zz", "qemu-utils 7zip");
  write_file(root_ + "/disk", noise(1024 * 1024));
  for (const char* layout : { "fixed", "dynamic" }) {
    SCOPED_TRACE(layout);
    sh(root_,
       std::string("qemu-img convert -q -f raw -O vpc -o subformat=") + layout +
           " disk made.vhd && " +
           "qemu-img convert -q -f vpc -O raw made.vhd \"$out\"",
       root_ + "/whole");
    write_file(work_ + "/-Disk 1.VHD", read_file(root_ + "/made.vhd"));
    const run_result r = plix({ "--", "-Disk 1.VHD" });
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "-Disk 1.img\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names(work_), "-Disk 1.VHD\n-Disk 1.img\n");
    EXPECT_TRUE(read_file(work_ + "/-Disk 1.img") ==
                read_file(root_ + "/whole"));
    unlink((work_ + "/-Disk 1.img").c_str());
    unlink((work_ + "/-Disk 1.VHD").c_str());
  }
}

// 7-Zip serves as 7zz, or as 7z or 7za of p7zip, unzip serves on a
// terminal too when 7-Zip is absent, and 7-Zip reads an ISO 9660 image
// when bsdtar is absent: each alone extracts the archive whole.
TEST_F(ZipFaultTest, EachToolAloneServes) {
  SKIP_WITHOUT("7zz 7z 7za unzip zip xorriso script",
               "7zip p7zip-full unzip zip xorriso bsdutils");
  sh(src_, "7zz a -bso0 -bsp0 \"$out\" *", root_ + "/demo.7z");
  sh(src_, "zip -qry \"$out\" .", root_ + "/demo.zip");
  sh(src_, "xorriso -as mkisofs -quiet -R -J -o \"$out\" .",
     root_ + "/demo.iso");
  const struct {
    const char* name;
    const char* tool;
    bool terminal;
  } rows[] = {
    { "demo.7z", "7z", false },    { "demo.7z", "7za", true },
    { "demo.zip", "7z", false },   { "demo.zip", "7za", true },
    { "demo.zip", "unzip", true }, { "demo.zip", "unzip", false },
    { "demo.iso", "7zz", false },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " through " + row.tool +
                 (row.terminal ? " on a terminal" : ""));
    write_file(work_ + "/" + row.name, read_file(root_ + "/" + row.name));
    only_tools(row.tool);
    if (row.terminal) {
      const run_result t = plix_on_terminal({ row.name });
      EXPECT_EQ(t.status, 0) << t.out;
      EXPECT_EQ(tree(work_ + "/demo"), kTree) << t.out;
    } else {
      expect_extracts({ row.name }, "demo/", kTree);
    }
    all_tools();
    remove_all(work_);
    make_dir(work_);
  }
}

// A Windows image keeps a symbolic link's reparse data as a stream of its
// own, which 7-Zip would write beside the link as an empty file "link:_":
// the link comes out alone, as stored.
TEST_F(ZipFaultTest, WindowsImageLinksComeOutAlone) {
  SKIP_WITHOUT("wimlib-imagex 7zz", "wimtools 7zip");
  ASSERT_EQ(symlink("a.txt", (src_ + "/link").c_str()), 0);
  for (const char* row : { "demo.wim", "demo.esd" }) {
    SCOPED_TRACE(row);
    write_file(work_ + "/" + row, windows_image(row));
    expect_extracts({ row }, "demo/",
                    "a.txt=alpha\nlink -> a.txt\nsub/\nsub/c.txt=gamma\n"
                    "with space.txt=with space\n");
    remove_all(work_ + "/demo");
    unlink((work_ + "/" + row).c_str());
  }
}

// A Windows image whose header gives its table of resources as empty (the
// table's size at byte 48 and its size unpacked at byte 64 zeroed) shows
// 7-Zip none of its images, only the XML that describes them: the run
// fails.
TEST_F(ZipFaultTest, WindowsImagesWithoutTheirImagesFail) {
  SKIP_WITHOUT("wimlib-imagex 7zz script", "wimtools 7zip bsdutils");
  for (const char* row : { "demo.wim", "demo.esd" }) {
    SCOPED_TRACE(row);
    std::string bytes = windows_image(row);
    bytes.replace(48, 7, 7, '\0');
    bytes.replace(64, 8, 8, '\0');
    expect_fails_and_keeps(
        row, bytes,
        std::string("./") + row + ": damaged: 7-Zip finds 0 of its 1 images\n");
  }
}

// A 7z archive through the ARM64 filter, which of the Debian tools only
// 7-Zip reads (bsdtar: "Unexpected codec ID").
TEST_F(ZipFaultTest, SevenZipFiltersOnlySevenZipReads) {
  SKIP_WITHOUT("7zz", "7zip");
  write_file(src_ + "/program", noise(20000));
  const std::string archive = root_ + "/demo.7z";
  sh(src_, "7zz a -bso0 -bsp0 -m0=ARM64 -m1=LZMA2 \"$out\" *", archive);
  sh(root_, "7zz l -slt \"$out\" | grep -q '^Method = ARM64 LZMA2'", archive);
  write_file(work_ + "/demo.7z", read_file(archive));
  const run_result r = plix({ "demo.7z" });
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "demo/\n");
  EXPECT_TRUE(tree(work_ + "/demo") == tree(src_)) << names(work_ + "/demo");
}

// 7z a -si stores its one member without a name, which 7-Zip names after
// the archive it reads: the file comes out under the archive's stem. So
// does a zip member whose name is empty, which only 7-Zip extracts.
TEST_F(ZipFaultTest, NamelessMemberTakesTheArchivesStem) {
  SKIP_WITHOUT("7zz unzip", "7zip unzip");
  sh(src_, "printf hello | 7zz a -si \"$out\" >/dev/null", work_ + "/dump.7z");
  write_file(work_ + "/dump.zip",
             zip_archive({ { "", "hello", 0x0314, 0100644u << 16 } }));
  for (const char* row : { "dump.7z", "dump.zip" }) {
    SCOPED_TRACE(row);
    expect_extracts({ "-u", row }, "dump", "hello");
    EXPECT_EQ(names(work_),
              std::string("dump\n") +
                  (row == std::string("dump.7z") ? "dump.zip\n" : ""));
    unlink((work_ + "/dump").c_str());
  }
}

// Names stored in a legacy character set that the archive does not name
// come out in UTF-8, as unar guesses them; names already in UTF-8 stay as
// they are (the test above). A zipx is read so too: WinZip writes such
// names as the other zip archivers do.
TEST_F(ZipFaultTest, LegacyCharsetNamesComeOutInUtf8) {
  SKIP_WITHOUT("unzip unar 7zz", "unzip unar 7zip");
  const unsigned unix_file = 0100644u << 16;
  const std::vector<zip_entry> unix_dos = { { "\x99lf\x84sser.txt", "oil",
                                              0x0314, unix_file },
                                            { "Gr\x94\xe1"
                                              "e.txt",
                                              "size", 0x0314, unix_file } };
  const std::string german =
      "Gr\xc3\xb6\xc3\x9f"
      "e.txt=size\n\xc3\x96lf\xc3\xa4sser.txt=oil\n";
  const struct {
    std::vector<zip_entry> entries;
    std::string expected;
    std::string comment = "";
  } cases[] = {
    // CP866, as MS-DOS wrote Russian names.
    { { { "\x8f\x90\x88\x82\x85\x92", "upper", 0x0014, 0x20 },
        { "\xaf\xe0\xa8\xa2\xa5\xe2", "lower", 0x0014, 0x20 } },
      "\xd0\x9f\xd0\xa0\xd0\x98\xd0\x92\xd0\x95\xd0\xa2=upper\n"
      "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82=lower\n" },
    // Shift_JIS from Windows, which the guess gets right however unsure
    // of it.
    { { { "\x8e\x91\x97\xbf.doc", "papers", 0x0014, 0x20 },
        { "\x8e\xca\x90^", "photos", 0x0014, 0x20 } },
      "\xe5\x86\x99\xe7\x9c\x9f=photos\n\xe8\xb3\x87\xe6\x96\x99.doc="
      "papers\n" },
    // Western names from MS-DOS or Windows (NTFS here) are in code page
    // 437, which the guess takes for Windows' own set.
    { { { "\x91o\x86.txt", "dos", 0x0014, 0x20 },
        { "\x99lf\x84sser.txt", "oil", 0x0b14, 0x20 } },
      "\xc3\x96lf\xc3\xa4sser.txt=oil\n\xc3\xa6o\xc3\xa5.txt=dos\n" },
    // So are names from Unix whose set the guess is unsure of where they
    // hold bytes that Latin-1 leaves to control characters: the guess
    // would take these for Shift_JIS, and write the bytes it lacks as %XX.
    { { { "\x81\x82\x83\x84\x85\x86\x87\x88", "accents", 0x0314, unix_file },
        { "gr\x94\xe1"
          "e.txt",
          "size", 0x0314, unix_file } },
      "gr\xc3\xb6\xc3\x9f"
      "e.txt=size\n"
      "\xc3\xbc\xc3\xa9\xc3\xa2\xc3\xa4\xc3\xa0\xc3\xa5\xc3\xa7\xc3\xaa="
      "accents\n" },
    // Latin-1 from Unix, which the guess takes for Greek.
    { { { "\xd6lf\xe4sser.txt", "oil", 0x0314, unix_file },
        { "Gr\xf6\xdf"
          "e.txt",
          "size", 0x0314, unix_file } },
      german },
    // Windows' own set from Unix (files named on Windows), which the guess
    // gets right: its punctuation and few letters at 0x80 to 0x9f are
    // code page 437's letters too, but fewer than its Latin-1 letters.
    { { { "d\xe9j\xe0 l\x92\xe9t\xe9.txt", "summer", 0x0314, unix_file },
        { "c\x9cur fran\xe7"
          "ais.txt",
          "heart", 0x0314, unix_file } },
      "c\xc5\x93ur fran\xc3\xa7"
      "ais.txt=heart\n"
      "d\xc3\xa9j\xc3\xa0 l\xe2\x80\x99\xc3\xa9t\xc3\xa9.txt=summer\n" },
    // Code page 437 from Unix, which the guess takes for Windows' own set,
    // and again beside a comment in UTF-8, from which the guess is UTF-8,
    // and the names' bytes would come out as %XX.
    { unix_dos, german },
    { unix_dos, german,
      "Gr\xc3\xb6\xc3\x9f"
      "e und \xc3\x9c"
      "berma\xc3\x9f" },
  };
  for (const auto& c : cases) {
    for (const char* row : { "demo.zip", "demo.zipx" }) {
      SCOPED_TRACE(std::string(row) + " holding " + c.entries[0].name);
      write_file(work_ + "/" + row, zip_archive(c.entries, c.comment));
      expect_extracts({ "-u", row }, "demo/", c.expected);
      remove_all(work_ + "/demo");
    }
  }
}

}  // namespace
}  // namespace plix_test
