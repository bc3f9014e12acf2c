# SPDX-License-Identifier: MIT
# mips64el (64-bit MIPS, little-endian) with Debian's cross compiler: cmake -DCMAKE_TOOLCHAIN_FILE=this file.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(FILTERS_CROSS_TRIPLE mips64el-linux-gnuabi64)
set(FILTERS_CROSS_QEMU mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
