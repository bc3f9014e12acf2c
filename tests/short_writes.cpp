// SPDX-License-Identifier: MIT
// Preloaded into a program, makes its writes to standard output and
// standard error come back, in turn, with no byte written, with all but
// the last byte written, and whole: as a device or a pipe may. Each piece
// of output so ends in a write of one byte. With WRITES_TAKE_NOTHING set to
// a list of descriptors ("1", "2" or "1 2"), every write to those comes back
// with no byte written and no error, for ever. The calls go straight to the
// kernel, as the program's own would under its filter.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void *buf, size_t len)
{
	static unsigned calls;
	if ((fd == STDOUT_FILENO || fd == STDERR_FILENO) && len > 0) {
		const char *never = getenv("WRITES_TAKE_NOTHING");
		if (never) {
			if (strchr(never, '0' + fd))
				return 0;
			return ssize_t(syscall(SYS_write, fd, buf, len));
		}
		unsigned turn = calls++ % 3;
		if (turn == 0)
			return 0;
		if (turn == 1 && len > 1)
			len--;
	}
	return ssize_t(syscall(SYS_write, fd, buf, len));
}
