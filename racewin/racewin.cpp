// racewin: for each target n on standard input, name the winner of the race
// in which Vemo multiplies a product starting at 1 by 9, Kruda by 2, in
// turn, Vemo first, and whoever brings the product to n or beyond wins.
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
			fprintf(stderr, "racewin: write error: %s\n", strerror(errno));
			exit(1);
		}
		p += n;
	}
	outpos = outbuf;
}

[[noreturn]] void fault(unsigned long at, const char *what)
{
	flush();
	fprintf(stderr, "racewin: line %lu: %s\n", at, what);
	exit(1);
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
		fprintf(stderr, "racewin: read error: %s\n", strerror(errno));
		exit(1);
	}
	if (n == 0) {
		ateof = true;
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

// Reads one number into *v; returns false when the input ends first.
bool number(uint32_t *v)
{
	int c;
	while ((c = next()) != EOF && space(c))
		line += c == '\n';
	if (c == EOF)
		return false;
	uint64_t x = 0;
	do {
		if (c < '0' || c > '9')
			fault(line, "not an unsigned decimal number");
		x = x * 10 + unsigned(c - '0');
		// The digits that follow within the buffer, without next()'s checks.
		const char *p = inpos;
		while (p < inend && x <= UINT32_MAX && unsigned(*p - '0') < 10)
			x = x * 10 + unsigned(*p++ - '0');
		inpos = p;
		if (x > UINT32_MAX)
			fault(line, "number greater than 4294967295");
	} while ((c = next()) != EOF && !space(c));
	line += c == '\n';
	*v = uint32_t(x);
	return true;
}

void putstr(const char *s, size_t len)
{
	if (size_t(outbuf + sizeof outbuf - outpos) < len)
		flush();
	memcpy(outpos, s, len);
	outpos += len;
}

}  // namespace

int main()
{
	static const char vemo[] = "Vemo wins.\n", kruda[] = "Kruda wins.\n";
	uint32_t n;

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
	flush();
	return 0;
}
