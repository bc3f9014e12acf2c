# SPDX-License-Identifier: MIT
# What every toolchain file beside this one shares: Debian's cross compiler
# for FILTERS_CROSS_TRIPLE (package g++-TRIPLE), which finds the target's
# C library and headers in /usr/TRIPLE, where the libraries the build
# looks for (GoogleTest) are installed too; and qemu-user to run the
# target's programs (qemu-user-static: a dynamically linked qemu would
# take a library the tests preload for itself), which ctest uses.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${FILTERS_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${FILTERS_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${FILTERS_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${FILTERS_CROSS_QEMU}-static -L /usr/${FILTERS_CROSS_TRIPLE})
