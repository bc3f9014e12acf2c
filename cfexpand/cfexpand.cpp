// SPDX-License-Identifier: MIT
// cfexpand: for each pair of unsigned 32-bit numbers n d on standard input,
// write the continued fraction of n/d as one line "[a0;a1,...,ak]".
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
    "Usage: cfexpand < FILE\n"
    "Read pairs of unsigned decimal numbers N D (0 to 4294967295) from standard\n"
    "input and write the continued fraction of each N/D on standard output, one\n"
    "line \"[a0;a1,...,ak]\" per pair.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the input is used up, 1 for a fault in the input or a\n"
    "failed read or write (one line on standard error), 2 for a usage error.\n"
    "Manual page: man 1 cfexpand\n";
const char version[] = "cfexpand (" PACKAGE ") " VERSION "\n";

char inbuf[1 << 16], outbuf[1 << 16];
const char *inpos = inbuf, *inend = inbuf;
char *outpos = outbuf;
bool ateof;
uint64_t line = 1;  // line of the next byte to be read

[[noreturn]] void failed(const char *what)
{
	fprintf(stderr, "cfexpand: %s error: %s\n", what, strerror(errno));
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
	fprintf(stderr, "cfexpand: line %" PRIu64 ": %s\n", at, what);
	exit(1);
}

// The line on which the input ended: a final newline ends the last line
// rather than starting a new one.
uint64_t lastline()
{
	return line - (inend > inbuf && inend[-1] == '\n');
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
		ateof = true;  // keep the last block: lastline() looks at it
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

// Reads one number into *v and the line it stands on into *at; returns
// false when the input ends first.
bool number(uint32_t *v, uint64_t *at)
{
	int c;
	while ((c = nextbyte()) != EOF && space(c))
		line += c == '\n';
	if (c == EOF)
		return false;
	*at = line;
	uint64_t x = 0;
	do {
		if (c < '0' || c > '9')
			fault(*at, "not an unsigned decimal number");
		x = x * 10 + unsigned(c - '0');
		// The digits that follow within the buffer, without nextbyte()'s checks.
		const char *p = inpos;
		while (p < inend && x <= UINT32_MAX && unsigned(*p - '0') < 10)
			x = x * 10 + unsigned(*p++ - '0');
		inpos = p;
		if (x > UINT32_MAX)
			fault(*at, "number greater than 4294967295");
	} while ((c = nextbyte()) != EOF && !space(c));
	line += c == '\n';
	*v = uint32_t(x);
	return true;
}

void putch(char c)
{
	if (outpos == outbuf + sizeof outbuf)
		flush();
	*outpos++ = c;
}

// Writes len bytes, len at most the size of the buffer.
void putstr(const char *s, size_t len)
{
	if (size_t(outbuf + sizeof outbuf - outpos) < len)
		flush();
	memcpy(outpos, s, len);
	outpos += len;
}

void putnum(uint32_t v)
{
	char digits[10], *p = digits + sizeof digits;
	do
		*--p = char('0' + v % 10);
	while (v /= 10);
	putstr(p, size_t(digits + sizeof digits - p));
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
	        "cfexpand: unexpected argument '%s'\n"
	        "Usage: cfexpand < FILE (input is read from standard input); "
	        "try 'cfexpand --help'.\n",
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
	uint32_t n, d;
	uint64_t at;

	arguments(argc, argv);
	confine();
	while (number(&n, &at)) {
		if (!number(&d, &at))
			fault(lastline(), "numerator without a denominator");
		if (d == 0)
			fault(at, "denominator is 0");
		// Euclid's algorithm, one term per quotient. It stops when the
		// remainder is 0, so a fraction not in lowest terms is expanded
		// as its reduced value and a whole number gives the single term
		// "[a0]"; in lowest terms the step after remainder 1 yields the
		// old denominator as the closing quotient.
		uint32_t q = n / d;
		n %= d;
		putch('[');
		putnum(q);
		if (n == 0) {
			putch(']');
			putch('\n');
			continue;
		}
		putch(';');
		for (;;) {
			uint32_t r = d % n;
			putnum(d / n);
			if (r == 0)
				break;
			putch(',');
			d = n;
			n = r;
		}
		putch(']');
		putch('\n');
	}
	finish();
	return 0;
}
