#include "registry/extractor.h"

#include <gtest/gtest.h>
#include <regex.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "job/job.h"
#include "job/unit_fixture.h"
#include "util/settings.h"

namespace plix {
namespace {

using RegistryTest = plix_unit::ScratchTest;

// "dir:pattern:stem" of the wrapper chosen for an archive named name, as the
// job chooses it: effective name first, then the walk over the list.
std::string winner(const char* name) {
  std::string archive = name;
  job j{};
  plix_unit::name_job(j, archive);
  const extractor_choice choice =
      choose_extractor(j.files.link_name, opt_extension);
  std::string result = "none";
  if (choice.wrapper != nullptr) {
    // path is <scratch>/<dir>/<pattern>/extract
    std::string path = choice.wrapper->path;
    path.erase(path.size() - std::strlen("/extract"));
    const std::size_t slash = path.rfind('/');
    const std::size_t dir_slash = path.rfind('/', slash - 1);
    result = path.substr(dir_slash + 1, slash - dir_slash - 1) + ":" +
             path.substr(slash + 1) + ":" + std::to_string(choice.stem_length);
  }
  release_job(j);
  return result;
}

TEST_F(RegistryTest, WhichWrapperWins) {
  const struct {
    std::vector<std::string> sys, user;
    const char* extension;  // -e, or null
    const char* name;
    const char* expect;
  } rows[] = {
    // The longest extension wins, wherever it stands in the list.
    { { "gz", "tar[.]gz" }, {}, nullptr, "foo.tar.gz", "sys:tar[.]gz:3" },
    { { "gz" }, { "tar[.]gz" }, nullptr, "foo.tar.gz", "user:tar[.]gz:3" },
    { { "tar[.]gz" }, { "gz" }, nullptr, "foo.tar.gz", "sys:tar[.]gz:3" },
    { { "gz", "tar[.]gz" }, {}, nullptr, "FOO.TAR.GZ", "sys:tar[.]gz:3" },
    { { "gz", "tar[.]gz" }, {}, nullptr, "x.y.gz", "sys:gz:3" },
    // A tie goes to the head of the list: the user's directory.
    { { "zip" }, { "zip" }, nullptr, "a.zip", "user:zip:1" },
    { { "zip" }, { "z.p" }, nullptr, "a.zip", "user:z.p:1" },
    { { "z.p" }, { "zip" }, nullptr, "a.zip", "user:zip:1" },
    // A plain dot matches any character.
    { { "tar.gz" }, {}, nullptr, "x.tarXgz", "sys:tar.gz:1" },
    { { "tgz|taz" }, {}, nullptr, "x.TAZ", "sys:tgz|taz:1" },
    // The match must start right after a dot that is not the first
    // character, and only the leftmost start counts.
    { { "gz" }, {}, nullptr, "foo.tgz", "none" },
    { { "gz", "tgz" }, {}, nullptr, "foo.tgz", "sys:tgz:3" },
    { { ".*" }, {}, nullptr, "a.zip", "none" },
    { { "gz" }, {}, nullptr, ".gz", "none" },
    { { "gz" }, {}, nullptr, "..gz", "sys:gz:1" },
    { { "gz" }, {}, nullptr, "gz", "none" },
    { { "gz" }, {}, nullptr, "a.gz.", "none" },
    { { "b" }, {}, nullptr, "ab.b", "sys:b:2" },
    { { "b|b[.]b" }, {}, nullptr, "ab.b", "none" },
    // Under -e only the exact extension counts, ignoring case; the first
    // such wrapper in list order wins.
    { { "gz", "tar[.]gz" }, {}, "gz", "data.tar.gz", "sys:gz:8" },
    { { "gz", "tar[.]gz" }, {}, "GZ", "data.tar.gz", "sys:gz:8" },
    { { "gz", "tar[.]gz" }, {}, "tar.gz", "data.tar.gz", "sys:tar[.]gz:4" },
    { { "tar[.]gz" }, {}, "gz", "data.tar.gz", "none" },
    { { "gz" }, {}, "tar.gz", "data.tar.gz", "none" },
    { { "zip", "bin[.]zip" }, {}, "zip", "data.bin", "sys:zip:8" },
    { { "zip" }, { "zip" }, "zip", "a.bin", "user:zip:5" },
    { { "zip" }, {}, "zip", ".zip", "sys:zip:4" },
    // An empty -e text takes only a wrapper that accepts an empty
    // extension after a final dot.
    { { "x?" }, {}, "", "a.", "sys:x?:1" },
    { { "x?" }, {}, nullptr, "a.", "sys:x?:1" },
    { { "zip", "x?" }, {}, "", "a.zip", "none" },
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " -e " +
                 (row.extension ? row.extension : "(none)"));
    for (const char* d : { "sys", "user" }) {
      make_dir(d);
    }
    for (const std::string& p : row.sys) {
      make_wrapper("sys", p);
    }
    for (const std::string& p : row.user) {
      make_wrapper("user", p);
    }
    plix_unit::StderrCapture capture;
    load_extractors((dir_ + "/sys").c_str());
    load_extractors((dir_ + "/user").c_str());
    opt_extension = row.extension;
    EXPECT_EQ(winner(row.name), row.expect);
    EXPECT_EQ(capture.finish(), "");
    reset_globals();
    ASSERT_EQ(std::system("rm -rf sys user"), 0);
  }
}

// Flags and program path of the only record of a directory holding entry.
struct loaded {
  bool permissions, subdirectory;
  std::string path;
};

TEST_F(RegistryTest, MarkersExistWhenAProbeFollowingLinksFindsThem) {
  make_dir("w");
  make_file("target");
  make_dir("w/plain");
  make_file("w/plain/permissions");
  make_file("w/plain/subdirectory");
  make_dir("w/dirs");
  make_dir("w/dirs/permissions");
  make_dir("w/dirs/subdirectory");
  make_dir("w/links");
  make_link("../../target", "w/links/permissions");
  make_link("../../target", "w/links/subdirectory");
  make_dir("w/dangling");
  make_link("none", "w/dangling/permissions");
  make_link("none", "w/dangling/subdirectory");
  make_dir("w/one");
  make_file("w/one/subdirectory");
  make_dir("w/none");
  make_file("w/none/extract");
  make_link("plain", "w/linked");  // a wrapper may be a link to a directory

  // The markers are those the wrapper has when it is chosen: a directory,
  // or a link to one, is not probed before.
  plix_unit::StderrCapture capture;
  load_extractors((dir_ + "/w").c_str());
  for (const extractor* e = extractors; e != nullptr; e = e->next) {
    EXPECT_FALSE(e->probed) << e->path;
  }
  std::map<std::string, loaded> got;
  for (const extractor* e = extractors; e != nullptr; e = e->next) {
    std::string path = e->path;
    const std::string name = path.substr(
        dir_.size() + 3, path.find('/', dir_.size() + 3) - dir_.size() - 3);
    const extractor* chosen =
        choose_extractor(("x." + name).c_str(), nullptr).wrapper;
    ASSERT_EQ(chosen, e) << name;
    got[name] = { chosen->permissions, chosen->subdirectory, path };
  }
  EXPECT_EQ(capture.finish(), "");
  const struct {
    const char* name;
    bool permissions, subdirectory;
  } rows[] = {
    { "plain", true, true },  { "dirs", true, true },
    { "links", true, true },  { "dangling", false, false },
    { "one", false, true },   { "none", false, false },
    { "linked", true, true },
  };
  ASSERT_EQ(got.size(), std::size(rows));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(got.count(row.name), 1u);
    EXPECT_EQ(got[row.name].permissions, row.permissions);
    EXPECT_EQ(got[row.name].subdirectory, row.subdirectory);
    EXPECT_EQ(got[row.name].path, dir_ + "/w/" + row.name + "/extract");
  }
}

