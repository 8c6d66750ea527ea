// The bundled wrappers, run end to end by plix on real archives that each
// format's own tools make.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "wrappers/wrapper_fixture.h"

namespace plix_test {
namespace {

// Archives of several entries, each made by its format's own tool.
struct format_row {
  // GoogleTest uses this as the last part of the full test name, so it must be unique within the
  // table and hold just letters, digits or underscores. Two rows share the extension iso, hence
  // IsoXorriso and IsoGenisoimage.
  const char* label;     // names the test
  // Written without its leading dot, which the test puts in. Two-part extensions such as tar.gz
  // belong here whole, since the expected stem is what stands before them.
  const char* ext;       // the archive's extension
  // Scratch files go to the parent directory, as ../t.7z does in the TarSevenZip row, so that they
  // do not join the tree the archive is made from.
  const char* make;      // run in the tree; writes the archive to $out
  const char* tools;     // what makes and extracts it
  const char* packages;  // the Debian packages that bring them
  // Empty where the archive holds the tree at its top. The Deb and Rpm rows carry it below
  // opt/demo/, and the expected names need that directory in front of them, with its trailing
  // slash.
  const char* prefix;    // where the tree lies in the result
};

// Two rows need care when changed. Cab names its three files one by one where most rows take * or
// a dot, so a file added to the tree must be added there too. Crx puts 12 bytes, "Cr24" and eight
// more, in front of an ordinary zip, so the tool has to find the zip data behind a prefix.
const format_row kFormats[] = {
  { "Tar", "tar", "tar -cf \"$out\" *", "tar bsdtar", "tar libarchive-tools",
    "" },
  { "TarGz", "tar.gz", "tar -czf \"$out\" *", "tar gzip bsdtar",
    "tar gzip libarchive-tools", "" },
  { "Tgz", "tgz", "tar -czf \"$out\" *", "tar gzip bsdtar",
    "tar gzip libarchive-tools", "" },
  { "TarBz2", "tar.bz2", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", "" },
  { "Tbz", "tbz", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", "" },
  { "Tbz2", "tbz2", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", "" },
  { "Tb2", "tb2", "tar -cjf \"$out\" *", "tar bzip2 bsdtar",
    "tar bzip2 libarchive-tools", "" },
  { "TarXz", "tar.xz", "tar -cJf \"$out\" *", "tar xz bsdtar",
    "tar xz-utils libarchive-tools", "" },
  { "Txz", "txz", "tar -cJf \"$out\" *", "tar xz bsdtar",
    "tar xz-utils libarchive-tools", "" },
  { "TarZst", "tar.zst", "tar --zstd -cf \"$out\" *", "tar zstd bsdtar",
    "tar zstd libarchive-tools", "" },
  { "Tzst", "tzst", "tar --zstd -cf \"$out\" *", "tar zstd bsdtar",
    "tar zstd libarchive-tools", "" },
  { "TarLz", "tar.lz", "tar --lzip -cf \"$out\" *", "tar lzip bsdtar",
    "tar lzip libarchive-tools", "" },
  { "Tlz", "tlz", "tar --lzip -cf \"$out\" *", "tar lzip bsdtar",
    "tar lzip libarchive-tools", "" },
  { "TarLzma", "tar.lzma", "tar --lzma -cf \"$out\" *", "tar xz bsdtar",
    "tar xz-utils libarchive-tools", "" },
  { "TarLz4", "tar.lz4", "tar -I lz4 -cf \"$out\" *", "tar lz4 bsdtar",
    "tar lz4 libarchive-tools", "" },
  { "TarZ", "tar.Z", "tar -cf - * | compress -c >\"$out\"",
    "tar compress bsdtar", "tar ncompress libarchive-tools", "" },
  { "Taz", "taz", "tar -cf - * | compress -c >\"$out\"", "tar compress bsdtar",
    "tar ncompress libarchive-tools", "" },
  { "TarSevenZip", "tar.7z",
    "tar -cf - * | 7zz a -bso0 -bsp0 -si ../t.7z && mv ../t.7z \"$out\"",
    "tar 7zz", "tar 7zip", "" },
  { "Cpio", "cpio", "find * | cpio --quiet -o -H newc >\"$out\"", "cpio bsdtar",
    "cpio libarchive-tools", "" },
  { "Zip", "zip", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "Jar", "jar", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "War", "war", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "Ear", "ear", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "Aar", "aar", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "Apk", "apk", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "Xpi", "xpi", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "Whl", "whl", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "Cbz", "cbz", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "Epub", "epub", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "Ipa", "ipa", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "Nupkg", "nupkg", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "Vsix", "vsix", "zip -qr \"$out\" *", "zip 7zz", "zip 7zip", "" },
  { "SevenZip", "7z", "7zz a -bso0 -bsp0 \"$out\" *", "7zz", "7zip", "" },
  { "Cab", "cab", "gcab -cz \"$out\" a.txt 'with space.txt' sub/c.txt",
    "gcab 7zz", "gcab 7zip", "" },
  { "Zipx", "zipx", "7zz a -bso0 -bsp0 -tzip -mm=LZMA \"$out\" *", "7zz",
    "7zip", "" },
  { "Crx", "crx",
    "zip -qr ../crx.zip * && printf 'Cr24\\003\\0\\0\\0\\0\\0\\0\\0' "
    ">\"$out\" && cat ../crx.zip >>\"$out\"",
    "zip 7zz", "zip 7zip", "" },
  { "Cb7", "cb7", "7zz a -bso0 -bsp0 -t7z \"$out\" *", "7zz", "7zip", "" },
  { "Udf", "udf", "genisoimage -quiet -udf -o \"$out\" .", "genisoimage 7zz",
    "genisoimage 7zip", "" },
  { "Wim", "wim", "wimlib-imagex capture . \"$out\" >/dev/null",
    "wimlib-imagex 7zz", "wimtools 7zip", "" },
  { "Esd", "esd", "wimlib-imagex capture . \"$out\" --solid >/dev/null",
    "wimlib-imagex 7zz", "wimtools 7zip", "" },
  { "Msi", "msi", kMsiMake, "wixl msiextract", "wixl msitools", "" },
  { "Squashfs", "squashfs", "mksquashfs . \"$out\" -quiet -no-progress",
    "mksquashfs unsquashfs", "squashfs-tools", "" },
  { "Sqsh", "sqsh", "mksquashfs . \"$out\" -quiet -no-progress",
    "mksquashfs unsquashfs", "squashfs-tools", "" },
  { "Snap", "snap", "mksquashfs . \"$out\" -quiet -no-progress -comp xz",
    "mksquashfs unsquashfs", "squashfs-tools", "" },
  { "IsoXorriso", "iso", "xorriso -as mkisofs -quiet -R -J -o \"$out\" .",
    "xorriso bsdtar", "xorriso libarchive-tools", "" },
  { "IsoGenisoimage", "iso", "genisoimage -quiet -R -J -o \"$out\" .",
    "genisoimage bsdtar", "genisoimage libarchive-tools", "" },
  { "Deb", "deb", kDeb, "dpkg-deb", "dpkg", "opt/demo/" },
  { "Rpm", "rpm", kRpm, "rpmbuild bsdtar", "rpm libarchive-tools",
    "opt/demo/" },
  { "Arj", "arj", "arj a -r -y \"$out\" '*' >/dev/null", "arj", "arj", "" },
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of format_row. Without it a failure would show the row as raw bytes instead of its label.
void PrintTo(const format_row& row, std::ostream* os) {
  *os << row.label;
}

// WrappersTest also serves plain TEST_F tests, so the parameter comes in through
// WithParamInterface here rather than through the shared fixture.
class FormatTest : public WrappersTest,
                   public ::testing::WithParamInterface<format_row> {};

// Each archive under a plain name and under an upper-case name with a
// space: the result, every byte of it, and nothing on standard error; then
// under -v, a listing that names every member.
TEST_P(FormatTest, ExtractsEveryByteQuietlyAndListsUnderVerbose) {
  // The archive is built once and its bytes are then written under both names, so a difference
  // between the two passes can only come from the name.
  const format_row& row = GetParam();
  SKIP_WITHOUT(row.tools, row.packages);
  // The row's extension stays on this name because some tools go by it: 7zz without a -t option,
  // for one, picks the format from the extension. The file lies in root_, not in work_, where the
  // extraction runs.
  const std::string made = root_ + "/made." + row.ext;
  sh(src_, row.make, made);
  const std::string bytes = read_file(made);
  // For the Deb row these are the tree's files below opt/demo/; for a row with an empty prefix,
  // the tree as it stands.
  const std::string expected = tree_under(row.prefix);
  // For tar.gz the two passes use "demo.tar.gz" and "My Demo.TAR.GZ". The second shows both that
  // extensions match in any case and that a space in the name survives the wrapper's commands.
  for (const std::string stem : { "demo", "My Demo" }) {
    const std::string name =
        stem + "." + (stem == "demo" ? std::string(row.ext) : upper(row.ext));
    // The checks are made inside a helper shared by many rows, so without this trace a failure
    // there would not tell which of the two names was in use.
    SCOPED_TRACE(name);
    write_file(work_ + "/" + name, bytes);
    expect_extracts_listing(name, stem, expected);
    unlink((work_ + "/" + name).c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& p) {
                           return std::string(p.param.label);
                         });

// Single compressed streams: one file named after the stem, which takes its
// output directory's place.
struct stream_row {
  const char* label;
  const char* ext;
  // Rows that set concatenates must end in "$out", because the test appends .2 to the whole
  // command to name a second output. The Rz row ends in "$1" instead and could not be used that
  // way.
  const char* make;  // compresses the file named by $1 to $out
  const char* tool;
  const char* package;
  // When false, the test compresses the whole text as one stream instead of joining two.
  bool concatenates;  // the format allows several members back to back
};

// Bz repeats the Bz2 command, and Zstd that of Zst, because the extension is what is under test:
// each spelling has to be recognised and dropped from the result's name.
const stream_row kStreams[] = {
  { "Gz", "gz", "gzip -c \"$1\" >\"$out\"", "gzip", "gzip", true },
  { "Bz2", "bz2", "bzip2 -c \"$1\" >\"$out\"", "bzip2", "bzip2", true },
  { "Bz", "bz", "bzip2 -c \"$1\" >\"$out\"", "bzip2", "bzip2", true },
  { "Xz", "xz", "xz -c \"$1\" >\"$out\"", "xz", "xz-utils", true },
  { "Lzma", "lzma", "xz --format=lzma -c \"$1\" >\"$out\"", "xz", "xz-utils",
    false },
  { "Zst", "zst", "zstd -q -c \"$1\" >\"$out\"", "zstd", "zstd", true },
  { "Zstd", "zstd", "zstd -q -c \"$1\" >\"$out\"", "zstd", "zstd", true },
  { "Lz", "lz", "lzip -c \"$1\" >\"$out\"", "lzip", "lzip", true },
  { "Lz4", "lz4", "lz4 -q -c \"$1\" >\"$out\"", "lz4", "lz4", true },
  { "Z", "Z", "compress -c \"$1\" >\"$out\"", "compress", "ncompress", false },
  { "Bz3", "bz3", "bzip3 -c \"$1\" >\"$out\"", "bzip3", "bzip3", false },
  { "Rz", "rz", "rzip -k -o \"$out\" \"$1\"", "rzip", "rzip", false },
};

void PrintTo(const stream_row& row, std::ostream* os) {
  *os << row.label;
}

// A class apart from FormatTest, since a parameterized suite is bound to one parameter type and
// these rows are stream_row.
class StreamTest : public WrappersTest,
                   public ::testing::WithParamInterface<stream_row> {};

TEST_P(StreamTest, WritesOneFileNamedByTheStem) {
  const stream_row& row = GetParam();
  SKIP_WITHOUT(row.tool, row.package);
  // Where the format allows it, two members back to back must both come
  // out.
  std::string text;
  // This makes 18890 bytes: 2000 lines of six fixed characters each, plus 6890 digits. Numbered
  // lines make a lost, repeated or swapped part show up in the comparison.
  for (int i = 0; i < 2000; ++i) {
    text += "line " + std::to_string(i) + "\n";
  }
  const std::string made = root_ + "/made." + row.ext;
  if (row.concatenates) {
    write_file(src_ + "/one", text.substr(0, 5000));
    write_file(src_ + "/two", text.substr(5000));
    // "set --" gives the row's command its $1. For gzip the shell runs gzip on one into "$out",
    // then on two into "$out".2, where the .2 joins the quoted path, and finally appends the
    // second file to the first.
    sh(src_,
       std::string("set -- one && ") + row.make + " && set -- two && " +
           row.make + ".2 && cat \"$out.2\" >>\"$out\"",
       made);
  } else {
    write_file(src_ + "/one", text);
    sh(src_, std::string("set -- one && ") + row.make, made);
  }
  const std::string bytes = read_file(made);
  // "notes.txt" has a dot of its own, so notes.txt.gz must lose just the .gz and give notes.txt.
  // "My Notes" covers the space and the upper-case extension.
  for (const std::string stem : { "notes.txt", "My Notes" }) {
    const std::string name =
        stem + "." + (stem == "My Notes" ? upper(row.ext) : row.ext);
    SCOPED_TRACE(name);
    write_file(work_ + "/" + name, bytes);
    // The expected result has no trailing slash because it is a file; results that are directories
    // are given as "demo/".
    expect_extracts({ name }, stem, text);
    // The archive must still be there and no output directory or temporary file may be left beside
    // the result. The stem comes first in the listing because it is a prefix of the archive's
    // name.
    EXPECT_EQ(names(work_), stem + "\n" + name + "\n");
    // The result has to go before the second run, which would otherwise find a file of that name
    // in its way.
    unlink((work_ + "/" + stem).c_str());

    // Under -v the member's name goes to standard error while the result's path goes to standard
    // output. With a single file the two are the same text, so each stream is checked by itself.
    const run_result r = plix({ "-v", name });
    EXPECT_EQ(r.err, stem + "\n");
    EXPECT_EQ(r.out, stem + "\n");
    EXPECT_EQ(r.status, 0);
    unlink((work_ + "/" + stem).c_str());
    unlink((work_ + "/" + name).c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamTest, ::testing::ValuesIn(kStreams),
                         [](const auto& p) {
                           return std::string(p.param.label);
                         });

// No tools or packages here: the one test that uses these rows asks for the tools of both at its
// start.
struct volume_row {
  // Also the name of the directory under root_ that holds the row's set, so two rows must not
  // share it.
  const char* label;
  const char* make;  // run in the tree; writes the set's first part to $out
  // What the command is given as $out, which need not be a file afterwards: 7zz -v64k turns
  // demo.7z into demo.7z.001, demo.7z.002 and so on. The test therefore reads the volume names
  // from the directory.
  const char* first;
};

const volume_row kVolumes[] = {
  { "SplitZip", "zip -qr -s 64k \"$out\" *", "demo.zip" },
  { "SevenZipVolumes", "7zz a -bso0 -bsp0 -v64k \"$out\" *", "demo.7z" },
};

// Each set is made once in a directory of its own and copied to work_ for every operand. Opening
// by the first and by the last name in the listing covers both kinds of set, since a split zip has
// its main part, demo.zip, at the end, after demo.z01 and the others.
TEST_F(WrappersTest, VolumeSetsOpenFromAnyVolumeAndGoWholeUnderUnlink) {
  SKIP_WITHOUT("zip 7zz", "zip 7zip");
  // Needed to fill the volumes. Stored without shrinking, 200000 bytes take three volumes of 65536
  // and part of a fourth.
  write_file(src_ + "/noise.bin", noise(200000));
  for (const volume_row& row : kVolumes) {
    SCOPED_TRACE(row.label);
    const std::string set = root_ + "/" + row.label;
    // Outside work_, so that the names read below are those of the volumes alone.
    make_dir(set);
    sh(src_, row.make, set + "/" + row.first);
    std::istringstream volumes(names(set));
    std::vector<std::string> all;
    for (std::string v; std::getline(volumes, v);) {
      all.push_back(v);
    }
    // An ASSERT, because front() and back() on an empty vector are undefined. Asking for three
    // also catches a command that wrote one undivided archive, which would make the test pass
    // without any set.
    ASSERT_GE(all.size(), 3u) << names(set);
    for (const std::string& operand : { all.front(), all.back() }) {
      SCOPED_TRACE(operand);
      // A fresh copy for each operand, since a run that removes its volumes would leave nothing
      // for the next one.
      sh(set, "cp -- * \"$out\"", work_);
      // The expected tree is read from src_ rather than taken from kTree, because noise.bin was
      // added to it above.
      expect_set_extracts(operand, tree(src_));
    }
  }
}

// Aliases of one format are wrappers of their own, so that -u removes only
// an archive's own volumes and never a sibling archive of the same stem.
TEST_F(WrappersTest, UnlinkLeavesSiblingArchivesOfOtherNamesAlone) {
  SKIP_WITHOUT("tar gzip bzip2 bsdtar 7zz zip",
               "tar gzip bzip2 libarchive-tools 7zip zip");
  // Both names of a row use the same command and so hold the same members. They share the stem
  // demo too, which leaves the extension as the one thing that tells them apart.
  const struct {
    const char* archive;
    const char* sibling;
    const char* make;  // empty: the LHA archive this test writes
  } rows[] = {
    { "demo.tar.gz", "demo.tgz", "tar -czf \"$out\" *" },
    { "demo.tar.bz2", "demo.tbz2", "tar -cjf \"$out\" *" },
    { "demo.jar", "demo.war", "zip -qr \"$out\" *" },
    { "demo.lzh", "demo.lha", "" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.archive);
    for (const char* name : { row.archive, row.sibling }) {
      if (*row.make == '\0') {
        write_file(work_ + "/" + name, lzh_archive(kLzhTree));
      } else {
        sh(src_, row.make, work_ + "/" + name);
      }
    }
    // Read before the run, so that the comparison below notices a sibling that was rewritten as
    // well as one that was removed.
    const std::string sibling = read_file(work_ + "/" + row.sibling);
    const run_result r = plix({ "-u", row.archive });
    EXPECT_EQ(r.out, "demo/\n") << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(exists(work_ + "/" + row.archive));
    EXPECT_EQ(read_file(work_ + "/" + row.sibling), sibling);
    // Every row gives the result demo/, so the directory is emptied and made again to keep one
    // row's result out of the next row's way.
    remove_all(work_);
    make_dir(work_);
  }
}

// Names that only look like a volume of a set, or that lie about the
// compression: each still extracts whole. (The zip methods that unzip lacks
// have a test of their own with the zip family.)
TEST_F(WrappersTest, MisleadingNamesAndUncommonMethodsStillExtract) {
  SKIP_WITHOUT("bsdtar 7zz unzip unar", "libarchive-tools 7zip unzip unar");
  // The first two are plain tar files under names that promise gzip. In the others something in
  // the name resembles a volume number, such as .z10, .7z.2, part1 or .r10, yet each is a single
  // archive that has to open without a search for further parts.
  const struct {
    const char* name;
    const char* make;  // empty: the RAR this test writes
  } rows[] = {
    { "plain.tar.gz", "tar -cf \"$out\" *" },
    { "plain.tgz", "tar -cf \"$out\" *" },
    { "notes.z10.7z", "7zz a -bso0 \"$out\" *" },
    { "lib.7z.2.jar", "7zz a -bso0 -tzip \"$out\" *" },
    { "counterpart1.rar", "" },
    { "v.r10.rar", "" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string name = row.name;
    if (*row.make == '\0') {
      write_file(work_ + "/" + name, rar_archive(kRarTree, 0, true));
    } else {
      sh(src_, row.make, work_ + "/" + name);
    }
    // The 4 is the length of ".tar", which goes with the compression's extension. In plain.tar.gz
    // the last dot is at 9, and 9 - 4 = 5 leaves "plain"; in notes.z10.7z nothing is taken off,
    // and the stem is "notes.z10".
    const std::string stem = name.substr(
        0, name.rfind('.') - (name.find(".tar.") != std::string::npos ? 4 : 0));
    expect_extracts({ name }, stem + "/", kTree);
    remove_all(work_);
    make_dir(work_);
  }
}

// RAR, from archives this test writes itself.
TEST_F(WrappersTest, RarArchivesAndVolumeSets) {
  SKIP_WITHOUT("unar", "unar");
  // Flags of 0 mean no part of a set, and the last argument is true because no volume follows this
  // one.
  const std::string plain = rar_archive(kRarTree, 0, true);
  for (const std::string stem : { "demo", "My Demo" }) {
    const std::string name = stem + (stem == "demo" ? ".rar" : ".RAR");
    SCOPED_TRACE(name);
    write_file(work_ + "/" + name, plain);
    expect_extracts_listing(name, stem, kTree);
    unlink((work_ + "/" + name).c_str());
  }

  // Volume flags: 0x01 part of a set, 0x10 names of the partN kind, 0x100
  // the first volume.
  const std::vector<rar_member> one(kRarTree.begin(), kRarTree.begin() + 2);
  // The tree is divided between members, after the second, so no member spans two volumes. Each
  // volume alone gives just a part of kTree, and only a run that reads both can match it. kRarTree
  // must have at least two members for these iterators to be valid.
  const std::vector<rar_member> two(kRarTree.begin() + 2, kRarTree.end());
  const struct {
    const char* first;
    const char* second;
    // Flags that both volumes share. The first one also gets 0x100, so the partN set is written
    // with 0x111 and 0x11, the older naming with 0x101 and 0x01.
    uint32_t flags;
  } sets[] = {
    { "demo.part1.rar", "demo.part2.rar", 0x11 },
    { "demo.rar", "demo.r00", 0x01 },
  };
  for (const auto& set : sets) {
    // Both volumes are written again for each operand, so that each run starts from a whole set
    // even if the run before removed it.
    for (const char* operand : { set.first, set.second }) {
      SCOPED_TRACE(operand);
      write_file(work_ + "/" + set.first,
                 rar_archive(one, set.flags | 0x100, false));
      write_file(work_ + "/" + set.second, rar_archive(two, set.flags, true));
      expect_set_extracts(operand, kTree);
    }
  }
}

TEST_F(WrappersTest, LzhArchives) {
  SKIP_WITHOUT("lhasa", "lhasa");
  const std::string bytes = lzh_archive(kLzhTree);
  for (const std::string name : { "demo.lzh", "My Demo.LHA" }) {
    SCOPED_TRACE(name);
    write_file(work_ + "/" + name, bytes);
    // Both extensions are four characters long with their dot, so the cut leaves "demo" and "My
    // Demo". A longer or shorter extension in this list would need another length.
    expect_extracts_listing(name, name.substr(0, name.size() - 4), kTree);
    unlink((work_ + "/" + name).c_str());
  }
}

// Without a terminal, an encrypted archive fails at once, whatever standard
// input holds: even the right password there is not read.
struct encrypted_row {
  const char* label;
  const char* ext;
  const char* make;
};

// With -mhe=on the list of names is encrypted as well, so such an archive cannot even be listed
// without the password. In the other 7z rows the names are readable and only the data is locked,
// so the failure can come at a later point. The tar rows put a whole tar stream inside the 7z.
const encrypted_row kEncrypted[] = {
  { "Zip", "zip", "zip -q -P secret \"$out\" a.txt" },
  { "SevenZip", "7z", "7zz a -bso0 -psecret \"$out\" a.txt" },
  { "SevenZipHeaders", "7z", "7zz a -bso0 -psecret -mhe=on \"$out\" a.txt" },
  { "Arj", "arj", "arj a -y -gsecret \"$out\" a.txt >/dev/null" },
  { "TarIn7z", "tar.7z",
    "tar -cf - a.txt | 7zz a -bso0 -psecret -si ../t.7z && mv ../t.7z "
    "\"$out\"" },
  { "TarIn7zHeaders", "t7z",
    "tar -cf - a.txt | 7zz a -bso0 -psecret -mhe=on -si ../t.7z && "
    "mv ../t.7z \"$out\"" },
};

TEST_F(WrappersTest, EncryptedArchiveWithoutTerminalFailsCleanly) {
  SKIP_WITHOUT("zip 7zz arj tar", "zip 7zip arj tar");
  // Holds the password that the archives were made with. A run that took it from standard input
  // would succeed, and the status check below would fail.
  write_file(root_ + "/password", "secret\n");
  for (const encrypted_row& row : kEncrypted) {
    SCOPED_TRACE(row.label);
    const std::string name = std::string("enc.") + row.ext;
    sh(src_, row.make, work_ + "/" + name);
    for (const std::string& input :
         { std::string("/dev/null"), root_ + "/password" }) {
      SCOPED_TRACE(input);
      stdin_ = input;
      const run_result r = plix({ "-c", name });
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.status, 1);
      const std::string last =
          "plix: could not extract archive: " + name + "\n";
      // The comparison is strict on purpose: something must stand before plix's closing line, so a
      // failure with no explanation at all does not pass. What stands there differs from tool to
      // tool and is not compared.
      EXPECT_TRUE(
          r.err.size() > last.size() &&
          r.err.compare(r.err.size() - last.size(), last.size(), last) == 0)
          << r.err;
      // Just the archive may remain, with no output directory and no half-written file.
      EXPECT_EQ(names(work_), name + "\n");
    }
    // Three rows use the extension 7z or zip and two of them the same name, enc.7z, so the old
    // archive must go before the next command, which would otherwise add to it.
    unlink((work_ + "/" + name).c_str());
  }
}

// On a terminal the password is asked for there, and only when the archive
// needs one: an archive without a password stays quiet.
TEST_F(WrappersTest, EncryptedArchiveOnTerminalAsksForThePassword) {
  SKIP_WITHOUT("script zip 7zz", "bsdutils zip 7zip");
  const struct {
    const char* name;
    const char* make;
    bool asks;
  } rows[] = {
    { "enc.zip", "zip -q -P secret \"$out\" a.txt", true },
    { "enc.7z", "7zz a -bso0 -psecret -mhe=on \"$out\" a.txt", true },
    { "plain.zip", "zip -q \"$out\" a.txt", false },
  };
  // The password is typed once the prompt is on the screen, as a person
  // would (or after 30 s without one, so that a missing prompt fails the
  // test instead of hanging it); the typescript records the screen.
  const std::string typescript = root_ + "/typescript";
  // "Script done" ends the wait for an archive that asks nothing, which would otherwise take the
  // full 300 rounds of 0.1 s. script's -f writes the typescript out at once, so that grep can see
  // a prompt still waiting for its answer, and -e passes on plix's exit status. $ts, $plix and
  // $name come from the environment set below.
  const std::string session =
      "(i=0; until grep -q -e 'Enter password' -e 'Script done' \"$ts\" || "
      "[ $i -ge 300 ]; do sleep 0.1; i=$((i + 1)); done; echo secret) | "
      "script -qfec \"'$plix' '$name'\" \"$ts\" >/dev/null";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    sh(src_, row.make, work_ + "/" + row.name);
    // A typescript left from the row before already contains its prompt or its closing line, so
    // grep would match at once and the password would be typed too early.
    unlink(typescript.c_str());
    // A copy, so that the three extra variables stay with this session and env_ keeps its
    // contents.
    std::map<std::string, std::string> env = env_;
    env["ts"] = typescript;
    env["plix"] = PLIX_E2E_BINARY;
    env["name"] = row.name;
    const run_result r = run_program({ "/bin/sh", "-c", session }, work_, env);
    const std::string screen = read_file(typescript);
    EXPECT_EQ(r.status, 0) << screen;
    // Each archive holds a.txt alone, so the file lands directly in work_ and not in an output
    // directory.
    EXPECT_EQ(read_file(work_ + "/a.txt"), "alpha");
    // Checks both directions: the prompt must appear for the encrypted rows and must not appear
    // for the plain one.
    EXPECT_EQ(screen.find("Enter password") != std::string::npos, row.asks)
        << screen;
    if (!row.asks) {
      EXPECT_EQ(screen.find("7-Zip"), std::string::npos) << screen;
    }
    unlink((work_ + "/a.txt").c_str());
    unlink((work_ + "/" + row.name).c_str());
  }
}

// Files of an image whose Rock Ridge modes are read-only come out writable
// for their owner, their other bits kept.
TEST_F(WrappersTest, IsoFilesComeOutWritable) {
  SKIP_WITHOUT("xorriso 7zz", "xorriso 7zip");
  // Has to come before the image is made, since -R records the modes that the files have at that
  // moment. The execute bits are there to show that they are kept.
  chmod((src_ + "/a.txt").c_str(), 0555);
  sh(src_, "xorriso -as mkisofs -quiet -R -o \"$out\" .", work_ + "/ro.iso");
  const run_result r = plix({ "ro.iso" });
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "ro/\n");
  EXPECT_EQ(tree(work_ + "/ro"), kTree);
  for (const char* file : { "a.txt", "sub/c.txt", "with space.txt" }) {
    struct stat st;
    // An ASSERT, because st holds nothing usable when stat fails.
    ASSERT_EQ(stat((work_ + "/ro/" + file).c_str(), &st), 0) << file;
    EXPECT_NE(st.st_mode & S_IWUSR, 0u) << file;
  }
  struct stat st;
  ASSERT_EQ(stat((work_ + "/ro/a.txt").c_str(), &st), 0);
  // 0555 with the owner's write bit 0200 added gives 0755; group and others get no write bit.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// Without its tool, a wrapper says in one line which package to install.
TEST_F(WrappersTest, MissingToolNamesItsPackage) {
  const struct {
    const char* ext;
    // The first of exactly two lines on standard error; the second is plix's own and is added by
    // the loop. Some lines name two packages, as either one can serve.
    const char* line;
  } rows[] = {
    { "tar.gz",
      "bsdtar not found: install the Debian package libarchive-tools" },
    { "rpm", "bsdtar not found: install the Debian package libarchive-tools" },
    { "gz", "gzip not found: install the Debian package gzip" },
    { "bz2", "bzip2 not found: install the Debian package bzip2" },
    { "xz", "xz not found: install the Debian package xz-utils" },
    { "lzma", "xz not found: install the Debian package xz-utils" },
    { "zst", "zstd not found: install the Debian package zstd" },
    { "zstd", "zstd not found: install the Debian package zstd" },
    { "t7z", "7zz not found: install the Debian package 7zip or p7zip-full" },
    { "lz", "lzip not found: install the Debian package lzip" },
    { "lz4", "lz4 not found: install the Debian package lz4" },
    { "Z", "gzip not found: install the Debian package gzip" },
    { "zip", "7zz not found: install the Debian package 7zip or p7zip-full" },
    { "7z.001",
      "7zz not found: install the Debian package 7zip or p7zip-full" },
    { "iso",
      "bsdtar not found: install the Debian package libarchive-tools or "
      "7zip" },
    { "wim", "7zz not found: install the Debian package 7zip or p7zip-full" },
    { "exe", "7zz not found: install the Debian package 7zip or p7zip-full" },
    { "cab", "7zz not found: install the Debian package 7zip or p7zip-full" },
    { "crx", "7zz not found: install the Debian package 7zip or p7zip-full" },
    { "snap",
      "unsquashfs not found: install the Debian package squashfs-tools" },
    { "part1.rar", "unar not found: install the Debian package unar" },
    { "deb", "dpkg-deb not found: install the Debian package dpkg" },
    { "tar.br", "brotli not found: install the Debian package brotli" },
    { "tar.lzo", "lzop not found: install the Debian package lzop" },
    { "tlrz", "lrzip not found: install the Debian package lrzip" },
    { "br", "brotli not found: install the Debian package brotli" },
    { "lzo", "lzop not found: install the Debian package lzop" },
    { "lrz", "lrzip not found: install the Debian package lrzip" },
    { "bz3", "bzip3 not found: install the Debian package bzip3" },
    { "tar.bz3", "bzip3 not found: install the Debian package bzip3" },
    { "rz", "rzip not found: install the Debian package rzip" },
    { "cpio.gz",
      "bsdtar not found: install the Debian package libarchive-tools" },
    { "xar", "bsdtar not found: install the Debian package libarchive-tools" },
    { "gem", "tar not found: install the Debian package tar" },
    { "arj", "arj not found: install the Debian package arj" },
    { "a01", "arj not found: install the Debian package arj" },
    { "cbr", "unar not found: install the Debian package unar" },
    { "arc", "unar not found: install the Debian package unar or nomarch" },
    { "zoo", "unar not found: install the Debian package unar" },
    { "alz", "unar not found: install the Debian package unar" },
    { "sit", "unar not found: install the Debian package unar" },
    { "sitx", "unar not found: install the Debian package unar" },
    { "hqx", "unar not found: install the Debian package unar" },
    { "adf", "unadf not found: install the Debian package unadf" },
    { "dms", "xdms not found: install the Debian package xdms" },
    { "ace", "unace not found: install the Debian package unace" },
    { "cba", "unace not found: install the Debian package unace" },
    { "lzx", "unar not found: install the Debian package unar" },
    { "cpt", "unar not found: install the Debian package unar" },
    { "zpaq", "zpaq not found: install the Debian package zpaq" },
    { "lzh",
      "bsdtar not found: install the Debian package libarchive-tools or "
      "lhasa" },
  };
  // With bin_ as the whole search path, tools installed elsewhere on the machine are not found.
  // This is why the test needs no tools and has no skip.
  env_["PATH"] = bin_;
  for (const auto& row : rows) {
    const std::string name = std::string("x.") + row.ext;
    SCOPED_TRACE(name);
    // Not an archive of any kind. The message must still be about the tool, so its absence has to
    // be noticed before the contents matter.
    write_file(work_ + "/" + name, "not read");
    const run_result r = plix({ name });
    EXPECT_EQ(r.out, "");
    // Compared in full, so any further line, such as the shell's own "not found" message, fails
    // the test.
    EXPECT_EQ(r.err, std::string(row.line) +
                         "\nplix: could not extract archive: " + name + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(names(work_), name + "\n");
    unlink((work_ + "/" + name).c_str());
  }
}

// Hostile archives: a member named with "..", one with an absolute name, a
// link to ".." followed by a member written through it, and a member named
// like the archive, whose link lies in the output directory. Nothing outside
// the output directory may change, the archive included.
struct hostile_row {
  const char* label;
  const char* ext;
  // Empty for the formats whose archives the test writes itself; the test then goes by ext.
  const char* make;  // run where evil.tar holds the members; writes $out
  const char* tools;
  const char* packages;
};

// The commands lean on what the test has put in their directory: evil.tar, dd.txt, abs.txt and the
// file named like the archive. bsdtar's @evil.tar copies the members of that tar into another
// format with their names, so no row has to build the hostile names again. Gem wraps the
// compressed tar in a second, plain one.
const hostile_row kHostile[] = {
  { "Tar", "tar", "cp evil.tar \"$out\"", "bsdtar", "libarchive-tools" },
  { "TarGz", "tar.gz", "gzip -c evil.tar >\"$out\"", "gzip bsdtar",
    "gzip libarchive-tools" },
  { "TarBz2", "tar.bz2", "bzip2 -c evil.tar >\"$out\"", "bzip2 bsdtar",
    "bzip2 libarchive-tools" },
  { "TarXz", "tar.xz", "xz -c evil.tar >\"$out\"", "xz bsdtar",
    "xz-utils libarchive-tools" },
  { "TarZst", "tar.zst", "zstd -q -c evil.tar >\"$out\"", "zstd bsdtar",
    "zstd libarchive-tools" },
  { "TarLz", "tar.lz", "lzip -c evil.tar >\"$out\"", "lzip bsdtar",
    "lzip libarchive-tools" },
  { "TarLzma", "tar.lzma", "xz --format=lzma -c evil.tar >\"$out\"",
    "xz bsdtar", "xz-utils libarchive-tools" },
  { "TarLz4", "tar.lz4", "lz4 -q -c evil.tar >\"$out\"", "lz4 bsdtar",
    "lz4 libarchive-tools" },
  { "TarZ", "tar.Z", "compress -c evil.tar >\"$out\"", "compress bsdtar",
    "ncompress libarchive-tools" },
  { "TarSevenZip", "tar.7z",
    "7zz a -bso0 -bsp0 -si ../t.7z <evil.tar && "
    "mv ../t.7z \"$out\"",
    "7zz", "7zip" },
  { "Cpio", "cpio", "bsdtar -cf \"$out\" --format newc @evil.tar", "bsdtar",
    "libarchive-tools" },
  { "TarBr", "tar.br", "brotli -c evil.tar >\"$out\"", "brotli", "brotli" },
  { "TarLzo", "tar.lzo", "lzop -c evil.tar >\"$out\"", "lzop", "lzop" },
  { "TarLrz", "tar.lrz", "lrzip -Q <evil.tar >\"$out\"", "lrzip", "lrzip" },
  { "TarBz3", "tar.bz3", "bzip3 -c evil.tar >\"$out\"", "bzip3", "bzip3" },
  { "CpioGz", "cpio.gz",
    "bsdtar -cf - --format newc @evil.tar | gzip >\"$out\"", "bsdtar gzip",
    "libarchive-tools gzip" },
  { "Xar", "xar", "bsdtar -cf \"$out\" --format xar @evil.tar", "bsdtar",
    "libarchive-tools" },
  { "Gem", "gem",
    "gzip -c evil.tar >data.tar.gz && tar -cf \"$out\" data.tar.gz", "gzip",
    "gzip" },
  { "Zip", "zip", "bsdtar -cf \"$out\" --format zip @evil.tar", "bsdtar 7zz",
    "libarchive-tools 7zip" },
  { "SevenZip", "7z", "bsdtar -cf \"$out\" --format 7zip @evil.tar",
    "bsdtar 7zz", "libarchive-tools 7zip" },
  { "Deb", "deb",
    "echo 2.0 >debian-binary && mkdir c && printf 'Package: evil\\n"
    "Version: 1\\nArchitecture: all\\nMaintainer: x <x@example.org>\\n"
    "Description: x\\n' >c/control && tar -czf control.tar.gz -C c "
    "./control && cp evil.tar data.tar && "
    "ar rc \"$out\" debian-binary control.tar.gz data.tar",
    "ar dpkg-deb", "binutils dpkg" },
  // No links in a cabinet; its names are patched in afterwards, since gcab
  // cleans them.
  { "Cab", "cab",
    "mkdir -p xx \"_${ROOT#/}\" && cp dd.txt xx/ && cp abs.txt "
    "\"_${ROOT#/}/\" && gcab -c \"$out\" xx/dd.txt \"_${ROOT#/}/abs.txt\" "
    "evil.cab",
    "gcab 7zz", "gcab 7zip" },
  // An image holds a tree, so only the link and the archive's name.
  { "Iso", "iso",
    "mkdir i && ln -s .. i/link && cp evil.iso i/ && "
    "xorriso -as mkisofs -quiet -R -o \"$out\" i",
    "xorriso 7zz", "xorriso 7zip" },
  // arj keeps no link and cleans names as it stores them.
  { "Arj", "arj",
    "mkdir a && cp evil.arj dd.txt a/ && cd a && "
    "arj a -y \"$out\" evil.arj dd.txt >/dev/null",
    "arj", "arj" },
  { "Rar", "rar", "", "unar", "unar" },
  { "Lzh", "lzh", "", "lhasa", "lhasa" },
  // The same LHA archive behind a self-extracting program.
  { "LzhBehindAProgram", "exe", "", "lhasa 7zz", "lhasa 7zip" },
};

void PrintTo(const hostile_row& row, std::ostream* os) {
  *os << row.label;
}

class HostileTest : public WrappersTest,
                    public ::testing::WithParamInterface<hostile_row> {};

// Builds the members once as evil.tar, turns them into the row's format, records the state of
// everything below root_, runs plix and compares. Extraction may end with an error here; what
// counts is where files were written.
TEST_P(HostileTest, WritesNothingOutsideTheOutputDirectory) {
  const hostile_row& row = GetParam();
  // tar is added for every row because evil.tar is made even where the row does not use it.
  SKIP_WITHOUT(std::string("tar ") + row.tools,
               std::string("tar ") + row.packages);
  const std::string name = std::string("evil.") + row.ext;
  const std::string h = root_ + "/hostile";
  make_dir(h);
  write_file(h + "/dd.txt", "dotdot");
  write_file(h + "/abs.txt", "absolute");
  write_file(h + "/" + name, "inner");
  make_dir(h + "/linkdir");
  // Archived from a real directory and renamed to link/x on the way in. On disk, link is a
  // symbolic link, so the file could not be added under that path without being written through
  // it.
  write_file(h + "/linkdir/x", "through");
  ASSERT_EQ(symlink("..", (h + "/link").c_str()), 0);
  // -P keeps the absolute name and the "..", which tar would otherwise strip. The second
  // expression is in double quotes so that the shell fills in $ROOT, and its dollar sign is
  // escaped for that reason. The order of the operands matters: link must come before link/x, or
  // there is no link yet when x is written.
  sh(h,
     "tar -cPf evil.tar --transform='s,^dd[.]txt$,../dd.txt,' "
     "--transform=\"s,^abs[.]txt\\$,$ROOT/abs.txt,\" "
     "--transform='s,^linkdir/,link/,' dd.txt abs.txt link linkdir/x " +
         name);
  const std::string archive = work_ + "/" + name;
  // The same members, in the same order, for the formats written here. For the link the second
  // field is its target, and its mode carries S_IFLNK.
  const std::vector<rar_member> hostile = {
    { "../dd.txt", "dotdot", S_IFREG | 0644 },
    { root_ + "/abs.txt", "absolute", S_IFREG | 0644 },
    { "link", "..", S_IFLNK | 0777 },
    { "link/x", "through", S_IFREG | 0644 },
    { name, "inner", S_IFREG | 0644 },
  };
  if (std::string(row.ext) == "lzh") {
    write_file(archive, lzh_archive(hostile));
  } else if (std::string(row.ext) == "exe") {
    // The archive starts after the stub's bytes, so it has to be found inside the file rather than
    // at its beginning.
    write_file(archive, program_stub() + lzh_archive(hostile));
  } else if (std::string(row.ext) == "rar") {
    std::vector<rar_member> rar = hostile;
    for (rar_member& m : rar) {
      // RAR separates directories with a backslash, so "../dd.txt" is stored as "..\dd.txt". This
      // works on a copy and leaves the list itself as it was.
      replace_all(m.name, "/", "\\");
    }
    write_file(archive, rar_archive(rar, 0, true));
  } else {
    sh(h, row.make, archive);
  }
  // Each replacement is as long as what it replaces, so sizes and offsets in the cabinet still
  // hold: "xx\dd.txt" becomes "..\dd.txt", and the underscore that stood in for the leading slash
  // of ROOT becomes a backslash.
  if (std::string(row.ext) == "cab") {
    std::string bytes = read_file(archive);
    // Drops the leading slash, as ${ROOT#/} does in the row's command; the two have to agree for
    // the name to be found in the bytes.
    std::string rel = root_.substr(1);
    replace_all(rel, "/", "\\");
    replace_all(bytes, "xx\\dd.txt", "..\\dd.txt");
    replace_all(bytes, "_" + rel + "\\", "\\" + rel + "\\");
    write_file(archive, bytes);
  }
  // Taken after the archive is in its final form and directly before the run, so that none of the
  // setup counts as a change.
  const std::map<std::string, std::string> before = fingerprint(root_);

  const run_result r = plix({ name });
  // Shown on failure only: what plix printed and what it left in the output directory, which helps
  // to tell which member went astray.
  SCOPED_TRACE(r.out + r.err + tree(work_ + "/evil"));
  // The tool got far enough to leave a result of several entries.
  EXPECT_EQ(r.out, "evil/\n");
  // This looks at the paths that existed before the run; the loop below gathers the new ones. Both
  // are needed, since a member may overwrite a file or create one.
  EXPECT_EQ(changed_since(before, root_), std::vector<std::string>{});
  std::vector<std::string> added;
  for (const auto& [path, print] : fingerprint(root_)) {
    // Paths are relative to root_. The slash in "work/evil/" matters: without it a stray file such
    // as work/evil.txt would pass as part of the output directory. rfind with position 0 tests for
    // a prefix.
    if (before.count(path) == 0 && path != "work/evil" &&
        path.rfind("work/evil/", 0) != 0) {
      added.push_back(path);
    }
  }
  EXPECT_EQ(added, std::vector<std::string>{});
}

// The prefix Formats is used for FormatTest as well; the names stay distinct because the suite's
// name follows it.
INSTANTIATE_TEST_SUITE_P(Formats, HostileTest, ::testing::ValuesIn(kHostile),
                         [](const auto& p) {
                           return std::string(p.param.label);
                         });

// An archive of one top-level entry: that entry takes the output
// directory's place, every byte of it (all 256 byte values, an empty file,
// a deeper tree), and the archive is left as it was.
TEST_F(WrappersTest, OneTopLevelEntryTakesTheOutputDirectorysPlace) {
  SKIP_WITHOUT("tar gzip bsdtar zip 7zz", "tar gzip libarchive-tools zip 7zip");
  std::string every_byte;
  // An int, because a char counter, where char is signed, could not reach 256 and the loop would
  // not end.
  for (int c = 0; c < 256; ++c) {
    every_byte += static_cast<char>(c);
  }
  make_dir(src_ + "/proj");
  make_dir(src_ + "/proj/sub");
  make_dir(src_ + "/proj/sub/deeper");
  write_file(src_ + "/proj/bytes.bin", every_byte + every_byte);
  write_file(src_ + "/proj/empty", "");
  write_file(src_ + "/proj/sub/deeper/note", "line 1\nline 2\n");
  // Taken from the source directory, so the expected contents need not be written out a second
  // time.
  const std::string proj = tree(src_ + "/proj");
  const struct {
    const char* archive;
    const char* make;
    // A trailing slash marks a directory. The name comes from the entry and not from the archive:
    // note.zip gives a.txt.
    const char* result;
    // In byte order, upper case first, which is why Proj.TGZ stands before proj while proj.tar.gz
    // stands after it.
    const char* listing;  // of the working directory afterwards
  } rows[] = {
    { "proj.tar.gz", "tar -czf \"$out\" proj", "proj/", "proj\nproj.tar.gz\n" },
    { "Proj.TGZ", "tar -czf \"$out\" proj", "proj/", "Proj.TGZ\nproj\n" },
    { "proj.zip", "zip -qr \"$out\" proj", "proj/", "proj\nproj.zip\n" },
    { "note.tar.gz", "tar -czf \"$out\" a.txt", "a.txt",
      "a.txt\nnote.tar.gz\n" },
    { "note.zip", "zip -q \"$out\" a.txt", "a.txt", "a.txt\nnote.zip\n" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.archive);
    const std::string archive = work_ + "/" + row.archive;
    sh(src_, row.make, archive);
    const std::string bytes = read_file(archive);
    // A std::string, so that the == below compares text; on the row's const char* it would compare
    // addresses.
    const std::string result = row.result;
    expect_extracts({ row.archive }, result,
                    result == "a.txt" ? "alpha" : proj);
    EXPECT_EQ(read_file(archive), bytes);
    EXPECT_EQ(names(work_), row.listing);
    // Three rows give proj and two give a.txt, so the earlier result must be gone before the next
    // row runs.
    remove_all(work_);
    make_dir(work_);
  }
}

}  // namespace
}  // namespace plix_test
