# A cross build with Debian's cross compilers (make cross-test), for any
# triplet Debian packages one for:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross-toolchain.cmake -DBLARON_CROSS_TRIPLET=s390x-linux-gnu ...
# The target's libraries live under /usr/<triplet>; BLARON_CROSS_PREFIXES adds
# more (GoogleTest built for the target). Tests run through the triplet's
# loader: under qemu-user, natively on a 32-bit x86 target.

if(NOT BLARON_CROSS_TRIPLET)
  message(FATAL_ERROR "set BLARON_CROSS_TRIPLET (e.g. s390x-linux-gnu)")
endif()
# try_compile projects see the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BLARON_CROSS_TRIPLET BLARON_CROSS_PREFIXES)

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${BLARON_CROSS_TRIPLET}")
set(CMAKE_C_COMPILER ${BLARON_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BLARON_CROSS_TRIPLET}-g++)

set(sysroot /usr/${BLARON_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${sysroot} ${BLARON_CROSS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GoogleTest is built with the same flags as the tests that link it. On a
# 64-bit target these two change nothing.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${sysroot}/lib/ld-linux.so.2 --library-path ${sysroot}/lib)
else()
  # qemu names a few processors its own way.
  set(qemu_cpu ${CMAKE_SYSTEM_PROCESSOR})
  if(qemu_cpu STREQUAL "powerpc64le")
    set(qemu_cpu ppc64le)
  elseif(qemu_cpu STREQUAL "powerpc64")
    set(qemu_cpu ppc64)
  elseif(qemu_cpu STREQUAL "powerpc")
    set(qemu_cpu ppc)
  endif()
  find_program(BLARON_QEMU NAMES qemu-${qemu_cpu} qemu-${qemu_cpu}-static REQUIRED)
  # qemu runs the target's own loader, which loads the program and its
  # libraries from the sysroot. Not QEMU_LD_PREFIX: with it qemu reads every
  # absolute path the program opens below the sysroot first, so "/" would be
  # /usr/<triplet> to the tests that walk paths from the root.
  file(GLOB loaders ${sysroot}/lib/ld-linux*.so.* ${sysroot}/lib/ld64.so.* ${sysroot}/lib/ld.so.*)
  list(GET loaders 0 loader)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BLARON_QEMU} ${loader} --library-path ${sysroot}/lib)
endif()