TEST_F(RegistryTest, OddEntriesOfAWrapperDirectory) {
  make_dir("w");
  make_file("w/zip");         // a file, not a directory
  make_link("zip", "w/rar");  // a link to one
  make_dir("w/[zip");         // does not compile
  make_dir("w/.gz");          // hidden, but a wrapper like any other
  make_dir("w/tar");
  const std::string w = dir_ + "/w";

  plix_unit::StderrCapture capture;
  load_extractors(w.c_str());
  const std::string err = capture.finish();

  // The probes' lines come in listing order, so compare them as a set.
  const std::string compile =
      "plix: failed to compile regular expression: ([zip)$\n";
  const std::string probes =
      "plix: failed to get information (Not a directory): " + w +
      "/zip/permissions\n"
      "plix: failed to get information (Not a directory): " +
      w + "/zip/subdirectory\n";
  const std::string linked =
      "plix: failed to get information (Not a directory): " + w +
      "/rar/permissions\n"
      "plix: failed to get information (Not a directory): " +
      w + "/rar/subdirectory\n";
  EXPECT_EQ(err.size(), compile.size() + probes.size() + linked.size()) << err;
  EXPECT_NE(err.find(compile), std::string::npos) << err;
  EXPECT_NE(err.find(probes), std::string::npos) << err;
  EXPECT_NE(err.find(linked), std::string::npos) << err;

  std::vector<std::string> paths;
  for (const extractor* e = extractors; e != nullptr; e = e->next) {
    paths.push_back(e->path);
    EXPECT_FALSE(e->permissions) << e->path;
    EXPECT_FALSE(e->subdirectory) << e->path;
  }
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(
      paths,
      (std::vector<std::string>{ w + "/.gz/extract", w + "/rar/extract",
                                 w + "/tar/extract", w + "/zip/extract" }));

  // ".gz" is "any character, then gz".
  EXPECT_EQ(winner("a.tgz"), "w:.gz:1");
  EXPECT_EQ(winner("a.zip"), "w:zip:1");
}

