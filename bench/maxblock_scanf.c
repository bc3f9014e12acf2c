/* SPDX-License-Identifier: MIT */
/* maxblock as plain C: the same reading and search with scanf, fgets and printf. */
#include <stdio.h>
#include <string.h>

/* Each grid's rows are read until their count reaches the last row's length, then every rectangle
   in it is tried for the largest zero-free area. */
int mat[50][50];

int main(void)
{
	int cases;
	char ch, line[64];
	if (scanf("%d%c", &cases, &ch) < 1)
		return 0;
	while (cases > 0) {
		int best = 0, n, r = 0;
		if (scanf("%c", &ch) != 1)
			return 1;
		do {
			if (!fgets(line, sizeof line, stdin))
				return 1;
			line[strcspn(line, "\n")] = '\0';
			n = (int)strlen(line);
			for (int c = 0; c < n; c++)
				mat[r][c] = (signed char)line[c] - '0';
			r++;
		} while (r < n);
		for (int t = 0; t < n; t++)
			for (int l = 0; l < n; l++)
				for (int h = 0; t + h < n; h++) {
					/* Area carries over as w grows, each column adding h + 1 cells: with h = 1,
					   two whole columns give 4. */
					int area = 0, whole = 1;
					for (int w = 0; l + w < n && whole; w++) {
						for (int k = 0; k <= h && whole; k++)
							if (mat[t + k][l + w] != 0)
								area++;
							else
								whole = 0;
						/* A column broken by a zero leaves a partial count, so it must not reach
						   best. */
						if (whole && area > best)
							best = area;
					}
				}
		printf("%d\n", best);
		if (cases != 1)
			printf("\n");
		cases--;
	}
	return 0;
}
