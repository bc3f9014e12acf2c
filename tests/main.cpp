// SPDX-License-Identifier: MIT
// main() of each program's own tests.
#include "process.hpp"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
	ignore_sigpipe();
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
