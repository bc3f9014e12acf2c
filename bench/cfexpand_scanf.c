/* SPDX-License-Identifier: MIT */
/* cfexpand as plain C: the same loop with scanf and printf. */
#include <stdint.h>
#include <stdio.h>

int main(void)
{
	unsigned long rn, rd;
	while (scanf("%lu%lu", &rn, &rd) == 2) {
		uint32_t n = (uint32_t)rn, d = (uint32_t)rd, q = n / d;
		printf("[%lu;", (unsigned long)q);
		n = n - d * q;
		while (n != 1) {
			uint32_t t = n;
			n = d;
			d = t;
			q = n / d;
			printf("%lu,", (unsigned long)q);
			n = n - d * q;
		}
		printf("%lu]\n", (unsigned long)d);
	}
	return 0;
}
