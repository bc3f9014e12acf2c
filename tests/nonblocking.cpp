// SPDX-License-Identifier: MIT
// nonblocking PROGRAM [ARG...]: runs PROGRAM with O_NONBLOCK set on its
// standard input and output, as a parent that shares its pipes might.
#include <cstdio>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

int main(int argc, char **argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: nonblocking PROGRAM [ARG...]\n");
		return 2;
	}
	for (int fd : {STDIN_FILENO, STDOUT_FILENO})
		if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
			perror("nonblocking: fcntl");
			return 2;
		}
	execv(argv[1], argv + 1);
	perror("nonblocking: exec");
	return 2;
}
