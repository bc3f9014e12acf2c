// maxblock: for each square grid on standard input, write the area of the
// largest rectangle whose cells are all filled (any character but '0').
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// The grid is never cleared: cells a grid's rows do not reach keep what
// earlier rows and grids left there.
int32_t mat[50][50];

namespace {

char inbuf[1 << 16], outbuf[1 << 16];
const char *inpos = inbuf, *inend = inbuf;
char *outpos = outbuf;
bool ateof;
unsigned long line = 1;  // line of the next byte to be read

void flush()
{
	for (const char *p = outbuf; p < outpos;) {
		ssize_t n = write(STDOUT_FILENO, p, size_t(outpos - p));
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			fprintf(stderr, "maxblock: write error: %s\n", strerror(errno));
			exit(1);
		}
		p += n;
	}
	outpos = outbuf;
}

[[noreturn]] void fault(unsigned long at, const char *what)
{
	flush();
	fprintf(stderr, "maxblock: line %lu: %s\n", at, what);
	exit(1);
}

// The line on which the input ended: a final newline ends the last line
// rather than starting a new one.
unsigned long lastline()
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
	while ((n = read(STDIN_FILENO, inbuf, sizeof inbuf)) < 0 && errno == EINTR)
		;
	if (n < 0) {
		fprintf(stderr, "maxblock: read error: %s\n", strerror(errno));
		exit(1);
	}
	if (n == 0) {
		ateof = true;  // keep the last block: lastline() looks at it
		return EOF;
	}
	inpos = inbuf;
	inend = inbuf + n;
	return (unsigned char)*inpos++;
}

inline int nextbyte()
{
	if (inpos < inend)
		return (unsigned char)*inpos++;
	return ateof ? EOF : refill();
}

// The next character, with CRLF read as a single newline so that a file
// with either line ending gives the same answers.
inline int next()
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

void putch(char c)
{
	if (outpos == outbuf + sizeof outbuf)
		flush();
	*outpos++ = c;
}

void putnum(int32_t v)
{
	char digits[11], *p = digits + sizeof digits;
	uint32_t u = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
	do
		*--p = char('0' + u % 10);
	while (u /= 10);
	if (v < 0)
		*--p = '-';
	if (outbuf + sizeof outbuf - outpos < 11)
		flush();
	size_t len = size_t(digits + sizeof digits - p);
	memcpy(outpos, p, len);
	outpos += len;
}

// Reads the case count as "%d%c" does: white space, an optional sign, the
// digits, and then one character of any kind, which is discarded.
int32_t count()
{
	int c;
	while ((c = next()) != EOF && isspace(c))
		;
	if (c == EOF)
		fault(lastline(), "missing case count");
	unsigned long at = line;
	bool minus = c == '-';
	if (c == '-' || c == '+')
		c = next();
	if (c < '0' || c > '9')
		fault(at, "case count is not a decimal integer");
	int64_t x = 0;
	for (; c >= '0' && c <= '9'; c = next()) {
		x = x * 10 + (c - '0');
		if (x > int64_t(INT32_MAX) + minus)
			fault(at, "case count out of range");
	}
	return int32_t(minus ? -x : x);
}

}  // namespace

int main()
{
	char row[50];

	for (int32_t cases = count(); cases > 0; cases--) {
		int32_t best = 0, n, r = 0;
		if (next() == EOF)
			fault(lastline(), "input ends before a grid");
		// Rows are read until as many have come as the last one is long.
		do {
			unsigned long at = line;
			int32_t len = 0;
			int c;
			while ((c = next()) != '\n' && c != EOF) {
				if (len == 50)
					fault(at, "row longer than 50 characters");
				row[len++] = char(c);
			}
			if (c == EOF && len == 0)
				fault(lastline(), "input ends inside a grid");
			const void *nul = memchr(row, '\0', size_t(len));
			n = nul ? int32_t(static_cast<const char *>(nul) - row) : len;
			for (int32_t col = 0; col < n; col++)
				mat[r][col] = (signed char)row[col] - '0';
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

		putnum(best);
		putch('\n');
		if (cases != 1)
			putch('\n');
	}
	flush();
	return 0;
}
