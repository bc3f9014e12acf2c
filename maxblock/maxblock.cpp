// SPDX-License-Identifier: MIT
// maxblock: for each square grid on standard input, write the area of the
// largest rectangle whose cells are all filled (any character but '0').
#define PROGRAM "maxblock"  // the one place the program names itself
// It gives back, with lseek(2), what it read past its last case, so its
// filter alone allows that call.
#define GIVES_BACK_INPUT

#include <cstddef>
#include <cstdint>
#include <cstdio>  // EOF
#include <cstring>
#include <unistd.h>

namespace {

// Of the copied layer after main.
enum request { read_input, show_help, show_version, refuse };
extern const char version[];
extern const char *inpos, *inend;
extern bool ateof;
extern uint64_t line;
request arguments(int argc, char **argv, const char **unexpected);
[[noreturn]] void reply(const char *text);
[[noreturn]] void usage(const char *arg);
void confine();
inline int nextbyte();
inline bool space(int c);
uint64_t lastline();
void putstr(const char *s, size_t len);
void putch(char c);
[[noreturn]] void badinput(uint64_t at, const char *what);
[[noreturn]] void finish();

const char help[] =
    "Usage: " PROGRAM " < FILE\n"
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
    "Manual pages: man 1 " PROGRAM ", man 7 casefilters\n";

// The grid is never cleared: cells a grid's rows do not reach keep what
// earlier rows and grids left there.
int32_t mat[50][50];

// Row r of the grid from the n characters at p: each cell the character's
// code, taken as a signed 8-bit value, less that of '0'.
inline void fillrow(int32_t r, const char *p, int32_t n)
{
	for (int32_t col = 0; col < n; col++)
		mat[r][col] = static_cast<signed char>(p[col]) - '0';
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

// Reads the case count as "%d%c" does: white space, an optional sign, the
// digits, and then one character of any kind, which is discarded.
int32_t readcount()
{
	int c;
	while ((c = nextchar()) != EOF && space(c))
		;
	if (c == EOF)
		badinput(lastline(), "missing case count");
	uint64_t at = line;
	bool minus = c == '-';
	if (c == '-' || c == '+')
		c = nextchar();
	if (c < '0' || c > '9')
		badinput(at, "case count is not a decimal integer");
	int64_t x = 0;
	for (; c >= '0' && c <= '9'; c = nextchar()) {
		x = x * 10 + (c - '0');
		if (x > int64_t(INT32_MAX) + minus)
			badinput(at, "case count out of range");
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

void putnum(uint32_t v)
{
	char digits[10], *p = digits + sizeof digits;
	do
		*--p = char('0' + v % 10);
	while (v /= 10);
	putstr(p, size_t(digits + sizeof digits - p));
}

}  // namespace

int main(int argc, char **argv)
{
	const char *unexpected = nullptr;
	switch (arguments(argc, argv, &unexpected)) {
	case show_help:
		reply(help);
	case show_version:
		reply(version);
	case refuse:
		usage(unexpected);
	case read_input:
		break;
	}
	confine();

	char row[sizeof mat[0] / sizeof mat[0][0]];
	for (int32_t cases = readcount(); cases > 0; cases--) {
		int32_t best = 0, n, r = 0;
		if (nextchar() == EOF)
			badinput(lastline(), "input ends before a grid");
		// Rows are read until as many have come as the last one is long.
		do {
			// A row that ends within the buffer and holds no byte up to CR
			// (so no CRLF and no NUL) is taken straight from the buffer;
			// any other is read byte by byte below.
			const char *p = inpos, *end = inpos;
			const char *stop = inend - inpos > ptrdiff_t(sizeof row) ? inpos + sizeof row : inend;
			while (end < stop && static_cast<unsigned char>(*end) > '\r')
				end++;
			if (end < inend && *end == '\n') {
				n = int32_t(end - p);
				fillrow(r, p, n);
				inpos = end + 1;
				line++;
				r++;
				continue;
			}
			uint64_t at = line;
			size_t len = 0;
			int c;
			while ((c = nextchar()) != '\n' && c != EOF) {
				if (len == sizeof row)
					badinput(at, "row longer than 50 characters");
				row[len++] = char(c);
			}
			if (c == EOF && len == 0)
				badinput(lastline(), "input ends inside a grid");
			// The row is cut at a NUL, as a C string would be.
			n = int32_t(strnlen(row, len));
			fillrow(r, row, n);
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
						// A column of four cells or more is read four cells a
						// branch back, so that its speed does not hang on where
						// the loop falls in the fetch blocks; a shorter one, as
						// in a small grid, is quicker read one by one.
						if (h < 3) {
							for (int32_t k = 0; k <= h && whole; k++)
								if (mat[t + k][l + w] != 0)
									area++;
								else
									whole = false;
						} else {
							// One exit test, with &, not two: GCC hangs the
							// pragma on the loop's exit test, and on targets
							// where it keeps && as two branches (s390x,
							// ppc64el, riscv64, mips64el) it drops it, with a
							// warning. x86-64 makes one test of && anyway, so
							// its code is the same.
#pragma GCC unroll 4
							for (int32_t k = 0; (k <= h) & whole; k++)
								if (mat[t + k][l + w] != 0)
									area++;
								else
									whole = false;
						}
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
}

// === shared layer: begin ===
// ===========================================================================
// The copied layer. Each region from here on, between its markers, is the
// same text in each program that has it, and the shared_layer test fails
// on any difference: change it here, then write it into the other programs with
// tests/shared_layer_test.sh --write PROGRAM. Each program declares before
// main what its own code uses of it (request too, which main switches on);
// what one program alone needs is switched on by a definition beside its
// PROGRAM line.
// ===========================================================================

#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // snprintf and EOF: no stdio stream is used
#include <cstring>
#include <poll.h>
#include <unistd.h>

#ifndef PACKAGE
#define PACKAGE "casefilters"
#endif
#ifndef VERSION
#define VERSION "unknown"
#endif

#ifndef SANDBOX
#define SANDBOX 1
#endif
#if SANDBOX && defined(__linux__)
// The filter is built where its call set has been traced (the
// architectures FILTERS_FILTER_ARCHS names), each with its own call
// numbers, FILTER_ARCH naming the ABI that the architecture check lets
// through. (x32 and arm64's ILP32 share an entry with the 64-bit
// programs but not their numbers, and have no filter.)
#if defined(__x86_64__) && !defined(__ILP32__)
#define FILTER_ARCH AUDIT_ARCH_X86_64
#define FILTER_SEEK __NR_lseek
#elif defined(__i386__)
// i386's C library makes lseek(2) with _llseek, whose 64-bit result it
// checks against the 32-bit off_t.
#define FILTER_ARCH AUDIT_ARCH_I386
#define FILTER_SEEK __NR__llseek
#elif defined(__aarch64__) && !defined(__ILP32__)
#define FILTER_ARCH AUDIT_ARCH_AARCH64
#define FILTER_SEEK __NR_lseek
#elif defined(__arm__) && defined(__ARM_PCS_VFP) && !defined(__ARMEB__)
// armhf, 32-bit like i386: its C library makes lseek(2) with _llseek too.
// Linux has seccomp filters on ARM only without the old ABI's entry
// (OABI_COMPAT), so every call the filter sees is an EABI one; ARM's
// private calls (cacheflush, set_tls: from 0x0f0000) are numbers like
// any other, allowed by no rule.
#define FILTER_ARCH AUDIT_ARCH_ARM
#define FILTER_SEEK __NR__llseek
#elif defined(__arm__) && defined(__ARM_EABI__) && !defined(__ARM_PCS_VFP) && !defined(__ARMEB__)
// armel, soft float: floating point is passed in core registers, which
// changes no call. Its own trace has armhf's set, _llseek and all; on its
// ARMv5 and ARMv6 processors the C library reads the thread pointer
// through the kernel's user helper page, a plain call, not a system call.
#define FILTER_ARCH AUDIT_ARCH_ARM
#define FILTER_SEEK __NR__llseek
#elif defined(__s390x__)
#define FILTER_ARCH AUDIT_ARCH_S390X
#define FILTER_SEEK __NR_lseek
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
// ppc64el's C library makes lseek(2) with _llseek as the 32-bit ones do,
// since its kernel has that call too.
#define FILTER_ARCH AUDIT_ARCH_PPC64LE
#define FILTER_SEEK __NR__llseek
#elif defined(__riscv) && __riscv_xlen == 64
#define FILTER_ARCH AUDIT_ARCH_RISCV64
#define FILTER_SEEK __NR_lseek
#elif defined(__mips__) && defined(__MIPSEL__) && defined(_MIPS_SIM) && _MIPS_SIM == _ABI64
// mips64el's 64-bit ABI (n64), whose calls are numbered from 5000. Its
// kernel takes calls of the other ABIs too, o32's from 4000 and n32's
// from 6000: whatever architecture it reports for them, no rule allows
// their numbers.
#define FILTER_ARCH AUDIT_ARCH_MIPSEL64
#define FILTER_SEEK __NR_lseek
#elif defined(__mips__) && defined(__MIPSEL__) && defined(_MIPS_SIM) && _MIPS_SIM == _ABIO32
// mipsel's 32-bit ABI (o32), whose calls are numbered from 4000. A
// 64-bit kernel takes n64's and n32's calls from it too (from 5000 and
// 6000), whose numbers no rule allows. Its C library makes lseek(2) with
// _llseek, as i386's does.
#define FILTER_ARCH AUDIT_ARCH_MIPSEL
#define FILTER_SEEK __NR__llseek
#endif
#endif
#ifdef FILTER_ARCH
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

namespace {

const char version[] = PROGRAM " (" PACKAGE ") " VERSION "\n";

// The tests' layer_buffer_size (tests/layer.hpp) is this size: change
// both together (the tests of one buffer and a byte fail on a larger
// buffer, or one of half the size or less, until they agree).
char inbuf[1 << 16], outbuf[1 << 16];
const char *inpos = inbuf, *inend = inbuf;
// The end of what is stored in outbuf. Every call that may flush must see
// it current: code that keeps its own copy (in a register, for speed)
// stores it back before it writes, reserves, reads input (refill flushes
// before it waits) or ends, or the flush writes the wrong bytes.
char *outpos = outbuf;
bool ateof;
uint64_t line = 1;  // line of the next byte to be read

// A descriptor left non-blocking by whoever set up the pipe or terminal
// says EAGAIN where a blocking one would wait: wait for it here instead.
void await(int fd, short events)
{
	pollfd p = {fd, events, 0};
	while (poll(&p, 1, -1) < 0 && errno == EINTR)
		;
}

// Writes all len bytes, going on where a short write stopped; false, with
// errno set, when the write fails. A write may take no byte and report no
// error (a device, or a pipe, between two that progress), so one that
// takes nothing is tried again; but a descriptor that never takes a byte
// would be tried for ever, so after zerowrites such writes in a row it
// counts as full, ENOSPC, as a disk that takes nothing is. The number is
// casefilters(7)'s, and the tests hold the bound to it.
bool writeall(int fd, const char *p, size_t len)
{
	const int zerowrites = 8;
	int nothingwritten = 0;
	while (len > 0) {
		ssize_t n = write(fd, p, len);
		if (n > 0) {
			p += n;
			len -= size_t(n);
			nothingwritten = 0;
		} else if (n == 0) {
			if (++nothingwritten == zerowrites) {
				errno = ENOSPC;
				return false;
			}
		} else if (errno == EAGAIN || errno == EWOULDBLOCK)
			await(fd, POLLOUT);
		else if (errno != EINTR)
			return false;
	}
	return true;
}

// Every end of the program but the normal one: one message on standard
// error, then _exit, since under the filter no library's exit handler
// may run. If standard error fails too, the status still tells.
[[noreturn]] void quit(int status, const char *message)
{
	writeall(STDERR_FILENO, message, strlen(message));
	_exit(status);
}

// A read or write that failed. The text for errno comes from glibc's
// table: its strerror() may load a translation and allocate memory, and
// so make calls that the filter does not allow. A C library without
// strerrordesc_np gets strerror().
[[noreturn]] void ioerror(const char *what)
{
	int e = errno;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
	const char *text = strerrordesc_np(e);
#else
	const char *text = strerror(e);
#endif
	char message[160];
	if (text)
		snprintf(message, sizeof message, PROGRAM ": %s error: %s\n", what, text);
	else
		snprintf(message, sizeof message, PROGRAM ": %s error: Unknown error %d\n", what, e);
	quit(1, message);
}

void flush()
{
	if (!writeall(STDOUT_FILENO, outbuf, size_t(outpos - outbuf)))
		ioerror("write");
	outpos = outbuf;
}

// The normal end: everything written, and standard output closed, since
// some file systems report a failed write only at close. A standard
// output that was never open is no error when nothing was written to it.
[[noreturn]] void finish()
{
	flush();
	if (close(STDOUT_FILENO) != 0 && errno != EBADF)
		ioerror("write");
	_exit(0);
}

// A fault in the input: the answers before it, then where and what.
[[noreturn]] void badinput(uint64_t at, const char *what)
{
	flush();
	char message[160];
	snprintf(message, sizeof message, PROGRAM ": line %" PRIu64 ": %s\n", at, what);
	quit(1, message);
}

// The line on which the input ended: a final newline ends the last line
// rather than starting a new one. (Not every program needs every helper.)
[[maybe_unused]] uint64_t lastline()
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
			ioerror("read");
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

[[maybe_unused]] void putch(char c)
{
	if (outpos == outbuf + sizeof outbuf)
		flush();
	*outpos++ = c;
}

// Room for len more bytes in the buffer, len at most its size, so that
// they can be stored without a check each.
inline void reserve(size_t len)
{
	if (size_t(outbuf + sizeof outbuf - outpos) < len)
		flush();
}

// Writes len bytes, len at most the size of the buffer.
void putstr(const char *s, size_t len)
{
	reserve(len);
	memcpy(outpos, s, len);
	outpos += len;
}

// What the command line asks for. Input comes from standard input alone,
// so an operand or an unknown option is refused, not silently ignored. On
// refuse, *unexpected is the first argument that cannot be taken: after a
// known one, the next.
request arguments(int argc, char **argv, const char **unexpected)
{
	if (argc < 2)
		return read_input;
	bool endofoptions = strcmp(argv[1], "--") == 0;
	bool helpasked = strcmp(argv[1], "--help") == 0;
	bool versionasked = strcmp(argv[1], "--version") == 0;
	if (argc == 2 && endofoptions)
		return read_input;
	if (argc == 2 && helpasked)
		return show_help;
	if (argc == 2 && versionasked)
		return show_version;
	*unexpected = endofoptions || helpasked || versionasked ? argv[2] : argv[1];
	return refuse;
}

// The help or the version on standard output, and the normal end.
[[noreturn]] void reply(const char *text)
{
	putstr(text, strlen(text));
	finish();
}

// A refused argument, named as C would write it, so that no control or
// other non-printable byte reaches the terminal; then how to run the
// program. A long argument is cut, so that the message fits its buffer.
[[noreturn]] void usage(const char *arg)
{
	const size_t shown = 256;
	char quoted[4 * shown + 1], *q = quoted;
	size_t i = 0;
	for (; i < shown && arg[i] != '\0'; i++) {
		unsigned char c = static_cast<unsigned char>(arg[i]);
		const char *escape = c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '\r' ? "\\r"
		                   : c == '\\' ? "\\\\" : c == '\'' ? "\\'" : nullptr;
		if (escape) {
			*q++ = escape[0];
			*q++ = escape[1];
		} else if (c >= ' ' && c < 0x7f) {
			*q++ = char(c);
		} else {
			*q++ = '\\';
			*q++ = char('0' + (c >> 6));
			*q++ = char('0' + ((c >> 3) & 7));
			*q++ = char('0' + (c & 7));
		}
	}
	*q = '\0';
	char message[sizeof quoted + 200];
	snprintf(message, sizeof message,
	         PROGRAM ": unexpected argument '%s'%s\n"
	         "Usage: " PROGRAM " < FILE (input is read from standard input); "
	         "try '" PROGRAM " --help'.\n",
	         quoted, arg[i] != '\0' ? " (cut at 256 bytes)" : "");
	quit(2, message);
}

// From here on the program only reads, writes, waits and ends: whatever a
// fault in the parsing might do, it cannot open, map or start anything.
// The architecture is checked first, so that a call through another ABI,
// whose numbers mean other calls, is killed too. Where the kernel refuses
// the filter the program runs unconfined.
void confine()
{
#ifdef FILTER_ARCH
#define ALLOW(nr) {BPF_JMP | BPF_JEQ | BPF_K, 0, 1, nr}, {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ALLOW}
	sock_filter filter[] = {
	    {BPF_LD | BPF_W | BPF_ABS, 0, 0, offsetof(seccomp_data, arch)},
	    {BPF_JMP | BPF_JEQ | BPF_K, 1, 0, FILTER_ARCH},
	    {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_KILL_PROCESS},
	    {BPF_LD | BPF_W | BPF_ABS, 0, 0, offsetof(seccomp_data, nr)},
	    ALLOW(__NR_read),             // the input
	    ALLOW(__NR_write),            // the answers, and the one diagnostic
#ifdef __NR_poll
	    ALLOW(__NR_poll),             // waiting on a non-blocking descriptor
	    ALLOW(__NR_restart_syscall),  // a poll resumed after a stop (Ctrl-Z, a debugger)
#else
	    ALLOW(__NR_ppoll),            // poll(3) where there is no poll call (arm64,
	                                  // riscv64); the kernel restarts it itself after a stop
#endif
	    ALLOW(__NR_close),            // standard output, checked at the end
#ifdef GIVES_BACK_INPUT
	    ALLOW(FILTER_SEEK),           // gives back what was read past the last case
#endif
	    ALLOW(__NR_exit_group),       // _exit
	    {BPF_RET | BPF_K, 0, 0, SECCOMP_RET_KILL_PROCESS},
	};
#undef ALLOW
	sock_fprog program = {sizeof filter / sizeof filter[0], filter};
	if (prctl(PR_SET_NO_NEW_PRIVS, 1UL, 0UL, 0UL, 0UL) == 0)
		prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
#endif
}

}  // namespace
// === shared layer: end ===
