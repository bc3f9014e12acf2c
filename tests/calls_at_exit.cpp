// SPDX-License-Identifier: MIT
// Preloaded into a program, does some work of its own when the program
// exits, as a tracing or time-faking library does: a system call that a
// program confined to reading and writing does not make.
#include <sys/syscall.h>
#include <unistd.h>

__attribute__((destructor)) static void at_exit()
{
	syscall(SYS_getpid);
}
