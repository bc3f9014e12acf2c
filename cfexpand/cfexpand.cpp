// cfexpand: for each pair of unsigned 32-bit numbers n d on standard input,
// write the continued fraction of n/d as one line "[a0;a1,...,ak]".
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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
			fprintf(stderr, "cfexpand: write error: %s\n", strerror(errno));
			exit(1);
		}
		p += n;
	}
	outpos = outbuf;
}

[[noreturn]] void fault(unsigned long at, const char *what)
{
	flush();
	fprintf(stderr, "cfexpand: line %lu: %s\n", at, what);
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
// buffer of input still costs one write, not one per line.
int refill()
{
	flush();
	ssize_t n;
	while ((n = read(STDIN_FILENO, inbuf, sizeof inbuf)) < 0 && errno == EINTR)
		;
	if (n < 0) {
		fprintf(stderr, "cfexpand: read error: %s\n", strerror(errno));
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

// White space as isspace() has it in the C locale, without a call per byte.
inline bool space(int c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

inline int next()
{
	if (inpos < inend)
		return (unsigned char)*inpos++;
	return ateof ? EOF : refill();
}

// Reads one number into *v and the line it stands on into *at; returns
// false when the input ends first.
bool number(uint32_t *v, unsigned long *at)
{
	int c;
	while ((c = next()) != EOF && space(c))
		line += c == '\n';
	if (c == EOF)
		return false;
	*at = line;
	uint64_t x = 0;
	do {
		if (c < '0' || c > '9')
			fault(*at, "not an unsigned decimal number");
		x = x * 10 + unsigned(c - '0');
		// The digits that follow within the buffer, without next()'s checks.
		const char *p = inpos;
		while (p < inend && x <= UINT32_MAX && unsigned(*p - '0') < 10)
			x = x * 10 + unsigned(*p++ - '0');
		inpos = p;
		if (x > UINT32_MAX)
			fault(*at, "number greater than 4294967295");
	} while ((c = next()) != EOF && !space(c));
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

void putnum(uint32_t v)
{
	char digits[10], *p = digits + sizeof digits;
	do
		*--p = char('0' + v % 10);
	while (v /= 10);
	if (outbuf + sizeof outbuf - outpos < 10)
		flush();
	size_t len = size_t(digits + sizeof digits - p);
	memcpy(outpos, p, len);
	outpos += len;
}

}  // namespace

int main()
{
	uint32_t n, d;
	unsigned long at;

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
	flush();
	return 0;
}
