// The tar family's wrappers: tar in every compression, cpio, the package
// formats built on them, ar, xar, warc, and single compressed streams. Each
// property holds for every extension, on real archives made by free tools.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "wrappers/wrapper_fixture.h"

namespace plix_test {
namespace {

// How an archive of the tree in the current directory is made.
struct family_row {
  const char* label;
  const char* ext;       // the archive's extension
  const char* make;      // run in the tree; writes the archive to $out
  const char* tools;     // what makes and extracts it
  const char* packages;  // the Debian packages that bring them
  bool dirs;             // it holds directories (ar holds files only)
  bool modes;            // it stores permission bits
  bool spare_tail;       // its last byte is padding, or a checksum its
                         // reader passes over: a cut there loses nothing
};

// An archive that the shell command make writes as $out, run under name:
// it fails, with said among what it prints.
struct failing_row {
  const char* name;
  const char* make;
  const char* said;
};

// WARC records for every file of the tree, as a crawler writes them: a
// resource record per file, named by a URI whose path is the file's.
#define WARC_OF_TREE                                                     \
  "find . -type f | sort | while read -r f; do n=$(wc -c <\"$f\"); "     \
  "printf 'WARC/1.0\\r\\nWARC-Type: resource\\r\\nWARC-Target-URI: "     \
  "http://example.org/%s\\r\\nWARC-Date: 2020-01-01T00:00:00Z\\r\\n"     \
  "Content-Type: application/octet-stream\\r\\nContent-Length: %d\\r\\n" \
  "\\r\\n' \"${f#./}\" \"$n\"; cat \"$f\"; printf '\\r\\n\\r\\n'; done"

// A package whose files lie at the root of the tree it installs, so that a
// member can be named like the package itself.
#define DEB_OF_TREE(out)                                                    \
  "mkdir -p ../pkg/DEBIAN && cp -a . ../pkg/ && printf 'Package: demo\\n"   \
  "Version: 1\\nArchitecture: all\\nMaintainer: plix <plix@example.org>\\n" \
  "Description: demo\\n' >../pkg/DEBIAN/control && "                        \
  "dpkg-deb --root-owner-group -b ../pkg " out " >/dev/null"

#define RPM_OF_TREE(payload)                                           \
  "src=$PWD && mkdir ../rpm && cat >../rpm/demo.rpmspec <<EOF\n"       \
  "Name: demo\nVersion: 1\nRelease: 1\nSummary: demo\nLicense: none\n" \
  "BuildArch: noarch\n%description\ndemo\n"                            \
  "%install\nmkdir -p %{buildroot}\ncp -a \"$src/.\" %{buildroot}/\n"  \
  "%files\nEOF\n"                                                      \
  "for f in *; do echo \"/$f\"; done >>../rpm/demo.rpmspec && "        \
  "rpmbuild -bb --quiet --define \"_topdir $PWD/../rpm\" "             \
  "--define '_binary_payload " payload                                 \
  "' ../rpm/demo.rpmspec && "                                          \
  "mv ../rpm/RPMS/noarch/demo-1-1.noarch.rpm \"$out\""

const char kGem[] =
    "tar -czf ../data.tar.gz * && cd .. && echo '--- demo' | gzip >metadata.gz"
    " && tar -cf \"$out\" metadata.gz data.tar.gz";

// 7-Zip adds ".7z" to a name without an extension, such as $out's.
const char kTarIn7z[] =
    "tar -cf - * | 7zz a -bso0 -bsp0 -si ../t.7z && mv ../t.7z \"$out\"";

const family_row kFamily[] = {
  { "Tar", "tar", "tar -cf \"$out\" *", "tar", "tar", true, true, true },
  { "TarGz", "tar.gz", "tar -czf \"$out\" *", "tar gzip", "tar gzip", true,
    true, false },
  { "Tgz", "tgz", "tar -czf \"$out\" *", "tar gzip", "tar gzip", true, true,
    false },
  { "TarBz2", "tar.bz2", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", true, true, false },
  { "Tbz", "tbz", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", true, true, false },
  { "Tbz2", "tbz2", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", true, true, false },
  { "Tb2", "tb2", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", true, true, false },
  { "TarBz", "tar.bz", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", true, true, false },
  { "TarXz", "tar.xz", "tar -cJf \"$out\" *", "tar xz", "tar xz-utils", true,
    true, false },
  { "Txz", "txz", "tar -cJf \"$out\" *", "tar xz", "tar xz-utils", true, true,
    false },
  { "TarZst", "tar.zst", "tar --zstd -cf \"$out\" *", "tar zstd", "tar zstd",
    true, true, false },
  { "Tzst", "tzst", "tar --zstd -cf \"$out\" *", "tar zstd", "tar zstd", true,
    true, false },
  { "TarZstd", "tar.zstd", "tar --zstd -cf \"$out\" *", "tar zstd", "tar zstd",
    true, true, false },
  { "TarSevenZip", "tar.7z", kTarIn7z, "tar 7zz", "tar 7zip", true, true,
    false },
  { "T7z", "t7z", kTarIn7z, "tar 7zz", "tar 7zip", true, true, false },
  { "TarLz", "tar.lz", "tar --lzip -cf \"$out\" *", "tar lzip bsdtar",
    "tar lzip libarchive-tools", true, true, false },
  { "Tlz", "tlz", "tar --lzip -cf \"$out\" *", "tar lzip bsdtar",
    "tar lzip libarchive-tools", true, true, false },
  { "TlzLzmaAlone", "tlz", "tar --lzma -cf \"$out\" *", "tar xz bsdtar",
    "tar xz-utils libarchive-tools", true, true, false },
  { "TarLzma", "tar.lzma", "tar --lzma -cf \"$out\" *", "tar xz bsdtar",
    "tar xz-utils libarchive-tools", true, true, false },
  { "TarLz4", "tar.lz4", "tar -I lz4 -cf \"$out\" *", "tar lz4 bsdtar",
    "tar lz4 libarchive-tools", true, true, false },
  { "TarLz4Legacy", "tar.lz4", "tar -cf - * | lz4 -l -q -c >\"$out\"",
    "tar lz4 bsdtar", "tar lz4 libarchive-tools", true, true, false },
  { "TarZ", "tar.Z", "tar -cf - * | compress -c >\"$out\"; [ -s \"$out\" ]",
    "tar compress bsdtar", "tar ncompress libarchive-tools", true, true, true },
  { "Taz", "taz", "tar -cf - * | compress -c >\"$out\"; [ -s \"$out\" ]",
    "tar compress bsdtar", "tar ncompress libarchive-tools", true, true, true },
  { "Tz", "tZ", "tar -cf - * | compress -c >\"$out\"; [ -s \"$out\" ]",
    "tar compress bsdtar", "tar ncompress libarchive-tools", true, true, true },
  { "TarBr", "tar.br", "tar -cf - * | brotli -c >\"$out\"", "tar brotli",
    "tar brotli", true, true, false },
  { "Tbr", "tbr", "tar -cf - * | brotli -c >\"$out\"", "tar brotli",
    "tar brotli", true, true, false },
  { "TarLzo", "tar.lzo", "tar --lzop -cf \"$out\" *", "tar lzop", "tar lzop",
    true, true, false },
  { "Tzo", "tzo", "tar --lzop -cf \"$out\" *", "tar lzop", "tar lzop", true,
    true, false },
  { "TarLrz", "tar.lrz", "tar -cf - * | lrzip -Q >\"$out\"", "tar lrzip",
    "tar lrzip", true, true, false },
  { "Tlrz", "tlrz", "tar -cf - * | lrzip -Q >\"$out\"", "tar lrzip",
    "tar lrzip", true, true, false },
  { "TarBz3", "tar.bz3", "tar -cf - * | bzip3 -c >\"$out\"", "tar bzip3",
    "tar bzip3", true, true, false },
  { "Cbt", "cbt", "tar -cf \"$out\" *", "tar", "tar", true, true, true },
  { "Cpio", "cpio", "find * | cpio --quiet -o -H newc >\"$out\"", "cpio bsdtar",
    "cpio libarchive-tools", true, true, true },
  { "CpioGz", "cpio.gz", "find * | cpio --quiet -o -H newc | gzip >\"$out\"",
    "cpio gzip bsdtar", "cpio gzip libarchive-tools", true, true, false },
  // What macOS's archive utility writes as .cpgz.
  { "Cpgz", "cpgz", "find * | cpio --quiet -o -H odc | gzip >\"$out\"",
    "cpio gzip bsdtar", "cpio gzip libarchive-tools", true, true, false },
  { "CpioBz2", "cpio.bz2", "find * | cpio --quiet -o -H newc | bzip2 >\"$out\"",
    "cpio bzip2 bsdtar", "cpio bzip2 libarchive-tools", true, true, false },
  { "CpioXz", "cpio.xz", "find * | cpio --quiet -o -H newc | xz >\"$out\"",
    "cpio xz bsdtar", "cpio xz-utils libarchive-tools", true, true, false },
  { "CpioZst", "cpio.zst",
    "find * | cpio --quiet -o -H newc | zstd -q >\"$out\"", "cpio zstd bsdtar",
    "cpio zstd libarchive-tools", true, true, false },
  { "CpioLz", "cpio.lz", "find * | cpio --quiet -o -H newc | lzip >\"$out\"",
    "cpio lzip bsdtar", "cpio lzip libarchive-tools", true, true, false },
  { "CpioLz4", "cpio.lz4",
    "find * | cpio --quiet -o -H newc | lz4 -q >\"$out\"", "cpio lz4 bsdtar",
    "cpio lz4 libarchive-tools", true, true, false },
  { "CpioLzma", "cpio.lzma",
    "find * | cpio --quiet -o -H newc | xz --format=lzma >\"$out\"",
    "cpio xz bsdtar", "cpio xz-utils libarchive-tools", true, true, false },
  { "CpioZ", "cpio.Z",
    "find * | cpio --quiet -o -H newc | compress -c >\"$out\"; [ -s \"$out\" ]",
    "cpio compress bsdtar", "cpio ncompress libarchive-tools", true, true,
    true },
  { "Rpm", "rpm", RPM_OF_TREE("w9.gzdio"), "rpmbuild bsdtar",
    "rpm libarchive-tools", true, true, false },
  { "Deb", "deb", DEB_OF_TREE("\"$out\""), "dpkg-deb", "dpkg", true, true,
    false },
  { "Udeb", "udeb", DEB_OF_TREE("\"$out\""), "dpkg-deb", "dpkg", true, true,
    false },
  { "Gem", "gem", kGem, "tar gzip", "tar gzip", true, true, true },
  { "Ar", "ar", "ar rc \"$out\" *", "ar bsdtar", "binutils libarchive-tools",
    false, true, false },
  { "A", "a", "ar rc \"$out\" *", "ar bsdtar", "binutils libarchive-tools",
    false, true, false },
  { "Xar", "xar", "bsdtar --format xar -cf \"$out\" *", "bsdtar",
    "libarchive-tools", true, true, true },
  { "Pkg", "pkg", "bsdtar --format xar -cf \"$out\" *", "bsdtar",
    "libarchive-tools", true, true, true },
  { "Warc", "warc", WARC_OF_TREE " >\"$out\"", "bsdtar", "libarchive-tools",
    true, false, true },
  { "WarcGz", "warc.gz", WARC_OF_TREE " | gzip >\"$out\"", "gzip bsdtar",
    "gzip libarchive-tools", true, false, false },
};

void PrintTo(const family_row& row, std::ostream* os) {
  *os << row.label;
}

class TarFamilyTest : public WrappersTest,
                      public ::testing::WithParamInterface<family_row> {
 protected:
  // A tree of its own in dir: two files, and a directory where the format
  // holds them.
  void make_tree(const std::string& dir) {
    remove_all(dir);
    make_dir(dir);
    write_file(dir + "/a.txt", "alpha\n");
    write_file(dir + "/b.txt", "bravo\n");
    if (GetParam().dirs) {
      make_dir(dir + "/sub");
      write_file(dir + "/sub/c.txt", "gamma\n");
    }
  }

  // The archive of dir, as the row makes it.
  std::string archive_of(const std::string& dir) {
    const std::string made = root_ + "/made";
    unlink(made.c_str());
    sh(dir, GetParam().make, made);
    return read_file(made);
  }

  std::string name() const { return std::string("demo.") + GetParam().ext; }
};

TEST_P(TarFamilyTest, ExtractsExactly) {
  SKIP_WITHOUT(GetParam().tools, GetParam().packages);
  const std::string dir = root_ + "/tree";
  make_tree(dir);
  // Enough data that a cut falls inside a member, not in the padding.
  write_file(dir + "/noise.bin", noise(30000));
  const std::string bytes = archive_of(dir);
  write_file(work_ + "/" + name(), bytes);
  expect_extracts({ name() }, "demo/", tree(dir));
  remove_all(work_ + "/demo");
  unlink((work_ + "/" + name()).c_str());

  expect_non_archives_fail(name());
  expect_fails_and_keeps(name(), "");
  // Cut inside the first headers, where some readers see an archive that
  // holds nothing, inside a member, and where the format ends in a checksum
  // or an end marker of the compression, by its last byte.
  std::vector<size_t> cuts = { 20, 100, bytes.size() / 3,
                               bytes.size() * 2 / 3 };
  if (!GetParam().spare_tail) {
    cuts.push_back(bytes.size() - 1);
  }
  for (const size_t keep : cuts) {
    expect_fails_and_keeps(name(), bytes.substr(0, keep));
  }
}

TEST_P(TarFamilyTest, MemberNamedLikeTheArchiveComesOutWhole) {
  SKIP_WITHOUT(GetParam().tools, GetParam().packages);
  const std::string dir = root_ + "/tree";
  make_tree(dir);
  write_file(dir + "/" + name(), "the inner one\n");
  expect_member_named_like_archive(name(), archive_of(dir), "demo", tree(dir));
}

TEST_P(TarFamilyTest, OwnerCanRemoveUnreadableFilesAndLockedDirectories) {
  const family_row& row = GetParam();
  SKIP_WITHOUT(row.tools, row.packages);
  if (!row.modes) {
    GTEST_SKIP() << row.ext << " stores no permissions";
  }
  const std::string dir = root_ + "/tree";
  make_tree(dir);
  write_file(dir + "/locked.txt", "locked\n", 0);
  if (row.dirs) {
    make_dir(dir + "/ro");
    write_file(dir + "/ro/inside.txt", "inside\n");
    chmod((dir + "/ro").c_str(), 0500);
  }
  const std::string bytes = archive_of(dir);
  chmod((dir + "/ro").c_str(), 0700);
  if (!expect_owner_can_remove(name(), bytes, "demo/")) {
    GTEST_SKIP() << "needs root, to run as another user";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, TarFamilyTest, ::testing::ValuesIn(kFamily),
                         [](const auto& p) {
                           return std::string(p.param.label);
                         });

// Single compressed streams: anything else, and a stream cut short, fails.
struct stream_row {
  const char* label;
  const char* ext;
  const char* make;  // compresses the file named by $1 to $out
  const char* tool;
  const char* package;
};

const stream_row kStreamRows[] = {
  { "Gz", "gz", "gzip -c \"$1\" >\"$out\"", "gzip", "gzip" },
  { "Bz2", "bz2", "bzip2 -c \"$1\" >\"$out\"", "bzip2", "bzip2" },
  { "Bz", "bz", "bzip2 -c \"$1\" >\"$out\"", "bzip2", "bzip2" },
  { "Xz", "xz", "xz -c \"$1\" >\"$out\"", "xz", "xz-utils" },
  { "Lzma", "lzma", "xz --format=lzma -c \"$1\" >\"$out\"", "xz", "xz-utils" },
  { "Zst", "zst", "zstd -q -c \"$1\" >\"$out\"", "zstd", "zstd" },
  { "Zstd", "zstd", "zstd -q -c \"$1\" >\"$out\"", "zstd", "zstd" },
  { "Lz", "lz", "lzip -c \"$1\" >\"$out\"", "lzip", "lzip" },
  { "Lz4", "lz4", "lz4 -q -c \"$1\" >\"$out\"", "lz4", "lz4" },
  // compress stores neither the length nor a checksum: a stream cut short
  // cannot be told from a whole one, so it is only asked to fail on
  // anything else.
  { "Z", "Z", "", "compress", "ncompress" },
  { "Br", "br", "brotli -c \"$1\" >\"$out\"", "brotli", "brotli" },
  { "Lzo", "lzo", "lzop -c \"$1\" >\"$out\"", "lzop", "lzop" },
  { "Lrz", "lrz", "lrzip -Q -o \"$out\" \"$1\"", "lrzip", "lrzip" },
  { "Bz3", "bz3", "bzip3 -c \"$1\" >\"$out\"", "bzip3", "bzip3" },
  { "Rz", "rz", "rzip -k -o \"$out\" \"$1\"", "rzip", "rzip" },
};

void PrintTo(const stream_row& row, std::ostream* os) {
  *os << row.label;
}

class StreamPropertyTest : public WrappersTest,
                           public ::testing::WithParamInterface<stream_row> {};

TEST_P(StreamPropertyTest, FailsOnAnythingElseAndWhenCutShort) {
  const stream_row& row = GetParam();
  SKIP_WITHOUT(row.tool, row.package);
  const std::string name = std::string("notes.") + row.ext;
  expect_non_archives_fail(name);
  expect_fails_and_keeps(name, "");
  if (*row.make == '\0') {
    return;
  }
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += "line " + std::to_string(i) + "\n";
  }
  write_file(src_ + "/one", text + noise(20000));
  sh(src_, std::string("set -- one && ") + row.make, root_ + "/made");
  expect_truncated_fails(name, read_file(root_ + "/made"));
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamPropertyTest,
                         ::testing::ValuesIn(kStreamRows), [](const auto& p) {
                           return std::string(p.param.label);
                         });

// A fuzzed header of libarchive's test suite whose size no reader accepts:
// not a tar archive to GNU tar, and "nothing" to bsdtar, which would report
// an empty archive and let -u delete it. Plain and inside gzip.
TEST_F(WrappersTest, TarWithImpossibleSizeFails) {
  SKIP_WITHOUT("tar gzip", "tar gzip");
  const std::string bytes =
      read_file(PLIX_WRAPPERS_DIR
                "/../tests/wrappers/data/"
                "test_read_format_tar_V_negative_size.tar");
  ASSERT_EQ(bytes.size(), 512u);
  write_file(root_ + "/v.tar", bytes);
  sh(root_, "gzip -c v.tar >\"$out\"", root_ + "/v.tar.gz");
  expect_fails_and_keeps("demo.tar", bytes);
  expect_fails_and_keeps("demo.tar.gz", read_file(root_ + "/v.tar.gz"));
}

// rzip writes until it has made the size its header gives (bytes 6 to 9
// the low half, 10 to 13 the high half, big-endian): a size its data does
// not hold made it spin forever, one below nothing made it write nothing
// and exit 0, and one too small went unnoticed. plix runs under a generous
// timeout, so that the old wrapper fails the test rather than hanging it.
TEST_F(WrappersTest, RzipWhoseHeaderMisstatesTheSizeFails) {
  SKIP_WITHOUT("rzip timeout", "rzip coreutils");
  launcher_ = { "/usr/bin/timeout", "-k", "5", "60" };
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    text += "line " + std::to_string(i) + "\n";
  }
  write_file(src_ + "/one", text);
  sh(src_, "rzip -k -o \"$out\" one", root_ + "/one.rz");
  const std::string whole = read_file(root_ + "/one.rz");
  ASSERT_EQ(whole.substr(0, 4), "RZIP");
  std::string size;
  for (int shift = 24; shift >= 0; shift -= 8) {
    size += static_cast<char>((text.size() >> shift) & 0xFF);
  }
  ASSERT_EQ(whole.substr(6, 8), size + std::string(4, '\0'));
  const struct {
    size_t at;
    char byte;
    std::string said;
  } rows[] = {
    { 7, '\x01',
      "notes.rz: rzip stopped: it spun without reading or writing, as on a "
      "size in its header that its data does not hold\n" },
    { 12, '\x01',
      "notes.rz: rzip stopped: it spun without reading or writing, as on a "
      "size in its header that its data does not hold\n" },
    { 10, '\x80',
      "notes.rz: damaged: its header gives a size below nothing\n" },
    { 9, static_cast<char>(whole[9] - 1),
      "notes.rz: damaged: its header gives " + std::to_string(text.size() - 1) +
          " bytes, and " + std::to_string(text.size()) + " came out\n" },
  };
  for (const auto& row : rows) {
    std::string bytes = whole;
    bytes[row.at] = row.byte;
    expect_fails_and_keeps("notes.rz", bytes, row.said);
  }
}

// An archive that holds nothing is not taken for one cut short: an ar
// archive of its signature alone, an RPM package that installs no file.
TEST_F(WrappersTest, ArchivesHoldingNothingAreEmpty) {
  SKIP_WITHOUT("rpmbuild bsdtar", "rpm libarchive-tools");
  sh(root_,
     "mkdir rpm && printf 'Name: none\\nVersion: 1\\nRelease: 1\\n"
     "Summary: none\\nLicense: none\\nBuildArch: noarch\\n"
     "%%%%description\\nnone\\n%%%%files\\n' >rpm/none.rpmspec && "
     "rpmbuild -bb --quiet --define \"_topdir $PWD/rpm\" rpm/none.rpmspec && "
     "mv rpm/RPMS/noarch/none-1-1.noarch.rpm \"$out\"",
     root_ + "/none.rpm");
  const struct {
    const char* name;
    std::string bytes;
  } rows[] = {
    { "none.a", "!<arch>\n" },
    { "none.rpm", read_file(root_ + "/none.rpm") },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    write_file(work_ + "/" + row.name, row.bytes);
    const run_result r = plix({ row.name });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("plix: empty archive: ") + row.name + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(names(work_), std::string(row.name) + "\n");
    unlink((work_ + "/" + row.name).c_str());
  }
}

// Without -c a failed run's output is kept for what it may hold, but a
// decompressor that wrote nothing leaves no empty file to print as a result.
TEST_F(WrappersTest, StreamThatYieldsNothingLeavesNoResult) {
  SKIP_WITHOUT("gzip xz zstd", "gzip xz-utils zstd");
  for (const char* name : { "page.gz", "page.xz", "page.zst" }) {
    SCOPED_TRACE(name);
    write_file(work_ + "/" + name, "<html>404</html>\n");
    const run_result r = plix({ name });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    const std::string last =
        std::string("plix: could not extract archive: ") + name + "\n";
    EXPECT_TRUE(r.err.size() > last.size() &&
                r.err.compare(r.err.size() - last.size(), last.size(), last) ==
                    0)
        << r.err;
    EXPECT_EQ(names(work_), std::string(name) + "\n");
    unlink((work_ + "/" + name).c_str());
  }
}

// A copy cut off exactly between two members looks whole to GNU tar and
// bsdtar alike; without its end-of-archive blocks it must fail, so that -u
// keeps it. The first member's header and data are 1,024 bytes.
TEST_F(WrappersTest, TarCutOffBetweenMembersFails) {
  SKIP_WITHOUT("tar gzip xz zstd bzip2 lzip compress",
               "tar gzip xz-utils zstd bzip2 lzip ncompress");
  sh(src_, "tar -cf \"$out\" a.txt sub with\\ space.txt", root_ + "/m.tar");
  const std::string cut = read_file(root_ + "/m.tar").substr(0, 1024);
  write_file(root_ + "/cut.tar", cut);
  const struct {
    const char* name;
    const char* make;
  } rows[] = {
    { "cut.tar", "cat cut.tar" },
    { "cut.tar.gz", "gzip -c cut.tar" },
    { "cut.tgz", "gzip -c cut.tar" },
    { "cut.tar.xz", "xz -c cut.tar" },
    { "cut.tar.zst", "zstd -q -c cut.tar" },
    { "cut.tar.bz2", "bzip2 -c cut.tar" },
    { "cut.tar.lz", "lzip -c cut.tar" },
    { "cut.tar.Z", "compress -c cut.tar" },
    { "cut.tlz", "lzip -c cut.tar" },
    { "cut.tar.lzma", "xz --format=lzma -c cut.tar" },
  };
  for (const auto& row : rows) {
    sh(root_, std::string(row.make) + " >\"$out\"", root_ + "/made");
    expect_fails_and_keeps(row.name, read_file(root_ + "/made"));
  }
}

// Under -v every member is listed, GNU tar's own lines of zeros and of the
// data's end left out: a member whose name begins as those do ("** ")
// was left out with them.
TEST_F(WrappersTest, TarListsMembersNamedLikeItsOwnLines) {
  SKIP_WITHOUT("tar gzip", "tar gzip");
  make_dir(root_ + "/v");
  write_file(root_ + "/v/a.txt", "alpha");
  write_file(root_ + "/v/** x", "x");
  const struct {
    const char* name;
    const char* make;
  } rows[] = {
    { "demo.tar", "tar -cf \"$out\" a.txt '** x'" },
    { "demo.tar.gz", "tar -cf - a.txt '** x' | gzip -c >\"$out\"" },
  };
  for (const auto& row : rows) {
    const std::string name = row.name;
    SCOPED_TRACE(name);
    sh(root_ + "/v", row.make, work_ + "/" + name);
    const run_result r = plix({ "-v", "-u", name });
    EXPECT_EQ(r.out, "demo/\n");
    EXPECT_EQ(r.err, "a.txt\n** x\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(tree(work_ + "/demo"), "** x=x\na.txt=alpha\n");
    remove_all(work_ + "/demo");
  }
}

// Outside tar, two members of one name would silently become one: the run
// fails, naming them, and -u keeps the archive. A static library often
// holds two objects of one name from different directories. A tar's later
// copy replaces the earlier, as tar -r means it to.
TEST_F(WrappersTest, MembersOfOneNameFailOutsideTar) {
  SKIP_WITHOUT("cpio ar bsdtar tar", "cpio binutils libarchive-tools tar");
  sh(src_, "cp a.txt sub/a.txt");
  const failing_row rows[] = {
    { "demo.cpio",
      "printf 'a.txt\\na.txt\\n' | cpio --quiet -o -H newc >\"$out\"",
      "demo.cpio: two members are named a.txt\n" },
    { "demo.cpio.gz",
      "printf 'a.txt\\n./a.txt\\n' | cpio --quiet -o -H newc | gzip "
      ">\"$out\"",
      "demo.cpio.gz: two members are named a.txt\n" },
    { "demo.a", "ar qc \"$out\" a.txt sub/a.txt",
      "demo.a: two members are named a.txt\n" },
  };
  for (const auto& row : rows) {
    expect_made_fails(row.name, row.make, row.said);
  }

  write_file(src_ + "/a.txt", "newer");
  sh(src_, "tar -cf \"$out\" a.txt sub && tar -rf \"$out\" -C sub a.txt",
     work_ + "/demo.tar");
  expect_extracts({ "-u", "demo.tar" }, "demo/",
                  "a.txt=alpha\nsub/\nsub/a.txt=alpha\nsub/c.txt=gamma\n");
}

// A member's header in an ar archive: name, date, owner, group, mode and
// size in fixed fields of text, then "`\n".
std::string ar_header(const std::string& name, std::size_t size) {
  char header[61];
  std::snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n",
                name.c_str(), "0", "0", "0", "100644", size);
  return std::string(header, 60);
}

// A static library as GNU ar writes it: a symbol index (named "/") and a
// table of the names longer than 15 bytes (named "//") come before the
// objects; bsdtar hands both out as members, which are no files of the
// library, as it does BSD's index.
TEST_F(WrappersTest, StaticLibrariesComeOutAsTheirObjects) {
  SKIP_WITHOUT("bsdtar", "libarchive-tools");
  const std::string long_name = "a_member_named_past_sixteen.o";
  const std::string names = long_name + "/\n";
  const std::string one = "first object";
  const std::string two = "second";
  // The index: how many symbols, where the member defining each begins
  // (big-endian), then their names.
  const std::size_t index_size = 4 + 4 + 7 + 1;
  const std::size_t first_member =
      8 + 60 + index_size + 60 + names.size() + names.size() % 2;
  std::string index("\0\0\0\1", 4);
  for (int shift = 24; shift >= 0; shift -= 8) {
    index += static_cast<char>((first_member >> shift) & 0xff);
  }
  index += std::string("plix_f\0\0", 8);
  ASSERT_EQ(index.size(), index_size);
  std::string library = "!<arch>\n" + ar_header("/", index.size()) + index +
                        ar_header("//", names.size()) + names +
                        (names.size() % 2 ? "\n" : "");
  ASSERT_EQ(library.size(), first_member);
  library += ar_header("/0", one.size()) + one + (one.size() % 2 ? "\n" : "");
  library += ar_header("b.o/", two.size()) + two;
  // BSD's and macOS's form: the index is a member "__.SYMDEF SORTED", and
  // a long name ("#1/" and its length) comes before the member's data.
  const std::string padded = long_name + std::string(3, '\0');
  const std::string bsd = "!<arch>\n" + ar_header("__.SYMDEF SORTED", 8) +
                          std::string(8, '\0') +
                          ar_header("#1/" + std::to_string(padded.size()),
                                    padded.size() + one.size()) +
                          padded + one + ar_header("b.o", two.size()) + two;
  for (const auto& [name, bytes] :
       { std::pair<std::string, std::string>{ "libdemo.a", library },
         { "libdemo.ar", library },
         { "libdemo.a", bsd } }) {
    SCOPED_TRACE(name);
    write_file(work_ + "/" + name, bytes);
    expect_extracts({ "-u", name }, "libdemo/",
                    long_name + "=first object\nb.o=second\n");
    remove_all(work_ + "/libdemo");
  }
}

// bsdtar reads whatever format it knows under any name, and takes a
// compressed stream of nothing for an archive that holds nothing, which -u
// would remove: another format under the name of one that bsdtar reads
// fails, saying so, and -u keeps it.
TEST_F(WrappersTest, OtherFormatsFailUnderTheNamesBsdtarReads) {
  SKIP_WITHOUT("tar gzip cpio bsdtar", "tar gzip cpio libarchive-tools");
  const failing_row rows[] = {
    { "demo.cpio", "tar -cf \"$out\" *", "demo.cpio: not a cpio archive\n" },
    { "demo.cpio.gz", "printf '' | gzip >\"$out\"",
      "demo.cpio.gz: not a cpio archive\n" },
    { "demo.cpgz", "tar -czf \"$out\" *", "demo.cpgz: not a cpio archive\n" },
    // What compress makes of nothing.
    { "demo.a", "printf '\\037\\235\\220' >\"$out\"",
      "demo.a: not an ar archive\n" },
    { "demo.xar", "tar -cf \"$out\" *", "demo.xar: not a xar archive\n" },
    { "demo.warc", "tar -cf \"$out\" *", "demo.warc: not a web archive\n" },
    { "demo.warc.gz", "printf '' | gzip >\"$out\"",
      "demo.warc.gz: not a web archive\n" },
    { "demo.rpm", "find * | cpio --quiet -o -H newc | gzip >\"$out\"",
      "demo.rpm: not an RPM package\n" },
  };
  for (const auto& row : rows) {
    expect_made_fails(row.name, row.make, row.said);
  }
}

// bsdtar takes a package cut off inside its payload's first bytes, and a
// web archive cut off inside a record's header, for whole ones that end
// there.
TEST_F(WrappersTest, CutsBsdtarTakesForTheEndFail) {
  SKIP_WITHOUT("rpmbuild bsdtar", "rpm libarchive-tools");
  sh(src_, kRpm, root_ + "/demo.rpm");
  const std::string rpm = read_file(root_ + "/demo.rpm");
  const size_t payload = rpm.find("\x1f\x8b\x08");
  ASSERT_NE(payload, std::string::npos);
  for (const size_t keep : { payload + 4, payload + 12 }) {
    expect_fails_and_keeps("demo.rpm", rpm.substr(0, keep),
                           "demo.rpm: cut short: the package's payload is "
                           "missing\n");
  }
  sh(src_, WARC_OF_TREE " >\"$out\"", root_ + "/demo.warc");
  const std::string warc = read_file(root_ + "/demo.warc");
  const size_t second = warc.find("WARC/1.0", 1);
  ASSERT_NE(second, std::string::npos);
  for (const size_t keep : { second + 1, second + 10 }) {
    expect_fails_and_keeps("demo.warc", warc.substr(0, keep),
                           "demo.warc: cut short: a record is incomplete\n");
  }
}

// libarchive checks neither gzip's CRC nor lz4's checksum: a byte damaged
// inside the data (in gzip, in the stored blocks that hold incompressible
// data) came out changed, and the run succeeded.
TEST_F(WrappersTest, DamagedStreamsFailWhereBsdtarReads) {
  SKIP_WITHOUT("cpio gzip lz4 bsdtar", "cpio gzip lz4 libarchive-tools");
  write_file(src_ + "/noise.bin", noise(30000));
  const failing_row rows[] = {
    { "demo.cpio.gz", "find * | cpio --quiet -o -H newc | gzip >\"$out\"",
      "crc error" },
    { "demo.cpgz", "find * | cpio --quiet -o -H odc | gzip >\"$out\"",
      "crc error" },
    { "demo.warc.gz", WARC_OF_TREE " | gzip >\"$out\"", "crc error" },
    // libarchive notices the damage inside an lz4 block stored as it is.
    { "demo.cpio.lz4",
      "seq 20000 >../lines && cd .. && echo lines | cpio --quiet -o -H newc "
      "| lz4 -q >\"$out\"",
      "contentChecksum_invalid" },
  };
  for (const auto& row : rows) {
    const std::string made = root_ + "/made";
    unlink(made.c_str());
    sh(src_, row.make, made);
    std::string bytes = read_file(made);
    bytes[bytes.size() / 2] ^= 1;
    expect_fails_and_keeps(row.name, bytes, row.said);
  }
}

// Nor does bsdtar check an RPM package's digest of its payload, whose
// zstd seldom has a checksum of its own.
TEST_F(WrappersTest, DamagedRpmPayloadsFail) {
  SKIP_WITHOUT("rpmbuild bsdtar", "rpm libarchive-tools");
  const std::string dir = root_ + "/tree";
  make_dir(dir);
  write_file(dir + "/noise.bin", noise(30000));
  for (const char* made :
       { RPM_OF_TREE("w19.zstdio"), RPM_OF_TREE("w9.gzdio") }) {
    remove_all(root_ + "/rpm");
    sh(dir, made, root_ + "/demo.rpm");
    std::string bytes = read_file(root_ + "/demo.rpm");
    bytes[bytes.size() / 2] ^= 1;
    expect_fails_and_keeps("demo.rpm", bytes,
                           "demo.rpm: the payload does not match its digest: "
                           "damaged\n");
  }
}

// GNU tar takes anything that begins with two blocks of zeros for an empty
// archive, such as a disk image (an ISO 9660 image begins with 32 KiB of
// them), or a tar appended to an empty one, whose members it would not
// reach: -u would remove them. The image fails; the appended tar comes out.
TEST_F(WrappersTest, DataAfterTheEndBlocksIsNoEmptyTar) {
  SKIP_WITHOUT("tar gzip xz bsdtar", "tar gzip xz-utils libarchive-tools");
  sh(src_, "bsdtar --format iso9660 -cf \"$out\" *", root_ + "/image");
  sh(src_, "head -c 10240 /dev/zero >\"$out\" && tar -cf - * >>\"$out\"",
     root_ + "/appended");
  const struct {
    const char* name;
    const char* make;  // in root_, from image or appended
  } rows[] = {
    { "demo.tar", "cat image" },
    { "demo.tar.gz", "gzip -c image" },
    { "demo.tlz", "xz --format=lzma -c image" },
  };
  for (const auto& row : rows) {
    sh(root_, std::string(row.make) + " >\"$out\"", root_ + "/made");
    expect_fails_and_keeps(
        row.name, read_file(root_ + "/made"),
        std::string(row.name) + ": not a tar archive: data follows its end\n");
  }
  for (const char* name : { "demo.tar", "demo.tar.gz" }) {
    SCOPED_TRACE(name);
    sh(root_,
       std::string("case $out in *.gz) gzip -c ;; *) cat ;; esac <appended "
                   ">\"$out\""),
       work_ + "/" + name);
    expect_extracts({ "-u", name }, "demo/", tree(src_));
    EXPECT_EQ(names(work_), "demo\n");
    remove_all(work_ + "/demo");
  }
  // A tar appended to an empty one and cut inside a member fails with what
  // GNU tar says of it, not as data that is no tar.
  sh(src_,
     "head -c 10240 /dev/zero >\"$out\" && "
     "tar -cf - a.txt 'with space.txt' | head -c 1541 >>\"$out\"",
     root_ + "/cut");
  for (const char* name : { "demo.tar", "demo.tar.gz" }) {
    SCOPED_TRACE(name);
    sh(root_,
       std::string("case $out in *.gz) gzip -c ;; *) cat ;; esac <cut "
                   ">\"$out\""),
       work_ + "/" + name);
    const run_result r = plix({ "-c", "-u", name });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("tar: Unexpected EOF in archive\n"
                                 "tar: Unexpected EOF in archive\n"
                                 "tar: Error is not recoverable: exiting now\n"
                                 "plix: could not extract archive: ") +
                         name + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(names(work_), std::string(name) + "\n");
    unlink((work_ + "/" + name).c_str());
  }
  // An empty archive is still one.
  sh(root_, "head -c 10240 /dev/zero | gzip >\"$out\"",
     work_ + "/empty.tar.gz");
  const run_result r = plix({ "-u", "empty.tar.gz" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "plix: empty archive: empty.tar.gz\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(names(work_), "");
}

// A decompressor that reads more than its own format would pass off another
// under its name: gzip hands out a zip's first member alone, zstd reads
// gzip, xz reads lzma and lzip. bzip3 takes its file header alone, a copy
// cut off before the first block, for an empty file.
TEST_F(WrappersTest, StreamsOfAnotherFormatFail) {
  SKIP_WITHOUT("zip gzip zstd xz lzip bzip3",
               "zip gzip zstd xz-utils lzip bzip3");
  const failing_row rows[] = {
    { "notes.gz", "zip -q \"$out\" a.txt sub/c.txt",
      "notes.gz: not a .gz stream\n" },
    { "notes.Z", "zip -q \"$out\" a.txt sub/c.txt",
      "notes.z: not a .z stream\n" },
    { "notes.zst", "gzip -c a.txt >\"$out\"",
      "notes.zst: not a .zst stream\n" },
    { "notes.zstd", "xz -c a.txt >\"$out\"",
      "notes.zstd: not a .zstd stream\n" },
    { "notes.xz", "xz --format=lzma -c a.txt >\"$out\"",
      "File format not recognized" },
    { "notes.xz", "lzip -c a.txt >\"$out\"", "File format not recognized" },
    { "notes.bz3", "bzip3 -c a.txt | head -c 9 >\"$out\"",
      "notes.bz3: cut short before its first block\n" },
  };
  for (const auto& row : rows) {
    expect_made_fails(row.name, row.make, row.said);
  }
}

// pax stores names in UTF-8 (here as bsdtar writes them, in "path"
// records); under LANG=C, as from cron, they still come out as stored,
// through GNU tar and through bsdtar alike.
TEST_F(WrappersTest, PaxUtf8NamesComeOutWhateverTheLocale) {
  SKIP_WITHOUT("tar bzip2 bsdtar", "tar bzip2 libarchive-tools");
  const std::string dir = root_ + "/utf8";
  make_dir(dir);
  make_dir(dir + "/\xe6\x97\xa5\xe6\x9c\xac");  // 日本
  write_file(dir +
                 "/Gr\xc3\xb6\xc3\x9f"
                 "e.txt",
             "size\n");                                               // Größe
  write_file(dir + "/\xe6\x97\xa5\xe6\x9c\xac/\xd0\xb4.txt", "d\n");  // д
  env_["LANG"] = "C";
  for (const char* ext : { "tar", "tar.gz", "tar.bz2" }) {
    SCOPED_TRACE(ext);
    const std::string name = std::string("demo.") + ext;
    sh(dir,
       "LC_ALL=C.UTF-8 bsdtar --format pax -cf - * | case $out in "
       "*.gz) gzip ;; *.bz2) bzip2 ;; *) cat ;; esac >\"$out\"",
       work_ + "/" + name);
    sh(work_, std::string(name.find(".bz2") != std::string::npos ? "bzcat "
                                                                 : "zcat -f ") +
                  name + " | grep -aq ' path='");
    expect_extracts({ name }, "demo/", tree(dir));
    remove_all(work_ + "/demo");
    unlink((work_ + "/" + name).c_str());
  }
}

// Real-world compressed tars that their tools write in more than one way:
// bytes after the gzip data, several gzip members or bzip2 streams for one
// tar. Each fixture is checked to be what its row names.
TEST_F(WrappersTest, CompressedTarVariantsExtractWhole) {
  SKIP_WITHOUT("tar gzip bzip2", "tar gzip bzip2");
  write_file(src_ + "/noise.bin", noise(30000));
  const struct {
    const char* name;
    const char* make;   // in the tree; writes $out
    const char* check;  // in work_; succeeds when the archive is so made
  } rows[] = {
    { "garbage.tgz",
      "tar -czf \"$out\" * && printf 'trailing garbage\\0\\0\\0' >>\"$out\"",
      "gzip -t garbage.tgz 2>&1 | grep -q 'trailing garbage'" },
    { "members.tar.gz",
      "tar -cf ../t.tar * && head -c 20480 ../t.tar | gzip >\"$out\" && "
      "tail -c +20481 ../t.tar | gzip >>\"$out\"",
      "[ \"$(od -An -tx1 -v members.tar.gz | tr -d ' \\n' | "
      "grep -o 1f8b0800 | wc -l)\" -ge 2 ]" },
    { "streams.tbz",
      "tar -cf ../t.tar * && head -c 20480 ../t.tar | bzip2 >\"$out\" && "
      "tail -c +20481 ../t.tar | bzip2 >>\"$out\"",
      "[ \"$(od -An -tx1 -v streams.tbz | tr -d ' \\n' | "
      "grep -o 425a6839314159265359 | wc -l)\" -ge 2 ]" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    sh(src_, row.make, work_ + "/" + row.name);
    sh(work_, row.check);
    const std::string name = row.name;
    expect_extracts({ name }, name.substr(0, name.find('.')) + "/", tree(src_));
    remove_all(work_);
    make_dir(work_);
  }
}

// An RPM's payload in each compression rpmbuild offers, checked from the
// package's own header, and a source package: its build recipe and sources.
TEST_F(WrappersTest, RpmPayloadsAndSourcePackages) {
  SKIP_WITHOUT("rpmbuild rpm bsdtar", "rpm libarchive-tools");
  const struct {
    const char* payload;
    const char* compressor;
  } rows[] = {
    { "w9.gzdio", "gzip" },
    { "w9.bzdio", "bzip2" },
    { "w6.xzdio", "xz" },
    { "w19.zstdio", "zstd" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.compressor);
    const std::string dir = root_ + "/" + row.compressor;
    make_dir(dir);
    write_file(dir + "/a.txt", "alpha\n");
    write_file(dir + "/b.txt", "bravo\n");
    const std::string payload = row.payload;
    sh(dir,
       "src=$PWD && mkdir ../rpm && cat >../rpm/demo.rpmspec <<EOF\n"
       "Name: demo\nVersion: 1\nRelease: 1\nSummary: demo\nLicense: none\n"
       "BuildArch: noarch\n%description\ndemo\n%install\n"
       "mkdir -p %{buildroot}\ncp -a \"$src/.\" %{buildroot}/\n"
       "%files\n/a.txt\n/b.txt\nEOF\n"
       "rpmbuild -bb --quiet --define \"_topdir $PWD/../rpm\" "
       "--define '_binary_payload " +
           payload +
           "' ../rpm/demo.rpmspec && "
           "mv ../rpm/RPMS/noarch/demo-1-1.noarch.rpm \"$out\" && rm -rf "
           "../rpm",
       work_ + "/demo.rpm");
    const run_result q =
        run_program({ "/usr/bin/rpm", "-qp", "--nosignature", "--qf",
                      "%{PAYLOADCOMPRESSOR}", work_ + "/demo.rpm" },
                    work_, { { "PATH", kSystemPath }, { "HOME", home_ } });
    ASSERT_EQ(q.out, row.compressor) << q.err;
    expect_extracts({ "demo.rpm" }, "demo/", tree(dir));
    remove_all(work_);
    make_dir(work_);
  }

  write_file(src_ + "/demo.rpmspec",
             "Name: demo\nVersion: 1\nRelease: 1\nSummary: demo\n"
             "License: none\nBuildArch: noarch\nSource0: notes.txt\n"
             "%description\ndemo\n%files\n");
  write_file(src_ + "/notes.txt", "notes\n");
  sh(src_,
     "rpmbuild -bs --quiet --define \"_topdir $PWD/../srpm\" "
     "--define \"_sourcedir $PWD\" demo.rpmspec >/dev/null && "
     "mv ../srpm/SRPMS/demo-1-1.src.rpm \"$out\"",
     work_ + "/demo-1-1.src.rpm");
  expect_extracts({ "demo-1-1.src.rpm" }, "demo-1-1.src/",
                  "demo.rpmspec=" + read_file(src_ + "/demo.rpmspec") +
                      "\nnotes.txt=notes\n\n");
}

// cpio in its three header forms, UTF-8 names under LANG=C included; each
// fixture's header is checked to be the one its row names.
TEST_F(WrappersTest, CpioHeaderFormsExtractExactly) {
  SKIP_WITHOUT("cpio bsdtar", "cpio libarchive-tools");
  write_file(src_ + "/\xe6\x97\xa5\xe6\x9c\xac.txt", "nihon\n");  // 日本
  env_["LANG"] = "C";
  const struct {
    const char* format;
    const char* magic;  // the first header's first bytes
  } rows[] = {
    { "newc", "070701" },
    { "odc", "070707" },
    { "bin", "\xc7\x71" },  // 070707 as a little-endian short
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format);
    sh(src_,
       std::string("find * | cpio --quiet -o -H ") + row.format + " >\"$out\"",
       work_ + "/demo.cpio");
    ASSERT_EQ(read_file(work_ + "/demo.cpio").rfind(row.magic, 0), 0u);
    expect_extracts({ "demo.cpio" }, "demo/", tree(src_));
    remove_all(work_);
    make_dir(work_);
  }
}

// bsdtar stops at the first cpio trailer and GNU tar at the first end
// blocks, so the later parts of archives joined end to end would be lost
// without a word and -u would remove them. An initrd is an uncompressed
// cpio of early microcode followed by a compressed one. Both parts hold
// "." and sub, as directories that may come twice. Tars joined inside one
// compressed stream came out as the first alone.
TEST_F(WrappersTest, ArchivesJoinedEndToEnd) {
  SKIP_WITHOUT("cpio gzip zstd xz bzip2 lzip tar bsdtar",
               "cpio gzip zstd xz-utils bzip2 lzip tar libarchive-tools");
  make_dir(root_ + "/two");
  make_dir(root_ + "/two/sub");
  write_file(root_ + "/two/b.txt", "bravo");
  write_file(root_ + "/two/sub/d.txt", "delta");
  const std::string both =
      "a.txt=alpha\nb.txt=bravo\nsub/\nsub/c.txt=gamma\nsub/d.txt=delta\n"
      "with space.txt=with space\n";
  const struct {
    const char* name;
    const char* first;   // how src_ is archived
    const char* second;  // how ../two is, joined after it
  } whole[] = {
    { "demo.cpio", "cpio --quiet -o -H newc", "cpio --quiet -o -H newc" },
    { "demo.cpio", "cpio --quiet -o -H odc", "cpio --quiet -o -H newc" },
    { "demo.cpio", "cpio --quiet -o -H bin", "cpio --quiet -o -H bin | xz" },
    { "demo.cpio", "cpio --quiet -o -H newc",
      "cpio --quiet -o -H newc | gzip" },
    { "demo.cpio", "cpio --quiet -o -H newc",
      "cpio --quiet -o -H newc | zstd -q" },
    // A writer's blocks of 5,120 bytes pad the first with more zeros.
    { "demo.cpio", "cpio --quiet -o -H newc -B",
      "cpio --quiet -o -H newc | gzip" },
  };
  for (const auto& row : whole) {
    SCOPED_TRACE(std::string(row.first) + ", then " + row.second);
    sh(src_,
       std::string("find . | ") + row.first + " >\"$out\" && cd ../two && " +
           "find . | " + row.second + " >>\"$out\"",
       work_ + "/" + row.name);
    expect_extracts({ "-u", row.name }, "demo/", both);
    EXPECT_EQ(names(work_), "demo\n");
    remove_all(work_ + "/demo");
  }

  const struct {
    const char* name;
    const char* pack;  // the joined tars on its input, the archive out
  } tars[] = {
    { "demo.tar", "cat" },         { "demo.tar.gz", "gzip" },
    { "demo.tgz", "gzip" },        { "demo.tar.xz", "xz" },
    { "demo.tar.zst", "zstd -q" }, { "demo.tar.bz2", "bzip2" },
    { "demo.tar.lz", "lzip" },     { "demo.tar.lzma", "xz --format=lzma" },
  };
  for (const auto& row : tars) {
    SCOPED_TRACE(row.name);
    sh(src_,
       std::string("{ tar -cf - . && tar -cf - -C ../two .; } | ") + row.pack +
           " >\"$out\"",
       work_ + "/" + row.name);
    expect_extracts({ "-u", row.name }, "demo/", both);
    EXPECT_EQ(names(work_), "demo\n");
    remove_all(work_ + "/demo");
  }

  const failing_row failing[] = {
    // What follows the first tar is no tar header, or a second tar cut off
    // between its members.
    { "demo.tar.gz", "{ tar -cf - . && seq 300; } | gzip >\"$out\"",
      "tar: Skipping to next header\n" },
    { "demo.tar.zst",
      "{ tar -cf - . && tar -cf - -C ../two b.txt sub | head -c 1024; } | "
      "zstd -q >\"$out\"",
      "demo.tar.zst: cut off before the end of the archive; members may be "
      "missing\n" },
    { "demo.cbt", "tar -cf \"$out\" * && echo more >>\"$out\"",
      "demo.cbt: data follows the end of the archive\n" },
    { "demo.cpio",
      "find . | cpio --quiet -o -H newc >\"$out\" && echo more >>\"$out\"",
      "demo.cpio: data follows the end of the archive\n" },
    { "demo.cpio",
      "find . | cpio --quiet -o -H newc >\"$out\" && echo more | gzip "
      ">>\"$out\"",
      "demo.cpio: data follows the end of the archive\n" },
    { "demo.cpio",
      "find . | cpio --quiet -o -H newc >\"$out\" && "
      "find . | cpio --quiet -o -H odc | gzip >>\"$out\"",
      "demo.cpio: two members are named a.txt\n" },
  };
  for (const auto& row : failing) {
    expect_made_fails(row.name, row.make, row.said);
  }
}

// cpio archives joined inside one compressed stream, as some initramfs
// builders write them, came out as the first alone, and whatever followed
// its trailer inside the stream (a second part cut short, garbage, another
// compressor's stream after gzip's) went unseen. Both parts hold "." and
// sub, directories that may come twice.
#define JOINED_CPIO                                     \
  "{ find . | cpio --quiet -o -H newc && cd ../two && " \
  "find . | cpio --quiet -o -H odc; }"

TEST_F(WrappersTest, CpioJoinedInsideOneCompressedStream) {
  SKIP_WITHOUT("cpio gzip bzip2 xz zstd lzip lz4 compress bsdtar",
               "cpio gzip bzip2 xz-utils zstd lzip lz4 ncompress "
               "libarchive-tools");
  make_dir(root_ + "/two");
  make_dir(root_ + "/two/sub");
  write_file(root_ + "/two/b.txt", "bravo");
  write_file(root_ + "/two/sub/d.txt", "delta");
  make_dir(root_ + "/early");
  write_file(root_ + "/early/ucode.bin", "microcode");
  const std::string both =
      "a.txt=alpha\nb.txt=bravo\nsub/\nsub/c.txt=gamma\nsub/d.txt=delta\n"
      "with space.txt=with space\n";
  const struct {
    const char* name;
    const char* make;
    bool early;  // an initrd's early microcode comes first, uncompressed
  } whole[] = {
    { "demo.cpio.gz", JOINED_CPIO " | gzip >\"$out\"", false },
    { "demo.cpgz", JOINED_CPIO " | gzip >\"$out\"", false },
    { "demo.cpio.bz2", JOINED_CPIO " | bzip2 >\"$out\"", false },
    { "demo.cpio.xz", JOINED_CPIO " | xz >\"$out\"", false },
    { "demo.cpio.zst", JOINED_CPIO " | zstd -q >\"$out\"", false },
    { "demo.cpio.lz", JOINED_CPIO " | lzip >\"$out\"", false },
    { "demo.cpio.lz4", JOINED_CPIO " | lz4 -q >\"$out\"", false },
    { "demo.cpio.lzma", JOINED_CPIO " | xz --format=lzma >\"$out\"", false },
    { "demo.cpio.Z", JOINED_CPIO " | compress -c >\"$out\"", false },
    { "demo.cpio",
      "(cd ../early && find . | cpio --quiet -o -H newc) >\"$out\" "
      "&& " JOINED_CPIO " | gzip >>\"$out\"",
      true },
  };
  for (const auto& row : whole) {
    SCOPED_TRACE(row.make);
    sh(src_, row.make, work_ + "/" + row.name);
    expect_extracts({ "-u", row.name }, "demo/",
                    row.early ? both.substr(0, both.find("with")) +
                                    "ucode.bin=microcode\n" +
                                    both.substr(both.find("with"))
                              : both);
    EXPECT_EQ(names(work_), "demo\n");
    remove_all(work_ + "/demo");
  }

  const failing_row failing[] = {
    { "demo.cpio.gz",
      "{ find . | cpio --quiet -o -H newc && find . | cpio --quiet -o -H "
      "newc; } | gzip >\"$out\"",
      "demo.cpio.gz: two members are named a.txt\n" },
    { "demo.cpio.zst",
      "{ find . | cpio --quiet -o -H newc && echo more; } | zstd -q "
      ">\"$out\"",
      "demo.cpio.zst: data follows the end of the archive\n" },
    { "demo.cpio.xz",
      "{ find . | cpio --quiet -o -H newc && cd ../two && "
      "find . | cpio --quiet -o -H newc | head -c 300; } | xz >\"$out\"",
      "bsdtar: " },
    // gzip reads its own stream and stops before another compressor's.
    { "demo.cpio.gz",
      "find . | cpio --quiet -o -H newc | gzip >\"$out\" && "
      "cd ../two && find . | cpio --quiet -o -H newc | xz >>\"$out\"",
      "demo.cpio.gz: data follows the end of the archive\n" },
  };
  for (const auto& row : failing) {
    expect_made_fails(row.name, row.make, row.said);
  }
  sh(src_, JOINED_CPIO " | xz >\"$out\"", root_ + "/joined.cpio.xz");
  expect_truncated_fails("demo.cpio.xz", read_file(root_ + "/joined.cpio.xz"));
}

// A long archive's headers are walked at once, past members whose data
// looks like headers: a cpio archive inside, and a file whose text runs
// on into the next header so that it hides its first bytes.
TEST_F(WrappersTest, LongCpioArchivesJoinedComeOutWhole) {
  SKIP_WITHOUT("cpio gzip zstd bsdtar", "cpio gzip zstd libarchive-tools");
  const std::string long_dir = root_ + "/long";
  make_dir(long_dir);
  make_dir(root_ + "/two");
  write_file(root_ + "/two/b.txt", "bravo");
  sh(long_dir,
     "for i in 10 11 12 13 14 15 16 17 18 19 20 21; do seq 1000 >\"n$i\"; "
     "done && printf 07070100 >fake.txt && "
     "ls n1* | cpio --quiet -o -H newc >inner.cpio");
  sh(root_, "mkdir both && cp long/* two/* both/");
  const std::string both = tree(root_ + "/both");
  // Past the first members, which the shell walks itself: the inner
  // archive, then fake.txt, whose text runs on into the trailer's header.
  const char list[] = "{ ls n1*; echo inner.cpio; ls n2*; echo fake.txt; }";
  const struct {
    const char* name;
    const char* form;  // of the long part
    const char* pack;  // the joined parts on its input, the archive out
  } rows[] = {
    { "demo.cpio", "newc", "cat" },
    { "demo.cpio.gz", "newc", "gzip" },
    { "demo.cpio.zst", "odc", "zstd -q" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    sh(long_dir,
       std::string("{ ") + list + " | cpio --quiet -o -H " + row.form +
           " && cd ../two && echo b.txt | cpio --quiet -o -H newc; } | " +
           row.pack + " >\"$out\"",
       work_ + "/" + row.name);
    const std::string bytes = read_file(work_ + "/" + row.name);
    expect_extracts({ "-u", row.name }, "demo/", both);
    EXPECT_EQ(names(work_), "demo\n");
    remove_all(work_ + "/demo");
    expect_fails_and_keeps(row.name, bytes.substr(0, bytes.size() / 3));
    expect_fails_and_keeps(row.name, bytes.substr(0, bytes.size() * 2 / 3));
  }
}

// Compressed cpio is inflated whole into one file before it is extracted,
// so a limit on a file's size (ulimit -f, here 20 KiB) that each member
// keeps to but the inflated data does not fails the run: it is said with
// the archive's name, not only by the shell's bare word on the signal.
TEST_F(WrappersTest, CpioLargerInflatedThanAFileMayBeFailsSayingSo) {
  SKIP_WITHOUT("cpio gzip bsdtar", "cpio gzip libarchive-tools");
  launcher_ = { "/bin/sh", "-c", "ulimit -f 40 && exec \"$@\"", "sh" };
  const std::string made = root_ + "/big.cpio.gz";
  sh(src_,
     "for i in 1 2 3; do seq 2500 >\"n$i\"; done && "
     "ls n? | cpio --quiet -o -H newc | gzip >\"$out\"",
     made);
  write_file(work_ + "/demo.cpio.gz", read_file(made));
  const run_result r = plix({ "-c", "demo.cpio.gz" });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "demo.cpio.gz: inflated, its data is larger than a file may be "
            "here (ulimit -f), and it is inflated whole into one\n"
            "plix: could not extract archive: demo.cpio.gz\n");
  EXPECT_EQ(names(work_), "demo.cpio.gz\n");
}

// bsdtar, standing in for GNU tar, stopped at the first end blocks too.
TEST_F(WrappersTest, JoinedTarsComeOutWholeWithoutGnuTar) {
  SKIP_WITHOUT("tar gzip bzip2 bsdtar", "tar gzip bzip2 libarchive-tools");
  make_dir(root_ + "/two");
  write_file(root_ + "/two/b.txt", "bravo");
  sh(src_, "tar -cf ../one.tar * && tar -cf ../two.tar -C ../two b.txt");
  only_tools("bsdtar gzip bzip2");
  for (const char* name : { "demo.tar.gz", "demo.tar.bz2" }) {
    SCOPED_TRACE(name);
    sh(root_,
       "cat one.tar two.tar | case $out in *.gz) gzip ;; *) bzip2 ;; esac "
       ">\"$out\"",
       work_ + "/" + name);
    expect_extracts({ "-u", name }, "demo/",
                    "a.txt=alpha\nb.txt=bravo\nsub/\nsub/c.txt=gamma\n"
                    "with space.txt=with space\n");
    EXPECT_EQ(names(work_), "demo\n");
    remove_all(work_ + "/demo");
  }
  sh(root_, "{ cat one.tar && seq 300; } | gzip >\"$out\"", root_ + "/made");
  expect_fails_and_keeps("demo.tar.gz", read_file(root_ + "/made"),
                         "bsdtar: Damaged tar archive\n");
}

// One layer comes off, named by the stem: a name gzip stored is not used,
// and a gzip inside stays a gzip, as gzip -d gives it.
TEST_F(WrappersTest, GzipStreamTakesOneLayerAndTheStem) {
  SKIP_WITHOUT("gzip", "gzip");
  write_file(src_ + "/stored-name.txt", "stored\n");
  sh(src_, "gzip -c stored-name.txt >\"$out\"", work_ + "/notes.gz");
  sh(work_, "gzip -lN notes.gz | grep -q stored-name.txt");
  expect_extracts({ "notes.gz" }, "notes", "stored\n");
  unlink((work_ + "/notes.gz").c_str());

  sh(src_, "gzip -c a.txt | gzip | gzip >\"$out\"", work_ + "/nested.gz");
  sh(src_, "gzip -c a.txt | gzip >\"$out\"", root_ + "/inner");
  expect_extracts({ "nested.gz" }, "nested", read_file(root_ + "/inner"));
}

// An LZH stream as SCO's compress -H writes it, in the form gzip reads:
// after the magic, blocks of a 16-bit count of codes and three Huffman
// tables (code lengths in 5-bit fields, literals and lengths in 9-bit ones,
// positions in 4-bit ones); a table that holds no lengths names instead
// the one code that every symbol decodes to, in no bits, so a block of a
// run of one byte needs no codes at all. A count of 0 ends the stream.
// Bits go most significant first.
std::string lzh_stream(const std::string& text) {
  std::string out = "\x1f\xa0";
  unsigned byte = 0;
  int used = 0;
  const auto put = [&](unsigned value, int bits) {
    while (bits-- > 0) {
      byte = byte << 1 | (value >> bits & 1);
      if (++used == 8) {
        out += static_cast<char>(byte);
        byte = 0;
        used = 0;
      }
    }
  };
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end =
        std::min(text.find_first_not_of(text[at], at), text.size());
    put(static_cast<unsigned>(end - at), 16);
    put(0, 5);
    put(0, 5);
    put(0, 9);
    put(static_cast<unsigned char>(text[at]), 9);
    put(0, 4);
    put(0, 4);
    at = end;
  }
  put(0, 16);
  put(0, (8 - used) % 8);
  return out;
}

// gzip reads what else .z named: SCO's compress -H, and gzip's own first
// form, whose magic was 1f 9e.
TEST_F(WrappersTest, OtherFormsOfZThatGzipReadsComeOut) {
  SKIP_WITHOUT("gzip", "gzip");
  const std::string text = "Sco compress -H, three zzz\n";
  const std::string lzh = lzh_stream(text);
  write_file(root_ + "/lzh", lzh);
  write_file(root_ + "/text", text);
  sh(root_, "gzip -dc <lzh >\"$out\"", root_ + "/inflated");
  ASSERT_EQ(read_file(root_ + "/inflated"), text);
  sh(root_, "gzip -nc text >\"$out\"", root_ + "/gzipped");
  std::string first_form = read_file(root_ + "/gzipped");
  first_form[1] = '\x9e';
  for (const auto& [name, bytes] :
       { std::pair<std::string, std::string>{ "notes.Z", lzh },
         { "notes.z", first_form } }) {
    SCOPED_TRACE(name);
    write_file(work_ + "/" + name, bytes);
    expect_extracts({ "-u", name }, "notes", text);
    EXPECT_EQ(names(work_), "notes\n");
    unlink((work_ + "/notes").c_str());
  }
}

// Variables the wrappers keep for themselves, set in the caller's
// environment, change nothing: args once gave gzip its switches (gzip -l
// wrote a listing for the file, exit 0), from the file GNU tar read,
// again whether it tried once more.
TEST_F(WrappersTest, CallersVariablesChangeNothing) {
  SKIP_WITHOUT("tar gzip", "tar gzip");
  launcher_ = { "/usr/bin/env",       "args=-l",    "from=/dev/null", "again=",
                "inner= 30 37 30 37", "lead= 1f 8b" };
  sh(src_, "tar -czf \"$out\" *", work_ + "/demo.tar.gz");
  expect_extracts({ "demo.tar.gz" }, "demo/", tree(src_));
  // A plain tar under the name of a compressed one is read again.
  sh(src_, "tar -cf \"$out\" *", work_ + "/plain.tgz");
  expect_extracts({ "plain.tgz" }, "plain/", tree(src_));
  write_file(root_ + "/note.txt", "some text\n");
  sh(root_, "gzip -c note.txt >\"$out\"", work_ + "/note.txt.gz");
  expect_extracts({ "note.txt.gz" }, "note.txt", "some text\n");
}

}  // namespace
}  // namespace plix_test
