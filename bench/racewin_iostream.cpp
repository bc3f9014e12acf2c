// SPDX-License-Identifier: MIT
// racewin as plain C++: the same loop with iostreams, unsynchronised.
#include <cstdint>
#include <iostream>

int main()
{
	std::ios::sync_with_stdio(false);
	std::cin.tie(nullptr);
	unsigned long rn;
	while (std::cin >> rn) {
		int64_t n = uint32_t(rn), p = 1;
		bool vemo = false;
		while (p < n) {
			if (vemo) {
				p = p * 2;
				vemo = false;
			} else {
				p = p * 9;
				vemo = true;
			}
		}
		std::cout << (vemo ? "Vemo wins.\n" : "Kruda wins.\n");
	}
	return 0;
}
