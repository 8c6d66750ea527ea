#include "job/job.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "job/run.h"
#include "job/settle.h"
#include "job/stage.h"
#include "registry/extractor.h"
#include "registry/types.h"
#include "util/alloc.h"
#include "util/child.h"
#include "util/diag.h"
#include "util/path.h"
#include "util/settings.h"
#include "util/strbuild.h"

namespace plix {

namespace {

bool make_output_directory(job& j) {
  const std::size_t prefix_length =
      opt_absolute ? j.archive_name - j.archive : 0;
  j.target = must_alloc_chars(prefix_length + j.stem_length + 3);
  j.target_name = copy_max(prefix_length, j.target, j.archive);
  for (int i = 0;; ++i) {
    j.target_end =
        name_variant(i, j.target_name, j.files.link_name, j.stem_length);
    if (mkdir(j.target, 0777) == 0) {
      return true;
    }
    if (errno != EEXIST || i + 1 == NAME_VARIANTS) {
      return err("failed to create directory", errno, j.target);
    }
  }
}

// Under -u: the archive by its operand, each auxiliary file by the operand's
// directory part and its own name.
bool unlink_archive_files(const job& j) {
  std::size_t longest = 0;
  for (const staged_file* f = &j.files; f != nullptr; f = f->next) {
    longest = std::max<std::size_t>(longest, f->source_end - f->source_name);
  }
  const std::size_t dir_length = j.archive_name - j.archive;
  owned_str path(must_alloc_chars(dir_length + longest + 1));
  char* name = copy_max(dir_length, path.get(), j.archive);
  bool ok = true;
  for (const staged_file* f = &j.files; f != nullptr; f = f->next) {
    copy_end(name, f->source_name);
    if (unlink(path.get()) != 0) {
      ok = err("failed to delete", errno, path.get());
    }
  }
  return ok;
}

// How the work inside an existing output directory ended. Until the result
// is settled a failure leaves nothing worth keeping there; a failed wrapper
// run without -c still has its partial result settled and kept.
enum class outcome {
  succeeded,
  failed,
  failed_output_must_go,
};

outcome extract_into_output(job& j) {
  if (!stage_files(j)) {
    return outcome::failed_output_must_go;
  }
  const bool extracted = run_wrapper(j);
  if (!extracted && opt_cleanup) {
    return outcome::failed_output_must_go;
  }
  bool lost = false;
  if (!unstage_files(j) || !settle_output(j, extracted, lost)) {
    return outcome::failed_output_must_go;
  }
  // A result whose path did not reach the caller is kept, but the archive
  // is not removed under -u: nothing else tells where its contents went.
  if (!extracted || lost || (opt_unlink && !unlink_archive_files(j))) {
    return outcome::failed;
  }
  return outcome::succeeded;
}

// A name no wrapper takes, without -e: the job goes on as if -e had named
// the extension that a wrapper declares for the file's content.
void choose_by_content(job& j) {
  const owned_str extension = declared_extension(j.archive);
  if (extension == nullptr) {
    return;
  }
  std::free(j.files.link_name);
  build_effective_name(j, extension.get());
  find_extractor(j, extension.get());
}

// Everything from the operand to the settled result; before the output
// directory exists a failure removes nothing.
bool extract_job(job& j) {
  switch (path_kind(true, j.archive)) {
  case KIND_ERROR:
    return false;
  case KIND_MISSING:
    return err("does not exist", 0, j.archive);
  case KIND_DIRECTORY:
    return err("is a directory", 0, j.archive);
  default:
    break;
  }
  const path_parts parts = split_path(j.archive);
  j.archive_name = parts.name;
  j.archive_end = parts.end;
  build_effective_name(j, opt_extension);
  find_extractor(j, opt_extension);
  if (j.extractor == nullptr && opt_extension == nullptr) {
    choose_by_content(j);
  }
  if (j.extractor == nullptr) {
    return err("no matching extractor", 0, j.archive);
  }
  char* extension = j.files.link_name + j.stem_length;
  copy_mapped(::tolower, extension, extension);
  if (!make_output_directory(j)) {
    return false;
  }
  const outcome result = extract_into_output(j);
  if (result == outcome::failed_output_must_go) {
    remove_tree(j.target);
  }
  return result == outcome::succeeded;
}

}  // namespace

void build_effective_name(job& j, const char* extension) {
  const std::size_t n = j.archive_end - j.archive_name;
  std::size_t ext_length = 0;
  bool append = false;
  if (extension != nullptr && extension[0] != '\0') {
    ext_length = std::strlen(extension);
    append =
        !(n > ext_length + 1 && j.archive_name[n - ext_length - 1] == '.' &&
          strcasecmp(j.archive_name + n - ext_length, extension) == 0);
  }
  char* name = must_alloc_chars(n + 1 + (append ? ext_length + 1 : 0));
  char* end = copy_end(name, j.archive_name);
  if (append) {
    end = copy_end(copy_end(end, "."), extension);
  }
  j.files.link_name = name;
  j.files.link_end = end;
}

void find_extractor(job& j, const char* extension) {
  const extractor_choice choice =
      choose_extractor(j.files.link_name, extension);
  if (choice.wrapper != nullptr) {
    j.extractor = choice.wrapper;
    j.stem_length = choice.stem_length;
  }
}

bool extract_archive(char* archive) {
  job j{};
  j.archive = archive;
  const bool ok = extract_job(j);
  std::free(j.target);
  release_job(j);
  return ok;
}

char* name_variant(int index, char* dst, const char* name, std::size_t length) {
  if (index == 0) {
    return copy_max(length, dst, name);
  }
  dst[0] = static_cast<char>('0' + index);
  if (index == 1) {
    dst[1] = '-';
    return copy_max(length, dst + 2, name);
  }
  return dst + length + 2;
}

void release_job(job& j) {
  if (j.files.link == nullptr) {
    std::free(j.files.link_name);
    return;
  }
  std::free(j.files.link);
  std::free(j.files.source);
  staged_file* f = j.files.next;
  while (f != nullptr) {
    staged_file* next = f->next;
    std::free(f->link);
    std::free(f->source);
    std::free(f);
    f = next;
  }
}

}  // namespace plix
