// Faults of the system under plix: a full disk, and file systems that cannot
// make hard links.
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

using FaultsTest = E2eTest;

// The lines of err that plix wrote; the wrappers' own complaints differ
// from one tool version to the next.
std::string plix_lines(const std::string& err) {
  std::string lines;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 6, "plix: ") == 0) {
      lines += err.substr(at, end - at);
    }
    at = end;
  }
  return lines;
}

TEST_F(FaultsTest, FullDiskLosesNeitherTheArchiveNorAPrintedResult) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to mount a small tmpfs in a private mount "
                    "namespace";
  }
  const std::string arc = root_ + "/arc";
  const std::string small = root_ + "/small";
  const std::string listing = root_ + "/listing";
  make_dir(arc);
  make_dir(small);
  if (run_program(
          { "/usr/bin/unshare", "-m", "--propagation", "private", "/bin/mount",
            "-t", "tmpfs", "-o", "size=64k", "plix", small },
          "/", {})
          .status != 0) {
    GTEST_SKIP() << "needs the privilege to mount a tmpfs in a private mount "
                    "namespace";
  }
  const std::string archive = arc + "/a.zip";
  // The wrapper fills a 256 KiB tmpfs (or its 64 inodes) that holds plix's
  // working directory; the listing is taken before the mount goes away.
  // clang-format off
  launcher_ = { "/usr/bin/unshare", "-m", "--propagation", "private",
                "/bin/sh", "-c",
                "mount -t tmpfs -o size=256k,nr_inodes=64 plix \"$1\" || "
                "exit 99\n"
                "cd \"$1\" && l=$2 && shift 2 && \"$@\"; s=$?\n"
                "{ find . -mindepth 1 -type d -printf '%p/\\n' -o -printf "
                "'%p\\n' | sort; cat d/first 2>/dev/null; } > \"$l\"\n"
                "exit $s\n",
                "sh", small, listing };
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> args;
    std::string out, plix_err, listing;
  } rows[] = {
    { "out of space, kept",
      "mkdir d && echo part > d/first && head -c 1000000 /dev/zero > d/big\n",
      { "-u", archive }, "d/\n",
      "plix: could not extract archive: " + archive + "\n",
      "./d/\n./d/big\n./d/first\npart\n" },
    { "out of space, cleaned up",
      "mkdir d && echo part > d/first && head -c 1000000 /dev/zero > d/big\n",
      { "-cu", archive }, "", "plix: could not extract archive: " + archive +
      "\n", "" },
    // No inode is left for the name the single entry should move to.
    { "out of inodes when moving up",
      "rm -f \"$1\"; mkdir d; i=0; while true > d/f$i; do i=$((i+1)); "
      "done 2>/dev/null; exit 0\n",
      { "-u", archive }, "",
      "plix: failed to create directory (No space left on device): d\n"
      "plix: failed to rename (No space left on device): a/d\n",
      "" },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    write_file(archive, "archive bytes");
    sys_wrapper("zip", row.script);
    const run_result r = plix_in(small, row.args);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(plix_lines(r.err), row.plix_err);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(listing), row.listing);
    EXPECT_EQ(tree(arc), "a.zip=archive bytes\n");
    remove_all(sys_ + "/zip");
  }
}

TEST_F(FaultsTest, WithoutHardLinksASingleFileStillMovesUpUnderAFreeName) {
  env_["LD_PRELOAD"] = PLIX_NOLINK_PRELOAD;
  // The preloaded library comes before the sanitizer runtime.
  env_["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  write_file(work_ + "/a.zip", "z");
  // clang-format off
  const struct {
    const char* name;
    std::string script;
    std::vector<std::string> taken;  // files made beforehand, in work_
    std::string out, err, tree;      // tree of work_ afterwards
    int status;
  } rows[] = {
    { "free name", "printf data > f\n", {}, "f\n", "",
      "a.zip=z\nf=data\n", 0 },
    { "name taken", "printf data > f\n", { "f", "1-f" }, "2-f\n", "",
      "1-f=old 1-f\n2-f=data\na.zip=z\nf=old f\n", 0 },
    { "dangling symbolic link", "ln -s nowhere l\n", {}, "l\n", "",
      "a.zip=z\nl -> nowhere\n", 0 },
    { "named like the archive", "rm a.zip; printf data > a.zip\n", {},
      "1-a.zip\n", "",
      "1-a.zip=data\na.zip=z\n", 0 },
    { "every name taken", "printf data > f\n",
      { "f", "1-f", "2-f", "3-f", "4-f", "5-f" }, "",
      "plix: failed to rename (File exists): a/f\n",
      "1-f=old 1-f\n2-f=old 2-f\n3-f=old 3-f\n4-f=old 4-f\n5-f=old 5-f\n"
      "a.zip=z\nf=old f\n",
      1 },
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    sys_wrapper("zip", row.script);
    for (const std::string& t : row.taken) {
      write_file(work_ + "/" + t, "old " + t);
    }
    const run_result r = plix({ "a.zip" });
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(tree(work_), row.tree);
    remove_all(work_);
    make_dir(work_);
    write_file(work_ + "/a.zip", "z");
    remove_all(sys_ + "/zip");
  }

  // Where the file system cannot promise not to replace either, the entry
  // stays where it is and the failure is reported.
  env_["NOLINK_RENAMEAT2"] = "EINVAL";
  sys_wrapper("zip", "printf data > f\n");
  const run_result r = plix({ "a.zip" });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "plix: failed to create hard link (Operation not permitted): f\n"
            "plix: failed to rename (Operation not permitted): a/f\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(tree(work_), "a.zip=z\n");
}

}  // namespace
}  // namespace plix_test
