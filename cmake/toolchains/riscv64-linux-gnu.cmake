# SPDX-License-Identifier: MIT
# riscv64 (64-bit RISC-V) with Debian's cross compiler: cmake -DCMAKE_TOOLCHAIN_FILE=this file.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(FILTERS_CROSS_TRIPLE riscv64-linux-gnu)
set(FILTERS_CROSS_QEMU riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
