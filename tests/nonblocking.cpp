// SPDX-License-Identifier: MIT
// nonblocking [--full-stderr] PROGRAM [ARG...]: runs PROGRAM with O_NONBLOCK
// set on its standard input, output and error, as a parent that shares its
// pipes might. With --full-stderr, standard error, a pipe, is first made
// one page long and filled with 'x', so that the program finds it full.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

int main(int argc, char **argv)
{
	bool fill = argc > 1 && strcmp(argv[1], "--full-stderr") == 0;
	if (argc < 2 + fill) {
		fprintf(stderr, "usage: nonblocking [--full-stderr] PROGRAM [ARG...]\n");
		return 2;
	}
	for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
		if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
			perror("nonblocking: fcntl");
			return 2;
		}
	if (fill) {
		const char x = 'x';
		if (fcntl(STDERR_FILENO, F_SETPIPE_SZ, 4096) < 0) {
			perror("nonblocking: F_SETPIPE_SZ");
			return 2;
		}
		while (write(STDERR_FILENO, &x, 1) == 1)
			;
		if (errno != EAGAIN) {
			perror("nonblocking: filling standard error");
			return 2;
		}
	}
	execv(argv[1 + fill], argv + 1 + fill);
	perror("nonblocking: exec");
	return 2;
}
