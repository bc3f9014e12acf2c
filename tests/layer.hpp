// SPDX-License-Identifier: MIT
// What the tests know of the programs' shared layer.
#pragma once

#include <cstddef>

// The size of each program's input buffer and of its output buffer
// (inbuf and outbuf). Every test of a block's or a buffer's end is built
// on it; the test of one buffer and a byte (expect_one_buffer_and_a_byte)
// fails when the programs' buffers are larger, or half its size or less.
constexpr size_t layer_buffer_size = size_t(1) << 16;
