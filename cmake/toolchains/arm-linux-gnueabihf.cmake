# SPDX-License-Identifier: MIT
# armhf (32-bit Arm, hard float) with Debian's cross compiler: cmake -DCMAKE_TOOLCHAIN_FILE=this file.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(FILTERS_CROSS_TRIPLE arm-linux-gnueabihf)
set(FILTERS_CROSS_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
