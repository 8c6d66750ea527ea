// The zip family, 7z and the other formats of the 7-Zip wrapper, ISO 9660
// and UDF images and SquashFS: the properties every bundled extension must
// hold, and the faults of real archives that the wrapper's choice of tools
// mends. plix runs without LANG or LC_ALL here, as from cron.
#include <sys/stat.h>
#include <unistd.h>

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
  { "squashfs", kSquashfs, "mksquashfs unsquashfs", "squashfs-tools" },
  { "sqsh", kSquashfs, "mksquashfs unsquashfs", "squashfs-tools" },
  { "snap", kSquashfs, "mksquashfs unsquashfs", "squashfs-tools" },
};

void PrintTo(const family_row& row, std::ostream* os) { *os << row.ext; }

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

INSTANTIATE_TEST_SUITE_P(Extensions, ZipFamilyTest, ::testing::ValuesIn(kFamily),
                         [](const auto& p) { return label(p.param); });

}  // namespace
}  // namespace plix_test
