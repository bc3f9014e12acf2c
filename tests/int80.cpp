// SPDX-License-Identifier: MIT
// Preloaded into an x86-64 program, gives a debugger a function to call
// that makes a system call through the 32-bit entry, int $0x80, where the
// call numbers mean other calls than on x86-64.
extern "C" long int80(long nr, long a, long b, long c)
{
	long result;
	asm volatile("int $0x80" : "=a"(result) : "a"(nr), "b"(a), "c"(b), "d"(c) : "memory");
	return result;
}
