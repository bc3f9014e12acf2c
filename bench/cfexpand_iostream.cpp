// SPDX-License-Identifier: MIT
// cfexpand as plain C++: the same loop with iostreams, unsynchronised.
#include <cstdint>
#include <iostream>

int main()
{
	std::ios::sync_with_stdio(false);
	std::cin.tie(nullptr);
	unsigned long rn, rd;
	while (std::cin >> rn >> rd) {
		uint32_t n = uint32_t(rn), d = uint32_t(rd), q = n / d;
		std::cout << '[' << q << ';';
		n = n - d * q;
		while (n != 1) {
			uint32_t t = n;
			n = d;
			d = t;
			q = n / d;
			std::cout << q << ',';
			n = n - d * q;
		}
		std::cout << d << "]\n";
	}
	return 0;
}
