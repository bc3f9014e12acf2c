/* SPDX-License-Identifier: MIT */
/* Seeded benchmark inputs on standard output:
 *   generate cfexpand N SEED      N coprime pairs of 32-bit numbers, d >= 2
 *   generate racewin N SEED       N 32-bit targets
 *   generate maxblock-full N      N grids of 50 by 50 filled cells
 *   generate maxblock-small N SEED  N grids of side 1 to 6, random cells
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static uint64_t state;

static uint32_t next(void) /* splitmix64 */
{
	uint64_t z = (state += 0x9e3779b97f4a7c15u);
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
	z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
	return (uint32_t)((z ^ (z >> 31)) >> 32);
}

static uint32_t gcd(uint32_t a, uint32_t b)
{
	while (b) {
		uint32_t t = a % b;
		a = b;
		b = t;
	}
	return a;
}

int main(int argc, char **argv)
{
	if (argc < 3) {
		fprintf(stderr, "usage: generate cfexpand|racewin|maxblock-full|maxblock-small N [SEED]\n");
		return 2;
	}
	long n = atol(argv[2]);
	state = argc > 3 ? strtoull(argv[3], NULL, 10) : 1;
	if (!strcmp(argv[1], "cfexpand")) {
		for (long i = 0; i < n;) {
			uint32_t a = next(), b = next();
			if (b >= 2 && gcd(a, b) == 1) {
				printf("%u %u\n", a, b);
				i++;
			}
		}
	} else if (!strcmp(argv[1], "racewin")) {
		for (long i = 0; i < n; i++)
			printf("%u\n", next());
	} else if (!strcmp(argv[1], "maxblock-full")) {
		printf("%ld\n", n);
		for (long i = 0; i < n; i++) {
			putchar('\n');
			for (int r = 0; r < 50; r++)
				printf("%.50s\n", "11111111111111111111111111111111111111111111111111");
		}
	} else if (!strcmp(argv[1], "maxblock-small")) {
		printf("%ld\n", n);
		for (long i = 0; i < n; i++) {
			int side = 1 + (int)(next() % 6);
			putchar('\n');
			for (int r = 0; r < side; r++) {
				for (int c = 0; c < side; c++)
					putchar(next() % 4 ? '1' : '0');
				putchar('\n');
			}
		}
	} else {
		fprintf(stderr, "generate: unknown input kind %s\n", argv[1]);
		return 2;
	}
	return ferror(stdout) || fclose(stdout) ? 1 : 0;
}
