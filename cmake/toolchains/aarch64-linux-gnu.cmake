# SPDX-License-Identifier: MIT
# arm64 (64-bit Arm) with Debian's cross compiler: cmake -DCMAKE_TOOLCHAIN_FILE=this file.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(FILTERS_CROSS_TRIPLE aarch64-linux-gnu)
set(FILTERS_CROSS_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
