// Preloaded into plix by the tests to stand for a file system without hard
// links (vfat, exFAT, many network and FUSE mounts), where link fails with
// EPERM. With NOLINK_RENAMEAT2=EINVAL in the environment, renameat2 fails
// too, as on systems whose file system lacks RENAME_NOREPLACE.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" {

int link(const char*, const char*) {
  errno = EPERM;
  return -1;
}

int linkat(int, const char*, int, const char*, int) {
  errno = EPERM;
  return -1;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to,
              unsigned int flags) {
  const char* fail = std::getenv("NOLINK_RENAMEAT2");
  if (fail != nullptr && std::strcmp(fail, "EINVAL") == 0) {
    errno = EINVAL;
    return -1;
  }
  using renameat2_fn = int (*)(int, const char*, int, const char*, unsigned);
  static const auto real =
      reinterpret_cast<renameat2_fn>(dlsym(RTLD_NEXT, "renameat2"));
  return real(from_dir, from, to_dir, to, flags);
}

}  // extern "C"
