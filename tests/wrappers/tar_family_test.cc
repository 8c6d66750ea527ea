// The tar family's wrappers: tar in every compression, cpio, the package
// formats built on them, ar, xar, warc, and single compressed streams. Each
// property holds for every extension, on real archives made by free tools.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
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

// WARC records for every file of the tree, as a crawler writes them: a
// resource record per file, named by a URI whose path is the file's.
#define WARC_OF_TREE                                                        \
  "find . -type f | sort | while read -r f; do n=$(wc -c <\"$f\"); "        \
  "printf 'WARC/1.0\\r\\nWARC-Type: resource\\r\\nWARC-Target-URI: "       \
  "http://example.org/%s\\r\\nWARC-Date: 2020-01-01T00:00:00Z\\r\\n"        \
  "Content-Type: application/octet-stream\\r\\nContent-Length: %d\\r\\n"    \
  "\\r\\n' \"${f#./}\" \"$n\"; cat \"$f\"; printf '\\r\\n\\r\\n'; done"

// A package whose files lie at the root of the tree it installs, so that a
// member can be named like the package itself.
#define DEB_OF_TREE(out)                                                    \
  "mkdir -p ../pkg/DEBIAN && cp -a . ../pkg/ && printf 'Package: demo\\n"   \
  "Version: 1\\nArchitecture: all\\nMaintainer: plix <plix@example.org>\\n" \
  "Description: demo\\n' >../pkg/DEBIAN/control && "                       \
  "dpkg-deb --root-owner-group -b ../pkg " out " >/dev/null"

#define RPM_OF_TREE(payload)                                                \
  "src=$PWD && mkdir ../rpm && cat >../rpm/demo.spec <<EOF\n"               \
  "Name: demo\nVersion: 1\nRelease: 1\nSummary: demo\nLicense: none\n"  \
  "BuildArch: noarch\n%description\ndemo\n"                              \
  "%install\nmkdir -p %{buildroot}\ncp -a \"$src/.\" %{buildroot}/\n"  \
  "%files\nEOF\n"                                                         \
  "for f in *; do echo \"/$f\"; done >>../rpm/demo.spec && "               \
  "rpmbuild -bb --quiet --define \"_topdir $PWD/../rpm\" "                 \
  "--define '_binary_payload " payload "' ../rpm/demo.spec && "             \
  "mv ../rpm/RPMS/noarch/demo-1-1.noarch.rpm \"$out\""

const char kGem[] =
    "tar -czf ../data.tar.gz * && cd .. && echo '--- demo' | gzip >metadata.gz"
    " && tar -cf \"$out\" metadata.gz data.tar.gz";

const family_row kFamily[] = {
  { "Tar", "tar", "tar -cf \"$out\" *", "tar", "tar", true, true, true },
  { "TarGz", "tar.gz", "tar -czf \"$out\" *", "tar gzip", "tar gzip", true,
    true, false },
  { "Tgz", "tgz", "tar -czf \"$out\" *", "tar gzip", "tar gzip", true, true, false },
  { "TarBz2", "tar.bz2", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", true, true, false },
  { "Tbz", "tbz", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", true, true, false },
  { "Tbz2", "tbz2", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", true, true, false },
  { "Tb2", "tb2", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", true, true, false },
  { "TarXz", "tar.xz", "tar -cJf \"$out\" *", "tar xz", "tar xz-utils", true,
    true, false },
  { "Txz", "txz", "tar -cJf \"$out\" *", "tar xz", "tar xz-utils", true,
    true, false },
  { "TarZst", "tar.zst", "tar --zstd -cf \"$out\" *", "tar zstd", "tar zstd",
    true, true, false },
  { "Tzst", "tzst", "tar --zstd -cf \"$out\" *", "tar zstd", "tar zstd", true,
    true, false },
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
  { "Taz", "taz", "tar -cf - * | compress -c >\"$out\"; [ -s \"$out\" ]", "tar compress bsdtar",
    "tar ncompress libarchive-tools", true, true, true },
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
  { "Cbt", "cbt", "tar -cf \"$out\" *", "tar", "tar", true, true, true },
  { "Cpio", "cpio", "find * | cpio --quiet -o -H newc >\"$out\"",
    "cpio bsdtar", "cpio libarchive-tools", true, true, true },
  { "CpioGz", "cpio.gz", "find * | cpio --quiet -o -H newc | gzip >\"$out\"",
    "cpio gzip bsdtar", "cpio gzip libarchive-tools", true, true, false },
  { "CpioBz2", "cpio.bz2",
    "find * | cpio --quiet -o -H newc | bzip2 >\"$out\"", "cpio bzip2 bsdtar",
    "cpio bzip2 libarchive-tools", true, true, false },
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
    "cpio compress bsdtar", "cpio ncompress libarchive-tools", true, true, true },
  { "Rpm", "rpm", RPM_OF_TREE("w9.gzdio"), "rpmbuild bsdtar",
    "rpm libarchive-tools", true, true, false },
  { "Deb", "deb", DEB_OF_TREE("\"$out\""), "dpkg-deb", "dpkg", true, true, false },
  { "Udeb", "udeb", DEB_OF_TREE("\"$out\""), "dpkg-deb", "dpkg", true, true, false },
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
  // Cut inside a member, and where the format ends in a checksum or an end
  // marker of the compression, by its last byte.
  std::vector<size_t> cuts = { bytes.size() / 3, bytes.size() * 2 / 3 };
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
  expect_member_named_like_archive(name(), archive_of(dir), "demo",
                                   tree(dir));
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

}  // namespace
}  // namespace plix_test
