// SPDX-License-Identifier: MIT
// Preloaded into a program, moves its standard input's offset past the
// first byte just before the program's first read, so that a file's first
// byte is never read. The programs confine themselves before that read:
// the seek is made under the filter, and made by the C library's lseek(2),
// with the call that maxblock's give-back makes on this architecture.
#include <dlfcn.h>
#include <unistd.h>

namespace {
bool seeked = false;
}

extern "C" ssize_t read(int fd, void *buf, size_t count)
{
	if (fd == STDIN_FILENO && !seeked) {
		seeked = true;
		lseek(STDIN_FILENO, 1, SEEK_SET);
	}
	auto real = reinterpret_cast<ssize_t (*)(int, void *, size_t)>(dlsym(RTLD_NEXT, "read"));
	return real(fd, buf, count);
}
