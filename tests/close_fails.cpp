// SPDX-License-Identifier: MIT
// Preloaded into a program, makes its close(2) of standard output fail
// with EIO, as a network or user-space file system may report a write
// that failed only when the file is closed.
#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int close(int fd)
{
	if (fd == STDOUT_FILENO) {
		errno = EIO;
		return -1;
	}
	auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
	return real(fd);
}
