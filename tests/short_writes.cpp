// SPDX-License-Identifier: MIT
// Preloaded into a program, makes its writes to standard output and
// standard error come back short, or with no byte written and no error, as
// a device or a pipe may. WRITES_TAKE says what each write takes, one
// letter a write, over and over: 0 nothing, 1 one byte, s all but the last
// byte (one byte if that is all), a all. Unset, it is "0sa", so that each
// piece of output ends in a write of one byte; "0" is a descriptor that
// never takes a byte. WRITES_ON lists the descriptors it holds for ("1",
// "2" or "1 2", the default); each goes through the letters on its own.
// The calls go straight to the kernel, as the program's own would under
// its filter; nothing here makes a call of its own.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void *buf, size_t len)
{
	static size_t calls[3];
	const char *on = getenv("WRITES_ON");
	if ((fd == STDOUT_FILENO || fd == STDERR_FILENO) && len > 0 && strchr(on ? on : "1 2", '0' + fd)) {
		const char *take = getenv("WRITES_TAKE");
		if (!take || !*take)
			take = "0sa";
		switch (take[calls[fd]++ % strlen(take)]) {
		case '0':
			return 0;
		case '1':
			len = 1;
			break;
		case 's':
			if (len > 1)
				len--;
			break;
		default:
			break;
		}
	}
	return ssize_t(syscall(SYS_write, fd, buf, len));
}
