// The emulated-adapter tests run under umockdev's preload library, which
// redirects /sys and /dev into the testbed and hands ioctls on emulated
// device nodes to the handlers. A run without it (the binary started by
// hand) starts itself again with it.
//
// Under AddressSanitizer the preload library comes before the sanitizer's
// runtime in the list of loaded libraries, which ASan refuses by default;
// verify_asan_link_order=0 lets it run. The interceptors still work: the
// preload wraps libc's calls, and ASan's wrappers sit behind it.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";

bool preloadLoaded() {
  void* handle = dlopen(kPreload, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

void appendOption(const char* variable, const char* option) {
  const char* current = std::getenv(variable);
  std::string value = current && *current ? std::string(current) + ":" + option : option;
  setenv(variable, value.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (!preloadLoaded()) {
    if (std::getenv("NAVK_EMULATION_REEXEC")) {
      std::fprintf(stderr, "umockdev's preload library did not load; is the package umockdev installed?\n");
      return 1;
    }
    const char* preload = std::getenv("LD_PRELOAD");
    const std::string libraries = preload && *preload ? std::string(kPreload) + ":" + preload : kPreload;
    setenv("LD_PRELOAD", libraries.c_str(), 1);
    appendOption("ASAN_OPTIONS", "verify_asan_link_order=0");
    setenv("NAVK_EMULATION_REEXEC", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("re-running under umockdev");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