TEST_F(RegistryTest, MissingDirectoriesAddNothingSilently) {
  make_file("file");
  plix_unit::StderrCapture capture;
  load_extractors((dir_ + "/missing").c_str());
  load_extractors((dir_ + "/file").c_str());
  load_extractors("missing");
  EXPECT_EQ(capture.finish(), "");
  EXPECT_EQ(extractors, nullptr);
}

// The list of a plain-text pattern as "a|b", "-" when it goes to regcomp.
std::string plain_text(const char* pattern) {
  char* list = literal_alternatives(pattern);
  if (list == nullptr) {
    return "-";
  }
  std::string joined;
  for (const char* text = list; *text != '\0'; text += std::strlen(text) + 1) {
    joined += (joined.empty() ? "" : "|") + std::string(text);
  }
  std::free(list);
  return joined;
}

TEST(PlainTextPattern, OnlyTextThatStandsForItselfIsKeptAsText) {
  const struct {
    const char* pattern;
    const char* expect;
  } rows[] = {
    { "zip", "zip" },
    { "tar[.]gz", "tar.gz" },
    { "tgz|taz", "tgz|taz" },
    { "a\\.b", "a.b" },
    { "a\\|b", "a|b" },
    { "\\\\", "\\" },
    { "Z01|z02", "Z01|z02" },
    { "[-][ ][*][$]", "- *$" },
    // Groups, lists of characters and "?" stand for a few texts.
    { "[ab]", "a|b" },
    { "(a)", "a" },
    { "q1[.]?(gz|bz2)", "q1.gz|q1.bz2|q1gz|q1bz2" },
    { "t(a|b)(c)?", "tac|ta|tbc|tb" },
    { "[a-]", "a|-" },
  };
  for (const auto& row : rows) {
    EXPECT_EQ(plain_text(row.pattern), row.expect) << row.pattern;
  }
  // Everything else is left to the regex engine, valid or not.
  const char* others[] = { "tar.gz",
                           "a|",
                           "|a",
                           "a||b",
                           "[^]",
                           "[]]",
                           "[[]",
                           "[\\]",
                           "[a-c]",
                           "[a",
                           "a\\b",
                           "a\\",
                           "()",
                           "a*",
                           "a{2}",
                           "a}",
                           "^a",
                           "a$",
                           "a]",
                           "\xc3\xa9",
                           "a?",
                           "(a|)",
                           "a??",
                           "(a",
                           "a)",
                           "[-a]",
                           "a?+",
                           "(a)*",
                           "((((((((((a))))))))))" };
  for (const char* pattern : others) {
    EXPECT_EQ(plain_text(pattern), "-") << pattern;
  }
}

TEST(PlainTextPattern, MatchesWhereTheRegexEngineDoes) {
  const char* patterns[] = {
    "gz",          "tar[.]gz", "tgz|taz", "b|b[.]b",
    "b[.]b|b",     "a\\|b",    "a\\.b",   "[-]x",
    "x[ ]y",       "[*]",      "A[.]B",   "zip|z01",
    "c\\\\d",      "y1|yy1",   "x[:][Z]", "q1[.]?(gz|bz2)",
    "(t|y)(a|b)?", "[za][01]", "b([.]b)?"
  };
  const char* names[] = {
    "foo.tar.gz", "FOO.TAR.GZ", "foo.tgz",  "x.TAZ",  "x.taz.", "ab.b",
    "ab.b.b",     "a.b.b",      "x.a|b",    "x.a.b",  "x.aXb",  "x.-x",
    "x.x y",      "x.*",        "a.b",      ".gz",    "gz",     "..gz",
    "a.gz.",      "x.yy1",      "x.y1",     "xy.yy1", "q.c\\d", "tar.gz",
    "a.Z01",      "a.zip",      "a.b.zip",  "a.x:z",  "a.X:Z",  "",
    "x.q1.gz",    "x.Q1BZ2",    "x.q1.gz.", "q1.gz",  "x.tb",   "x.y",
    "x.ya",       "x.a1",       "x.Z0",     "x.b.b.b"
  };
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    extractor plain{};
    plain.literals = literal_alternatives(pattern);
    ASSERT_NE(plain.literals, nullptr);
    extractor engine{};
    const std::string text = std::string("(") + pattern + ")$";
    ASSERT_EQ(regcomp(&engine.regex, text.c_str(), REG_EXTENDED | REG_ICASE),
              0);
    for (const char* name : names) {
      EXPECT_EQ(match_extension(&plain, name), match_extension(&engine, name))
          << name;
    }
    regfree(&engine.regex);
    std::free(plain.literals);
  }
}

TEST_F(RegistryTest, RelativeDirectoryIsRecordedFromTheWorkingDirectory) {
  make_dir("w");
  make_wrapper("w", "zip");
  load_extractors("w");
  ASSERT_NE(extractors, nullptr);
  EXPECT_EQ(std::string(extractors->path), dir_ + "/w/zip/extract");
  EXPECT_EQ(extractors->next, nullptr);
}

}  // namespace
}  // namespace plix
