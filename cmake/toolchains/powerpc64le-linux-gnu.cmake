# SPDX-License-Identifier: MIT
# ppc64el (64-bit POWER, little-endian) with Debian's cross compiler: cmake -DCMAKE_TOOLCHAIN_FILE=this file.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(FILTERS_CROSS_TRIPLE powerpc64le-linux-gnu)
set(FILTERS_CROSS_QEMU ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
