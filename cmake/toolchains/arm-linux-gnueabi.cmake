# SPDX-License-Identifier: MIT
# armel (32-bit Arm, EABI, soft float) with Debian's cross compiler: cmake -DCMAKE_TOOLCHAIN_FILE=this file.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(FILTERS_CROSS_TRIPLE arm-linux-gnueabi)
set(FILTERS_CROSS_QEMU arm)
# GCC notes that the ABI for passing some structures changed in GCC 7.1,
# which matters only beside code built by an older GCC.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
