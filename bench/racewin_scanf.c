/* SPDX-License-Identifier: MIT */
/* racewin as plain C: the same loop with scanf and printf. */
#include <stdint.h>
#include <stdio.h>

int main(void)
{
	unsigned long rn;
	while (scanf("%lu", &rn) == 1) {
		int64_t n = (uint32_t)rn, p = 1;
		int vemo = 0;
		while (p < n) {
			if (vemo) {
				p = p * 2;
				vemo = 0;
			} else {
				p = p * 9;
				vemo = 1;
			}
		}
		printf(vemo ? "Vemo wins.\n" : "Kruda wins.\n");
	}
	return 0;
}
