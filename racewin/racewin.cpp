// SPDX-License-Identifier: MIT
// racewin: for each target n on standard input, name the winner of the race
// in which Vemo multiplies a product starting at 1 by 9, Kruda by 2, in
// turn, Vemo first, and whoever brings the product to n or beyond wins.
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#ifndef SANDBOX
#define SANDBOX 1
#endif
#if SANDBOX && defined(__linux__) && defined(__x86_64__) && !defined(__ILP32__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#define FILTER_ARCH AUDIT_ARCH_X86_64
#endif

#ifndef PACKAGE
#define PACKAGE "casefilters"
#endif
#ifndef VERSION
#define VERSION "unknown"
#endif

namespace {

const char help[] =
    "Usage: racewin < FILE\n"
    "Read target numbers (unsigned decimal, 0 to 4294967295) from standard input\n"
    "and write for each the winner of the race to it, \"Vemo wins.\" or\n"
    "\"Kruda wins.\", one line per target, on standard output.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the input is used up, 1 for a fault in the input or a\n"
    "failed read or write (one line on standard error), 2 for a usage error.\n"
    "Manual page: man 1 racewin\n";
const char version[] = "racewin (" PACKAGE ") " VERSION "\n";

char inbuf[1 << 16], outbuf[1 << 16];
const char *inpos = inbuf, *inend = inbuf;
char *outpos = outbuf;
bool ateof;
uint64_t line = 1;  // line of the next byte to be read

[[noreturn]] void failed(const char *what)
{
	fprintf(stderr, "racewin: %s error: %s\n", what, strerror(errno));
	exit(1);
}

// A descriptor left non-blocking by whoever set up the pipe or terminal
// says EAGAIN where a blocking one would wait: wait for it here instead.
void await(int fd, short events)
{
	pollfd p = {fd, events, 0};
	while (poll(&p, 1, -1) < 0 && errno == EINTR)
		;
}

void flush()
{
	for (const char *p = outbuf; p < outpos;) {
		ssize_t n = write(STDOUT_FILENO, p, size_t(outpos - p));
		if (n >= 0)
			p += n;
		else if (errno == EAGAIN || errno == EWOULDBLOCK)
			await(STDOUT_FILENO, POLLOUT);
		else if (errno != EINTR)
			failed("write");
	}
	outpos = outbuf;
}

// The normal end: everything written, and standard output closed, since
// some file systems report a failed write only at close. A standard
// output that was never open is no error when nothing was written to it.
void finish()
{
	flush();
	if (close(STDOUT_FILENO) != 0 && errno != EBADF)
		failed("write");
}

[[noreturn]] void fault(uint64_t at, const char *what)
{
	flush();
	fprintf(stderr, "racewin: line %" PRIu64 ": %s\n", at, what);
	exit(1);
}

// Everything answered so far goes out before read(2) can block, so a
// caller feeding a pipe gets each answer without closing it; a full
// buffer of input still costs one write, not one per answer.
int refill()
{
	flush();
	ssize_t n;
	while ((n = read(STDIN_FILENO, inbuf, sizeof inbuf)) < 0)
		if (errno == EAGAIN || errno == EWOULDBLOCK)
			await(STDIN_FILENO, POLLIN);
		else if (errno != EINTR)
			failed("read");
	if (n == 0) {
		ateof = true;
		return EOF;
	}
	inpos = inbuf;
	inend = inbuf + n;
	return static_cast<unsigned char>(*inpos++);
}

// The raw bytes of standard input, EOF once it has ended: after the first
// end of file (a Ctrl-D on a terminal) nothing more is read.
inline int nextbyte()
{
	if (inpos < inend)
		return static_cast<unsigned char>(*inpos++);
	return ateof ? EOF : refill();
}

// White space as isspace() has it in the C locale, without a call per byte.
inline bool space(int c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads one number into *v; returns false when the input ends first.
bool number(uint32_t *v)
{
	int c;
	while ((c = nextbyte()) != EOF && space(c))
		line += c == '\n';
	if (c == EOF)
		return false;
	uint64_t x = 0;
	do {
		if (c < '0' || c > '9')
			fault(line, "not an unsigned decimal number");
		x = x * 10 + unsigned(c - '0');
		// The digits that follow within the buffer, without nextbyte()'s checks.
		const char *p = inpos;
		while (p < inend && x <= UINT32_MAX && unsigned(*p - '0') < 10)
			x = x * 10 + unsigned(*p++ - '0');
		inpos = p;
		if (x > UINT32_MAX)
			fault(line, "number greater than 4294967295");
	} while ((c = nextbyte()) != EOF && !space(c));
	line += c == '\n';
	*v = uint32_t(x);
	return true;
}

// Writes len bytes, len at most the size of the buffer.
void putstr(const char *s, size_t len)
{
	if (size_t(outbuf + sizeof outbuf - outpos) < len)
		flush();
	memcpy(outpos, s, len);
	outpos += len;
}

// Input comes from standard input alone, so an operand or an unknown
// option is a usage error rather than something silently ignored.
// Returns when the arguments ask for the input to be read.
void arguments(int argc, char **argv)
{
	if (argc < 2)
		return;
	bool endofoptions = strcmp(argv[1], "--") == 0;
	bool helpasked = strcmp(argv[1], "--help") == 0;
	bool versionasked = strcmp(argv[1], "--version") == 0;
	if (argc == 2 && endofoptions)
		return;
	if (argc == 2 && (helpasked || versionasked)) {
		const char *reply = helpasked ? help : version;
		putstr(reply, strlen(reply));
		finish();
		exit(0);
	}
	// The first argument that cannot be taken: after a known one, the next.
	const char *unexpected = endofoptions || helpasked || versionasked ? argv[2] : argv[1];
	fprintf(stderr,
	        "racewin: unexpected argument '%s'\n"
	        "Usage: racewin < FILE (input is read from standard input); "
	        "try 'racewin --help'.\n",
	        unexpected);
	exit(2);
}

// From here on the program only reads, writes and ends: whatever a fault
// in the parsing might do, it cannot open, map or start anything. The
// architecture is checked first, so a call through another ABI is killed
// too. Where the kernel refuses the filter the program runs unconfined.
void confine()
{
#ifdef FILTER_ARCH
#define ALLOW(nr) {BPF_JMP | BPF_JEQ | BPF_K, 0, 1, nr}, {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ALLOW}
	sock_filter filter[] = {
	    {BPF_LD | BPF_W | BPF_ABS, 0, 0, offsetof(seccomp_data, arch)},
	    {BPF_JMP | BPF_JEQ | BPF_K, 1, 0, FILTER_ARCH},
	    {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_KILL_PROCESS},
	    {BPF_LD | BPF_W | BPF_ABS, 0, 0, offsetof(seccomp_data, nr)},
	    ALLOW(__NR_read),
	    ALLOW(__NR_write),
	    ALLOW(__NR_poll),  // non-blocking descriptors
	    ALLOW(__NR_close), // standard output at the end
	    ALLOW(__NR_exit_group),
	    ALLOW(__NR_exit),
	    ALLOW(__NR_rt_sigreturn),
	    {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_KILL_PROCESS},
	};
#undef ALLOW
	sock_fprog program = {sizeof filter / sizeof filter[0], filter};
	if (prctl(PR_SET_NO_NEW_PRIVS, 1UL, 0UL, 0UL, 0UL) == 0)
		prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
#endif
}

}  // namespace

int main(int argc, char **argv)
{
	static const char vemo[] = "Vemo wins.\n", kruda[] = "Kruda wins.\n";
	uint32_t n;

	arguments(argc, argv);
	confine();
	while (number(&n)) {
		// Before every move p < n < 2^32, so p stays below 9 * 2^32.
		int64_t p = 1;
		bool vemomoved = false;
		while (p < int64_t(n)) {
			if (vemomoved) {
				p *= 2;  // Kruda's move
				vemomoved = false;
			} else {
				p *= 9;  // Vemo's move
				vemomoved = true;
			}
		}
		if (vemomoved)
			putstr(vemo, sizeof vemo - 1);
		else
			putstr(kruda, sizeof kruda - 1);
	}
	finish();
	return 0;
}
