# SPDX-License-Identifier: MIT
# s390x (64-bit IBM Z, big-endian) with Debian's cross compiler: cmake -DCMAKE_TOOLCHAIN_FILE=this file.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(FILTERS_CROSS_TRIPLE s390x-linux-gnu)
set(FILTERS_CROSS_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
