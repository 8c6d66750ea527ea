// The ZPAQ wrapper, end to end through plix, on archives that zpaq itself
// makes here, update by update. zpaq stores every name as it was given
// ("../x", "/abs/x") and writes it there, so the hostile archives need no
// patching.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "wrappers/wrapper_fixture.h"

namespace plix_test {
namespace {

class ZpaqTest : public WrappersTest {
 protected:
  // Runs the updates in src_, each a shell command that adds to $out, and
  // returns the archive; sizes gets its size after each.
  std::string updated(const std::vector<std::string>& updates,
                      std::vector<size_t>* sizes = nullptr) {
    const std::string out = root_ + "/made.zpaq";
    unlink(out.c_str());
    for (const std::string& update : updates) {
      sh(src_, update + " >/dev/null 2>&1", out);
      if (sizes != nullptr) {
        sizes->push_back(read_file(out).size());
      }
    }
    return read_file(out);
  }

  // A file of every byte value, an empty file and a few KB of noise beside
  // the fixture tree, as tree() lists them.
  std::string more_files() {
    std::string every_byte;
    for (int c = 0; c < 256; ++c) {
      every_byte += static_cast<char>(c);
    }
    write_file(src_ + "/bytes.bin", every_byte + every_byte);
    write_file(src_ + "/empty", "");
    write_file(src_ + "/noise.bin", noise(40000));
    return "bytes.bin=" + every_byte + every_byte + "\nempty=\n";
  }
};

constexpr char kAddTree[] = "zpaq a \"$out\" a.txt sub 'with space.txt'";

// Three updates: the tree and more, then a.txt changed and a file added,
// then a file deleted. The latest version comes out, every byte and nothing
// of the deleted file, under a plain name and an upper-case one with a
// space, nothing said; under -v each member is named. A streaming archive
// holds a file twice after a second update; the later copy comes out.
TEST_F(ZpaqTest, LatestVersionComesOutWhole) {
  SKIP_WITHOUT("zpaq", "zpaq");
  write_file(src_ + "/gone.txt", "gone");
  const std::string latest = "a.txt=alpha, changed\n" + more_files() +
                             "new.txt=new\nnoise.bin=" + noise(40000) +
                             "\nsub/\nsub/c.txt=gamma\n"
                             "with space.txt=with space\n";
  const std::string journaling = updated({
      std::string(kAddTree) + " bytes.bin empty noise.bin gone.txt",
      "printf 'alpha, changed' >a.txt && printf new >new.txt && "
      "zpaq a \"$out\" a.txt new.txt",
      "rm gone.txt && zpaq a \"$out\" gone.txt",
  });
  write_file(src_ + "/a.txt", "alpha");
  const std::string streaming = updated({
      std::string(kAddTree) + " -method s1",
      "printf 'alpha, changed' >a.txt && zpaq a \"$out\" a.txt -method s1",
  });
  std::string streamed = kTree;
  replace_all(streamed, "a.txt=alpha", "a.txt=alpha, changed");
  const struct {
    const char* label;
    const std::string& bytes;
    const std::string& expected;
  } rows[] = {
    { "journaling", journaling, latest },
    { "streaming", streaming, streamed },
  };
  for (const auto& row : rows) {
    for (const std::string name : { "demo.zpaq", "My Demo.ZPAQ" }) {
      SCOPED_TRACE(std::string(row.label) + " " + name);
      write_file(work_ + "/" + name, row.bytes);
      expect_extracts_listing(name, name.substr(0, name.find('.')),
                              row.expected);
      unlink((work_ + "/" + name).c_str());
    }
  }
}

// zpaq takes a copy cut off inside its last update for the version before,
// and one cut off past that update's header and before its index for a
// version that lists nothing; either fails here, as do cuts in the first
// block and inside the first and second updates, and -u keeps the archive.
TEST_F(ZpaqTest, TruncatedArchivesFail) {
  SKIP_WITHOUT("zpaq script", "zpaq bsdutils");
  write_file(src_ + "/noise.bin", noise(2500000));
  std::vector<size_t> sizes;
  const std::string bytes = updated(
      {
          // Blocks of 1 MiB: the first update's data is three blocks.
          std::string(kAddTree) + " noise.bin -method 10",
          "printf 'alpha, changed' >a.txt && zpaq a \"$out\" a.txt",
          "rm 'with space.txt' && zpaq a \"$out\" 'with space.txt'",
      },
      &sizes);
  ASSERT_EQ(sizes.size(), 3u);
  // The last update deletes only: its header, 104 bytes as zpaq writes
  // it, says it has no data, and its index block follows.
  constexpr size_t kHeader = 104;
  ASSERT_EQ(bytes.compare(sizes[1] + kHeader, 4, "7kSt"), 0);
  expect_truncated_fails("demo.zpaq", bytes);
  const struct {
    size_t keep;
    std::string said;
  } cuts[] = {
    { 20, "demo.zpaq: cut short or damaged" },
    { sizes[0] / 2, "demo.zpaq: cut short or damaged" },
    { (sizes[0] + sizes[1]) / 2, "demo.zpaq: cut short or damaged" },
    { sizes[1] + kHeader,
      "demo.zpaq: cut short: its last update lists no member\n" },
    { sizes[1] + kHeader + 1,
      "demo.zpaq: cut short or damaged: its blocks end at byte " +
          std::to_string(sizes[1] + kHeader) + " of " +
          std::to_string(sizes[1] + kHeader + 1) + "\n" },
  };
  for (const auto& cut : cuts) {
    expect_fails_and_keeps("demo.zpaq", bytes.substr(0, cut.keep), cut.said);
  }
  // An update that zpaq was stopped while writing keeps the size of data
  // its header starts with, -1 (set at the end), and the header's SHA-1 of
  // those 8 bytes; zpaq takes the archive for the one before.
  const std::string sha1_of_minus_one =
      "\xbe\x67\x3e\x8a\x56\xea\xa9\xd8\xc1\xd3"
      "\x50\x64\x86\x67\x01\xc1\x1e\xf8\xe0\x89";
  std::string unfinished = bytes;
  ASSERT_EQ(unfinished.compare(sizes[1] + 0x46, 8, std::string(8, '\0')), 0);
  ASSERT_EQ(unfinished[sizes[1] + 0x52], '\xfd');
  unfinished.replace(sizes[1] + 0x46, 8, std::string(8, '\xff'));
  unfinished.replace(sizes[1] + 0x53, 20, sha1_of_minus_one);
  write_file(work_ + "/demo.zpaq", unfinished);
  const run_result u = plix({ "-c", "demo.zpaq" });
  EXPECT_EQ(u.err,
            "Incomplete transaction ignored\n"
            "demo.zpaq: cut short or damaged: zpaq cannot read it whole\n"
            "plix: could not extract archive: demo.zpaq\n");
  EXPECT_EQ(u.status, 1);
  // Whole, it comes out.
  write_file(work_ + "/demo.zpaq", bytes);
  const std::string latest =
      "a.txt=alpha, changed\nnoise.bin=" + noise(2500000) +
      "\nsub/\nsub/c.txt=gamma\n";
  const run_result r = plix({ "demo.zpaq" });
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "demo/\n");
  EXPECT_TRUE(tree(work_ + "/demo") == latest) << names(work_ + "/demo");
}

// A later part of a multi-part archive, alone, lists a file whose data lies
// in an earlier part, which zpaq leaves out without a word: it fails. The
// first part alone is an archive of the first update.
TEST_F(ZpaqTest, LaterPartAloneFails) {
  SKIP_WITHOUT("zpaq script", "zpaq bsdutils");
  sh(src_,
     "zpaq a 'part*' a.txt >/dev/null 2>&1 && cp a.txt copy.txt && "
     "zpaq a 'part*' copy.txt >/dev/null 2>&1");
  expect_fails_and_keeps("part2.zpaq", read_file(src_ + "/part2.zpaq"),
                         "part2.zpaq: zpaq wrote 0 of its 1 files: the data "
                         "of the rest is not in this file\n");
  write_file(work_ + "/part1.zpaq", read_file(src_ + "/part1.zpaq"));
  expect_extracts({ "part1.zpaq" }, "a.txt", "alpha");
}

// A journaling block's comment ("SIZE jDC\1") says it is one: damaged
// there, the block is read by zpaq as a streaming file named like the block,
// and its update as an archive of that file alone. The run fails, the
// archive kept.
TEST_F(ZpaqTest, DamagedJournalingBlockFails) {
  SKIP_WITHOUT("zpaq script", "zpaq bsdutils");
  std::string bytes = updated({ kAddTree });
  // The comment of the last block, the update's index.
  const size_t at = bytes.rfind(std::string(" jDC\x01", 5));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 2] = 'd';
  expect_fails_and_keeps("demo.zpaq", bytes,
                         "demo.zpaq: a journaling block is damaged: zpaq "
                         "reads it as a file, jDC");
}

