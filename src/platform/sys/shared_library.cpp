#include "platform/sys/shared_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

#if defined(__x86_64__)
constexpr int HOST_MACHINE = EM_X86_64;
#elif defined(__aarch64__)
constexpr int HOST_MACHINE = EM_AARCH64;
#elif defined(__i386__)
constexpr int HOST_MACHINE = EM_386;
#else
#error "unknown machine"
#endif
constexpr int HOST_CLASS = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

}  // namespace

bool is_compatible_shared_object(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char header[sizeof(Elf64_Ehdr)] = {};
  ssize_t n = ::read(fd, header, sizeof(header));
  ::close(fd);
  if (n < static_cast<ssize_t>(sizeof(Elf32_Ehdr))) return false;
  if (header[EI_MAG0] != ELFMAG0 || header[EI_MAG1] != ELFMAG1 || header[EI_MAG2] != ELFMAG2 ||
      header[EI_MAG3] != ELFMAG3 || header[EI_CLASS] != HOST_CLASS || header[EI_DATA] != ELFDATA2LSB) {
    return false;
  }
  // e_type and e_machine sit at the same offsets in both classes.
  const Elf32_Ehdr* e = reinterpret_cast<const Elf32_Ehdr*>(header);
  return e->e_type == ET_DYN && e->e_machine == HOST_MACHINE;
}

void* open_shared_library(const char* path, std::string& error_text) {
  dlerror();
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* text = dlerror();
    error_text = text != nullptr ? text : "unknown error";
  }
  return library;
}

void* shared_library_symbol(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

void close_shared_library(void* library) {
  if (library != nullptr) dlclose(library);
}
