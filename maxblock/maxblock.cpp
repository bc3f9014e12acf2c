// SPDX-License-Identifier: MIT
// maxblock: for each square grid on standard input, write the area of the
// largest rectangle whose cells are all filled (any character but '0').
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

// The grid is never cleared: cells a grid's rows do not reach keep what
// earlier rows and grids left there.
int32_t mat[50][50];

namespace {

const char help[] =
    "Usage: maxblock < FILE\n"
    "Read a case count and that many square grids of characters from standard\n"
    "input, each after an empty line, one row per line, and write for each grid\n"
    "the area of its largest rectangle of filled cells (any character but '0')\n"
    "on standard output, the answers separated by empty lines.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every case is answered, 1 for a fault in the input or\n"
    "a failed read or write (one line on standard error), 2 for a usage error.\n"
    "Manual page: man 1 maxblock\n";
const char version[] = "maxblock (" PACKAGE ") " VERSION "\n";

char inbuf[1 << 16], outbuf[1 << 16];
const char *inpos = inbuf, *inend = inbuf;
char *outpos = outbuf;
bool ateof;
uint64_t line = 1;  // line of the next byte to be read

[[noreturn]] void failed(const char *what)
{
	fprintf(stderr, "maxblock: %s error: %s\n", what, strerror(errno));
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
	fprintf(stderr, "maxblock: line %" PRIu64 ": %s\n", at, what);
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

// The next character, with CRLF read as a single newline so that a file
// with either line ending gives the same answers.
inline int nextchar()
{
	int c = nextbyte();
	if (c == '\r') {
		if (nextbyte() == '\n')
			c = '\n';
		else if (!ateof)
			inpos--;  // refill() leaves the byte it returned in the buffer
	}
	line += c == '\n';
	return c;
}

// White space as isspace() has it in the C locale, without a call per byte.
inline bool space(int c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads the case count as "%d%c" does: white space, an optional sign, the
// digits, and then one character of any kind, which is discarded.
int32_t count()
{
	int c;
	while ((c = nextchar()) != EOF && space(c))
		;
	if (c == EOF)
		fault(lastline(), "missing case count");
	uint64_t at = line;
	bool minus = c == '-';
	if (c == '-' || c == '+')
		c = nextchar();
	if (c < '0' || c > '9')
		fault(at, "case count is not a decimal integer");
	int64_t x = 0;
	for (; c >= '0' && c <= '9'; c = nextchar()) {
		x = x * 10 + (c - '0');
		if (x > int64_t(INT32_MAX) + minus)
			fault(at, "case count out of range");
	}
	return int32_t(minus ? -x : x);
}

// Gives back what was read past the last case, so that the next reader of
// a seekable input starts just after it; on a pipe lseek fails and there
// is nothing to give back.
void giveback()
{
	if (inend > inpos)
		lseek(STDIN_FILENO, inpos - inend, SEEK_CUR);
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
	        "maxblock: unexpected argument '%s'\n"
	        "Usage: maxblock < FILE (input is read from standard input); "
	        "try 'maxblock --help'.\n",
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
	    ALLOW(__NR_lseek), // the input offset at the end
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
	char row[sizeof mat[0] / sizeof mat[0][0]];

	arguments(argc, argv);
	confine();
	for (int32_t cases = count(); cases > 0; cases--) {
		int32_t best = 0, n, r = 0;
		if (nextchar() == EOF)
			fault(lastline(), "input ends before a grid");
		// Rows are read until as many have come as the last one is long.
		do {
			uint64_t at = line;
			size_t len = 0;
			int c;
			while ((c = nextchar()) != '\n' && c != EOF) {
				if (len == sizeof row)
					fault(at, "row longer than 50 characters");
				row[len++] = char(c);
			}
			if (c == EOF && len == 0)
				fault(lastline(), "input ends inside a grid");
			// The row is cut at a NUL, as a C string would be.
			n = int32_t(strnlen(row, len));
			for (int32_t col = 0; col < n; col++)
				mat[r][col] = static_cast<signed char>(row[col]) - '0';
			r++;
		} while (r < n);

		// Every top-left cell, every height, and every width until the
		// growing rectangle meets a cell that is not filled.
		for (int32_t t = 0; t < n; t++)
			for (int32_t l = 0; l < n; l++)
				for (int32_t h = 0; t + h < n; h++) {
					int32_t area = 0;
					bool whole = true;
					for (int32_t w = 0; l + w < n && whole; w++) {
						for (int32_t k = 0; k <= h && whole; k++)
							if (mat[t + k][l + w] != 0)
								area++;
							else
								whole = false;
						if (whole && area > best)
							best = area;
					}
				}

		putnum(uint32_t(best));
		putch('\n');
		if (cases != 1)
			putch('\n');
	}
	giveback();
	finish();
	return 0;
}
