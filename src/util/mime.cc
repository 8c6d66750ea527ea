#include "util/mime.h"

#ifndef PLIX_NO_LIBMAGIC
#include <dlfcn.h>
#endif

#include <cstring>

#include "util/strbuild.h"

// The library's soname, so that neither its headers nor a link against it
// are needed to build; a test build names one that does not exist.
#ifndef PLIX_LIBMAGIC
#define PLIX_LIBMAGIC "libmagic.so.1"
#endif

namespace plix {

#ifndef PLIX_NO_LIBMAGIC

namespace {

// Flags of the library's interface, stable since its first versions.
constexpr int MAGIC_SYMLINK = 0x02;
constexpr int MAGIC_COMPRESS = 0x04;
constexpr int MAGIC_MIME_TYPE = 0x10;

struct magic_calls {
  void* (*open)(int flags);
  void (*close)(void* cookie);
  int (*load)(void* cookie, const char* database);
  int (*setflags)(void* cookie, int flags);
  const char* (*file)(void* cookie, const char* path);
};

template <typename Call>
bool resolve(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

// libmagic with its database, opened on first need and kept until exit:
// further operands reuse it. Null when it is not installed or its database
// does not load.
void* open_magic(magic_calls& calls) {
  static bool tried = false;
  static magic_calls opened{};
  static void* cookie = nullptr;
  if (!tried) {
    tried = true;
    void* library = dlopen(PLIX_LIBMAGIC, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      return nullptr;
    }
    if (!resolve(library, "magic_open", opened.open) ||
        !resolve(library, "magic_close", opened.close) ||
        !resolve(library, "magic_load", opened.load) ||
        !resolve(library, "magic_setflags", opened.setflags) ||
        !resolve(library, "magic_file", opened.file)) {
      dlclose(library);
      return nullptr;
    }
    cookie = opened.open(MAGIC_SYMLINK | MAGIC_MIME_TYPE);
    if (cookie != nullptr && opened.load(cookie, nullptr) != 0) {
      opened.close(cookie);
      cookie = nullptr;
    }
    if (cookie == nullptr) {
      dlclose(library);
      return nullptr;
    }
  }
  calls = opened;
  return cookie;
}

owned_str copy_of(const char* text) {
  char* copy = must_alloc_chars(std::strlen(text) + 1);
  copy_end(copy, text);
  return owned_str(copy);
}

}  // namespace

bool mime_types(const char* path, owned_str& outer, owned_str& inner) {
  magic_calls calls;
  void* cookie = open_magic(calls);
  if (cookie == nullptr ||
      calls.setflags(cookie, MAGIC_SYMLINK | MAGIC_MIME_TYPE) != 0) {
    return false;
  }
  const char* type = calls.file(cookie, path);
  if (type == nullptr) {
    return false;
  }
  outer = copy_of(type);
  // Looking inside may run a decompressor; when that fails, the file's own
  // type decides.
  type = nullptr;
  if (calls.setflags(cookie,
                     MAGIC_SYMLINK | MAGIC_MIME_TYPE | MAGIC_COMPRESS) == 0) {
    type = calls.file(cookie, path);
  }
  inner = copy_of(type != nullptr ? type : outer.get());
  return true;
}

#else

bool mime_types(const char*, owned_str&, owned_str&) {
  return false;
}

#endif

}  // namespace plix
