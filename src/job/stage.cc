#include "job/stage.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "registry/extractor.h"
#include "util/alloc.h"
#include "util/diag.h"
#include "util/path.h"
#include "util/settings.h"
#include "util/strbuild.h"

namespace plix {

namespace {

void stage_archive(job& j) {
  staged_file& f = j.files;
  const std::size_t target_length = j.target_end - j.target;
  char* name = f.link_name;
  f.link = must_alloc_chars(target_length + (f.link_end - name) + 2);
  f.link_name = copy_end(copy_end(f.link, j.target), "/");
  f.link_end = copy_end(f.link_name, name);
  std::free(name);

  // The wrapper runs one level down from here, or beside the archive under
  // -a; an absolute operand needs no climbing.
  const bool climb = opt_absolute || j.archive[0] != '/';
  const std::size_t dir_length = opt_absolute ? 0 : j.archive_name - j.archive;
  const std::size_t base_length = j.archive_end - j.archive_name;
  f.source = must_alloc_chars((climb ? 3 : 0) + dir_length + base_length + 1);
  char* p = copy_max(climb ? 3 : 0, f.source, "../");
  f.source_name = copy_max(dir_length, p, j.archive);
  f.source_end = copy_end(f.source_name, j.archive_name);
}

// Same stem in the same case, another extension that the same wrapper
// accepts at the same dot.
bool is_auxiliary(const job& j, const char* name) {
  const char* link_name = j.files.link_name;
  return std::strncmp(name, link_name, j.stem_length) == 0 &&
         strcasecmp(name + j.stem_length, link_name + j.stem_length) != 0 &&
         match_extension(j.extractor, name) == j.stem_length;
}

void add_auxiliary(job& j, const char* name) {
  const staged_file& a = j.files;
  auto* f = static_cast<staged_file*>(must_alloc(sizeof(staged_file)));
  const std::size_t name_length = std::strlen(name);
  f->link = must_alloc_chars((a.link_name - a.link) + name_length + 1);
  f->link_name = copy_max(a.link_name - a.link, f->link, a.link);
  f->link_end =
      copy_mapped(::tolower, copy_max(j.stem_length, f->link_name, name),
                  name + j.stem_length);
  f->source = must_alloc_chars((a.source_name - a.source) + name_length + 1);
  f->source_name = copy_max(a.source_name - a.source, f->source, a.source);
  f->source_end = copy_end(f->source_name, name);
  f->inode = 0;
  f->ctime = 0;
  f->next = a.next;
  j.files.next = f;
}

bool scan_auxiliary(job& j) {
  const std::size_t dir_length = j.archive_name - j.archive;
  owned_str dir(must_alloc_chars(dir_length == 0 ? 2 : dir_length + 1));
  copy_max(dir_length == 0 ? 1 : dir_length, dir.get(),
           dir_length == 0 ? "." : j.archive);
  dir_ptr stream(opendir_reporting(dir.get()));
  if (stream == nullptr) {
    return false;
  }
  while (const dirent* entry = readdir(stream.get())) {
    if (is_auxiliary(j, entry->d_name)) {
      add_auxiliary(j, entry->d_name);
    }
  }
  return true;
}

bool make_link(staged_file& f) {
  if (symlink(f.source, f.link) != 0) {
    return err("failed to create symbolic link", errno, f.link);
  }
  struct stat st;
  if (lstat(f.link, &st) != 0) {
    return err("failed to get information", errno, f.link);
  }
  f.inode = st.st_ino;
  f.ctime = st.st_ctim.tv_sec;
  return true;
}

// True when the link was removed or is no longer ours; false after a report.
bool unstage_one(const staged_file& f) {
  struct stat st;
  if (lstat(f.link, &st) != 0) {
    return errno == ENOENT || err("failed to get information", errno, f.link);
  }
  if (st.st_ino != f.inode || st.st_ctim.tv_sec != f.ctime) {
    return true;
  }
  const std::size_t length = f.source_end - f.source;
  owned_str contents(must_alloc_chars(length + 1));
  const ssize_t count = readlink(f.link, contents.get(), length + 1);
  if (count < 0) {
    return errno == EINVAL ||
           err("failed to get target of symbolic link", errno, f.link);
  }
  if (static_cast<std::size_t>(count) != length ||
      std::memcmp(contents.get(), f.source, length) != 0) {
    return true;
  }
  if (unlink(f.link) != 0) {
    return errno == ENOENT || err("failed to delete", errno, f.link);
  }
  return true;
}

}  // namespace

bool stage_files(job& j) {
  stage_archive(j);
  if (!scan_auxiliary(j)) {
    return false;
  }
  for (staged_file* f = &j.files; f != nullptr; f = f->next) {
    if (!make_link(*f)) {
      return false;
    }
  }
  return true;
}

bool unstage_files(const job& j) {
  bool ok = true;
  for (const staged_file* f = &j.files; f != nullptr; f = f->next) {
    if (!unstage_one(*f)) {
      ok = false;
    }
  }
  return ok;
}

}  // namespace plix
