/* SPDX-License-Identifier: MIT */
/* The floor under cfexpand's time: Euclid's divisions of the same pairs,
 * read into memory first and timed alone. Prints the seconds the divisions
 * took, and a sum of the quotients so that none can be left out. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(void)
{
	size_t cap = 1 << 20, len = 0;
	uint32_t *pairs = malloc(cap * sizeof *pairs);
	unsigned long n, d;
	while (pairs && scanf("%lu %lu", &n, &d) == 2) {
		if (len + 2 > cap)
			pairs = realloc(pairs, (cap *= 2) * sizeof *pairs);
		if (pairs) {
			pairs[len++] = (uint32_t)n;
			pairs[len++] = (uint32_t)d;
		}
	}
	if (!pairs)
		return 1;
	struct timespec t0, t1;
	uint64_t sum = 0;
	clock_gettime(CLOCK_MONOTONIC, &t0);
	for (size_t i = 0; i < len; i += 2) {
		uint32_t a = pairs[i], b = pairs[i + 1];
		sum += a / b;
		a %= b;
		while (a != 0) {
			uint32_t r = b % a;
			sum += b / a;
			b = a;
			a = r;
		}
	}
	clock_gettime(CLOCK_MONOTONIC, &t1);
	printf("%.4f %llu\n", (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9,
	       (unsigned long long)sum);
	return 0;
}
