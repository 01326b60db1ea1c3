// SPDX-License-Identifier: Apache-2.0
#ifndef EUROCALL_TESTS_WINDOWS_HOSTSUPPORT_H
#define EUROCALL_TESTS_WINDOWS_HOSTSUPPORT_H

// What the Windows host programs share: checks without a test framework (none is built
// for the cross compiler; every failed check prints its line and counts), the calling
// thread's floating-point control state, a module beside the host, and a function run
// on a thread of its own.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace eurocall::testing {

inline int gFailures = 0;

#define CHECK(condition, ...)                                                \
  do {                                                                       \
    if (!(condition)) {                                                      \
      ++::eurocall::testing::gFailures;                                      \
      std::printf("%s:%d: failed: %s: ", __FILE__, __LINE__, #condition);    \
      std::printf(__VA_ARGS__);                                              \
      std::printf("\n");                                                     \
    }                                                                        \
  } while (0)

inline std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct ControlState {
  unsigned short x87;
  unsigned mxcsr;
};

inline ControlState ReadControl() {
  ControlState s;
  __asm__ __volatile__("fnstcw %0" : "=m"(s.x87));
  __asm__ __volatile__("stmxcsr %0" : "=m"(s.mxcsr));
  return s;
}

inline void SetControl(ControlState s) {
  __asm__ __volatile__("fldcw %0" : : "m"(s.x87));
  __asm__ __volatile__("ldmxcsr %0" : : "m"(s.mxcsr));
}

// x87 control words: exceptions masked, round to nearest, precision 64 or 53 bits.
constexpr unsigned short kX87Extended = 0x037F;
constexpr unsigned short kX87Double = 0x027F;
// The SSE control word at start-up: exceptions masked, round to nearest.
constexpr unsigned kMxcsrDefault = 0x1F80;
// A host that changes everything: x87 at 24-bit precision rounding up (PC = 00b,
// RC = 10b); SSE rounding up (RC = 10b) with flush-to-zero and denormals-are-zero.
// Exceptions stay masked: a trap would end the host, not test the library.
constexpr ControlState kHostile = {0x087F, 0xDFC0};

// The full path of `file` in this program's directory (the DLL just built, not one on
// a search path), or false if it does not fit.
inline bool PathBesideThisProgram(const char* file, char (&path)[MAX_PATH]) {
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  char* slash = std::strrchr(path, '\\');
  if (length == 0 || length >= MAX_PATH || !slash ||
      static_cast<std::size_t>(slash + 1 - path) + std::strlen(file) + 1 > MAX_PATH) {
    std::printf("cannot locate %s beside this program\n", file);
    return false;
  }
  std::strcpy(slash + 1, file);
  return true;
}

inline HMODULE Load(const char* path) {
  const HMODULE module = LoadLibraryA(path);
  CHECK(module != nullptr, "LoadLibrary(%s): error %lu", path, GetLastError());
  return module;
}

// Runs main(argument) on a new thread and waits for it; the thread must end with 0.
inline void RunOnNewThread(LPTHREAD_START_ROUTINE main, void* argument) {
  const HANDLE thread = CreateThread(nullptr, 0, main, argument, 0, nullptr);
  CHECK(thread != nullptr, "CreateThread: error %lu", GetLastError());
  if (!thread) return;
  CHECK(WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0, "thread did not end");
  DWORD code = 1;
  CHECK(GetExitCodeThread(thread, &code) && code == 0, "thread exit code %lu", code);
  CloseHandle(thread);
}

}  // namespace eurocall::testing

#endif
