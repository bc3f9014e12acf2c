# SPDX-License-Identifier: MIT
# mipsel (32-bit MIPS, little-endian, the o32 ABI) with Debian's cross compiler: cmake -DCMAKE_TOOLCHAIN_FILE=this file.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(FILTERS_CROSS_TRIPLE mipsel-linux-gnu)
set(FILTERS_CROSS_QEMU mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