// Not an archive, not even an empty one; encrypted, the file would begin
// with random bytes too, so the line says what would open it.
TEST_F(ZpaqTest, NonArchivesFailAndStay) {
  SKIP_WITHOUT("zpaq script", "zpaq bsdutils");
  expect_non_archives_fail("demo.zpaq");
  expect_fails_and_keeps("demo.zpaq", "");
  expect_fails_and_keeps("demo.zpaq", "7kSt" + noise(1000),
                         "demo.zpaq: cut short or damaged");
  write_file(work_ + "/page.zpaq", "<html><body>404 Not Found</body></html>\n");
  run_result r = plix({ "page.zpaq" });
  EXPECT_EQ(r.err,
            "page.zpaq: not a ZPAQ archive, or an encrypted one and "
            "PLIX_PASSWORD is unset\n"
            "plix: could not extract archive: page.zpaq\n");
  env_["PLIX_PASSWORD"] = "secret";
  r = plix({ "page.zpaq" });
  EXPECT_EQ(r.err,
            "zpaq error: password incorrect\n"
            "page.zpaq: not a ZPAQ archive, or not encrypted with "
            "PLIX_PASSWORD\n"
            "plix: could not extract archive: page.zpaq\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(names(work_), "page.zpaq\n");
}

// Names that zpaq would write outside this directory ("..", an absolute
// name, ".." between backslashes, where zpaq makes directories too) or
// that meet another name's path (one would replace the other) fail the
// archive before anything is written, and so does a name whose line break
// would hide where it ends in zpaq's listing.
TEST_F(ZpaqTest, RefusedNamesFailBeforeAnythingIsWritten) {
  SKIP_WITHOUT("zpaq", "zpaq");
  const struct {
    const char* label;
    std::string make;  // run in a directory of its own below root_
    std::string said;
  } rows[] = {
    { "dotdot",
      "mkdir w && printf dotdot >dd.txt && cd w && zpaq a \"$out\" ../dd.txt",
      "a member's name holds \"..\": ../dd.txt" },
    { "absolute",
      "printf absolute >\"$ROOT/abs.txt\" && zpaq a \"$out\" "
      "\"$ROOT/abs.txt\"",
      "a member has an absolute name: " + root_ + "/abs.txt" },
    { "backslashes",
      "printf up >'a\\..\\..\\b\\c' && zpaq a \"$out\" 'a\\..\\..\\b\\c'",
      "a member's name holds \"..\": a\\..\\..\\b\\c" },
    { "file and directory",
      "printf file >f && mkdir d && zpaq a \"$out\" f d -to sub sub",
      "two members are named sub" },
    { "dot", "printf 1 >a && printf 2 >b && zpaq a \"$out\" a b -to x ./x",
      "two members are named x" },
    { "trailing slash",
      "printf 1 >a && printf 2 >b && zpaq a \"$out\" a b -to x x/",
      "two members are named x" },
    { "line break",
      "printf x >\"$(printf 'line\\nbreak')\" && zpaq a \"$out\" line*",
      "a member's name holds a line break" },
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string dir = root_ + "/made" + std::to_string(++n);
    make_dir(dir);
    sh(dir, row.make + " >/dev/null 2>&1", work_ + "/evil.zpaq");
    const std::map<std::string, std::string> before = fingerprint(root_);
    const run_result r = plix({ "evil.zpaq" });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "evil.zpaq: " + row.said +
                         "\nplix: could not extract archive: evil.zpaq\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(changed_since(before, root_), std::vector<std::string>{});
    EXPECT_EQ(fingerprint(root_).size(), before.size());
    EXPECT_EQ(names(work_), "evil.zpaq\n");
    unlink((work_ + "/evil.zpaq").c_str());
  }
}

// A member named like the archive comes out under its own name, and the
// archive is not written through its link.
TEST_F(ZpaqTest, MemberNamedLikeTheArchiveComesOut) {
  SKIP_WITHOUT("zpaq script", "zpaq bsdutils");
  write_file(src_ + "/demo.zpaq", "inner demo.zpaq");
  const std::string bytes = updated({ "zpaq a \"$out\" a.txt demo.zpaq" });
  expect_member_named_like_archive("demo.zpaq", bytes, "demo",
                                   "a.txt=alpha\ndemo.zpaq=inner demo.zpaq\n");
}

// An encrypted archive opens with PLIX_PASSWORD, which zpaq takes only on
// its command line; without it the archive fails at once, on a terminal
// too (zpaq never asks), and with another password it fails. An archive
// that is not encrypted opens whatever PLIX_PASSWORD says.
TEST_F(ZpaqTest, EncryptedArchivesOpenWithPlixPassword) {
  SKIP_WITHOUT("zpaq script", "zpaq bsdutils");
  const std::string encrypted =
      updated({ std::string(kAddTree) + " -key 'se cret'" });
  expect_fails_and_keeps(
      "enc.zpaq", encrypted,
      "enc.zpaq: not a ZPAQ archive, or an encrypted one and PLIX_PASSWORD "
      "is unset\n");
  env_["PLIX_PASSWORD"] = "se cret";
  write_file(work_ + "/enc.zpaq", encrypted);
  expect_extracts({ "enc.zpaq" }, "enc/", kTree);
  remove_all(work_ + "/enc");
  write_file(work_ + "/plain.zpaq", updated({ kAddTree }));
  expect_extracts({ "plain.zpaq" }, "plain/", kTree);
  remove_all(work_ + "/plain");
  env_["PLIX_PASSWORD"] = "wrong";
  const run_result r = plix({ "-c", "enc.zpaq" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("enc.zpaq: not a ZPAQ archive, or not encrypted with "
                       "PLIX_PASSWORD\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(names(work_), "enc.zpaq\nplain.zpaq\n");
}

// An archive whose latest version holds nothing, every file deleted, is an
// empty archive.
TEST_F(ZpaqTest, ArchiveOfDeletedFilesIsEmpty) {
  SKIP_WITHOUT("zpaq", "zpaq");
  write_file(work_ + "/none.zpaq",
             updated({ "zpaq a \"$out\" a.txt",
                       "rm a.txt && zpaq a \"$out\" a.txt" }));
  const run_result r = plix({ "none.zpaq" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "plix: empty archive: none.zpaq\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(names(work_), "none.zpaq\n");
}

// A stream whose first block names no file is named by zpaq after the
// archive without ".zpaq": it takes the stem's name.
TEST_F(ZpaqTest, UnnamedStreamTakesTheStemsName) {
  SKIP_WITHOUT("zpaq", "zpaq");
  std::string bytes = updated({ "zpaq a \"$out\" a.txt -method s1" });
  const std::string named = "\001a.txt" + std::string(1, '\0');
  ASSERT_NE(bytes.find(named), std::string::npos);
  bytes.replace(bytes.find(named), named.size(), std::string("\x01\0", 2));
  write_file(work_ + "/demo.zpaq", bytes);
  expect_extracts({ "demo.zpaq" }, "demo", "alpha");
}

// Whatever zpaq says it left out fails the run, though zpaq exits 0: here a
// stand-in that reports a file it found there already.
TEST_F(ZpaqTest, MemberLeftOutFails) {
  SKIP_WITHOUT("zpaq", "zpaq");
  write_file(bin_ + "/zpaq",
             "#!/bin/sh\n/usr/bin/zpaq \"$@\"\n"
             "[ \"$1\" != x ] || echo '? a.txt'\n",
             0755);
  write_file(work_ + "/demo.zpaq", updated({ kAddTree }));
  const run_result r = plix({ "demo.zpaq" });
  EXPECT_EQ(r.out, "demo/\n");
  EXPECT_EQ(r.err,
            "demo.zpaq: zpaq left out a.txt, as something of that name was "
            "there\nplix: could not extract archive: demo.zpaq\n");
  EXPECT_EQ(r.status, 1);
}

// Run unprivileged: a file of mode 000 and a directory of mode 0500 come
// out, and their owner can read and remove them.
TEST_F(ZpaqTest, OwnerCanRemoveWhatCameOut) {
  SKIP_WITHOUT("zpaq setpriv", "zpaq util-linux");
  make_dir(src_ + "/ro");
  write_file(src_ + "/ro/c.txt", "gamma", 0400);
  write_file(src_ + "/locked.txt", "locked", 0000);
  const std::string bytes =
      updated({ "chmod 0500 ro && zpaq a \"$out\" a.txt locked.txt ro" });
  if (!expect_owner_can_remove("demo.zpaq", bytes, "demo/")) {
    GTEST_SKIP() << "needs root, to run as another user";
  }
}

}  // namespace
}  // namespace plix_test
