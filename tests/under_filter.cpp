// SPDX-License-Identifier: MIT
// under_filter PROGRAM [ARG...]: runs PROGRAM under a seccomp filter that
// allows everything, as a container runtime or a service manager starts a
// program, so that a filter the program installs is stacked on it.
#include <cstddef>
#include <cstdio>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: under_filter PROGRAM [ARG...]\n");
		return 2;
	}
	sock_filter allow[] = {{BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ALLOW}};
	sock_fprog filter = {1, allow};
	if (prctl(PR_SET_NO_NEW_PRIVS, 1UL, 0UL, 0UL, 0UL) != 0 ||
	    prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
		perror("under_filter: prctl");
		return 2;
	}
	execv(argv[1], argv + 1);
	perror("under_filter: exec");
	return 2;
}
