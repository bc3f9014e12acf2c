# SPDX-License-Identifier: MIT
# The architecture the compiler builds for, which is what the flags, the
# test helpers and the packages' names follow: CMAKE_SYSTEM_PROCESSOR is
# the build machine's `uname -m` in a native build, and says x86_64 in an
# i386 system on a 64-bit kernel too. The compiler's own predefined macros
# decide, with the flags it is given (-m32 among them):
#   FILTERS_TARGET_ARCH  Debian's name: amd64, i386, arm64, armhf, s390x...
#   FILTERS_TARGET_CPU   the processor's name in file names: x86_64, i686,
#                        aarch64, s390x...; for 32-bit ARM and the MIPS
#                        ABIs, whose processors share a name, Debian's
#                        name (armhf, armel, mips64el, mipsel)
# A compiler this list does not know gets its target triple's processor,
# and dpkg-architecture's name for that triple where dpkg is installed.

function(filters_target_arch)
  set(signature "${CMAKE_CXX_COMPILER} ${CMAKE_CXX_COMPILER_TARGET} ${CMAKE_CXX_FLAGS}")
  if(FILTERS_TARGET_SIGNATURE STREQUAL signature)
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/target-arch)
  # Debian's architecture and the processor's name, one pair per branch.
  file(WRITE ${dir}/arch.cpp [[
#if defined(__x86_64__) && defined(__ILP32__)
#define ARCH "x32 x32"
#elif defined(__x86_64__)
#define ARCH "amd64 x86_64"
#elif defined(__i386__)
#define ARCH "i386 i686"
#elif defined(__aarch64__) && !defined(__ILP32__)
#define ARCH "arm64 aarch64"
#elif defined(__arm__) && defined(__ARMEL__) && defined(__ARM_PCS_VFP)
#define ARCH "armhf armhf"
#elif defined(__arm__) && defined(__ARMEL__) && defined(__ARM_EABI__)
#define ARCH "armel armel"
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
#define ARCH "ppc64el ppc64le"
#elif defined(__powerpc64__)
#define ARCH "ppc64 ppc64"
#elif defined(__powerpc__)
#define ARCH "powerpc powerpc"
#elif defined(__s390x__)
#define ARCH "s390x s390x"
#elif defined(__riscv) && defined(__riscv_xlen) && __riscv_xlen == 64
#define ARCH "riscv64 riscv64"
#elif defined(__mips64) && defined(__MIPSEL__) && _MIPS_SIM == _ABI64
#define ARCH "mips64el mips64el"
#elif defined(__mips64) && defined(__MIPSEL__) && _MIPS_SIM == _ABIN32
#define ARCH "mipsn32el mipsn32el"
#elif defined(__mips__) && defined(__MIPSEL__) && _MIPS_SIM == _ABIO32
#define ARCH "mipsel mipsel"
#elif defined(__loongarch64)
#define ARCH "loong64 loongarch64"
#else
#define ARCH "unknown unknown"
#endif
extern const char filters_target_arch[];
const char filters_target_arch[] = "INFO:arch[" ARCH "]";
]])
  # Compiled, not linked: a static library needs no C library for the target.
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  unset(compiled CACHE)
  try_compile(compiled ${dir}/build ${dir}/arch.cpp COPY_FILE ${dir}/arch.a OUTPUT_VARIABLE log)
  set(arch unknown)
  set(cpu unknown)
  if(compiled)
    file(STRINGS ${dir}/arch.a info REGEX "INFO:arch\\[[^]]*\\]" LIMIT_COUNT 1)
    if(info MATCHES "INFO:arch\\[([^ ]+) ([^]]+)\\]")
      set(arch ${CMAKE_MATCH_1})
      set(cpu ${CMAKE_MATCH_2})
    endif()
  else()
    message(FATAL_ERROR "The compiler cannot compile a line of C++ for its target:\n${log}")
  endif()
  if(arch STREQUAL "unknown")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                    OUTPUT_VARIABLE triple OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX REPLACE "-.*" "" cpu "${triple}")
    if(cpu STREQUAL "")
      set(cpu ${CMAKE_SYSTEM_PROCESSOR})
    endif()
    set(arch ${cpu})
    find_program(DPKG_ARCHITECTURE dpkg-architecture)
    if(DPKG_ARCHITECTURE AND triple)
      execute_process(COMMAND ${DPKG_ARCHITECTURE} -t ${triple} -qDEB_HOST_ARCH
                      OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(deb_arch MATCHES "^[a-z0-9-]+$")
        set(arch ${deb_arch})
      endif()
    endif()
  endif()
  set(FILTERS_TARGET_ARCH ${arch} CACHE INTERNAL "Debian's name of the target architecture")
  set(FILTERS_TARGET_CPU ${cpu} CACHE INTERNAL "The target processor's name in file names")
  set(FILTERS_TARGET_SIGNATURE "${signature}" CACHE INTERNAL "The compiler the target was found for")
endfunction()
filters_target_arch()
