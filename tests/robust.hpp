// SPDX-License-Identifier: MIT
// Robustness checks: seeded damage to valid inputs, random bytes, and the
// contract every program keeps on any input.
#pragma once

#include "process.hpp"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

// One to four random kinds of damage to a valid input.
inline std::string mutate(std::string s, std::mt19937 &rng)
{
	auto pick = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
	const char *const inserts[] = {"\0", "\r", "-", "+", "\n", " ", "\r\n", "9",
	                               "99999999999999999999", "4294967296", "2147483648",
	                               "-2147483649", "0"};
	for (int times = 1 + int(rng() % 4); times-- > 0;) {
		size_t at = pick(s.size() + 1);
		switch (rng() % 8) {
		case 0: // drop bytes
			s.erase(at, 1 + pick(3));
			break;
		case 1: // flip a bit
			if (!s.empty())
				s[pick(s.size())] ^= char(1 << (rng() % 8));
			break;
		case 2: // duplicate a stretch
			s.insert(at, s.substr(at, 1 + pick(40)));
			break;
		case 3: // cut short
			s.resize(at);
			break;
		case 4: { // a short token of trouble
			const char *t = inserts[pick(std::size(inserts))];
			s.insert(at, t[0] ? std::string(t) : std::string(1, '\0'));
			break;
		}
		case 5: // a long run of digits
			s.insert(at, std::string(1 + pick(40), char('0' + pick(10))));
			break;
		case 6: // a long row
			s.insert(at, std::string(49 + pick(30), "1a0"[pick(3)]) + "\n");
			break;
		default: // a random byte
			s.insert(at, 1, char(rng()));
			break;
		}
	}
	return s;
}

// Random bytes, some of any value and some from the characters the inputs
// are made of, so that they reach past the first token.
inline std::string random_bytes(std::mt19937 &rng)
{
	static const char alphabet[] = "0123456789 \n\r\t-+01\n\n";
	std::string s(rng() % 200, '\0');
	bool any = rng() % 2;
	for (char &c : s)
		c = any ? char(rng()) : alphabet[rng() % (sizeof alphabet - 1)];
	return s;
}

// The inputs for one program's robustness check: many damaged copies of
// its seeds, and random strings, five to one. There are 3000, or as many
// as ROBUSTNESS_INPUTS says: the cross builds' runs under emulation take
// fewer, since every run there starts an emulator.
inline std::vector<std::string> robustness_inputs(const std::vector<std::string> &seeds,
                                                  unsigned seed)
{
	const char *given = std::getenv("ROBUSTNESS_INPUTS");
	const size_t count = given && std::atoi(given) > 0 ? size_t(std::atoi(given)) : 3000;
	std::mt19937 rng(seed);
	std::vector<std::string> inputs;
	for (size_t i = 0; i < count - count / 6; i++)
		inputs.push_back(mutate(seeds[i % seeds.size()], rng));
	while (inputs.size() < count)
		inputs.push_back(random_bytes(rng));
	return inputs;
}

// Whatever the input, the program ends by itself: status 0 with nothing on
// standard error, or status 1 with one line "<name>: ..." there.
inline testing::AssertionResult well_behaved(const std::string &name, const Outcome &o)
{
	if (o.timedout)
		return testing::AssertionFailure() << "did not end in time";
	if (o.status == 0 && o.err.empty())
		return testing::AssertionSuccess();
	if (o.status == 1 && o.err.rfind(name + ": ", 0) == 0 &&
	    o.err.find('\n') == o.err.size() - 1)
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "status " << o.status << ", standard error "
	                                   << testing::PrintToString(o.err);
}

// How the run ended matches the model: status 0 when the model finds no
// fault (faultline 0), else status 1 with the diagnostic on that line.
inline testing::AssertionResult ended_at(const std::string &name, const Outcome &o,
                                         unsigned long faultline)
{
	if (o.status != (faultline ? 1 : 0))
		return testing::AssertionFailure() << "status " << o.status << ", fault line " << faultline;
	if (faultline && o.err.rfind(name + ": line " + std::to_string(faultline) + ": ", 0) != 0)
		return testing::AssertionFailure() << "expected line " << faultline << ", got " << o.err;
	return testing::AssertionSuccess();
}

// How the input splits into white-space separated tokens, with the line
// each stands on, and the line on which the input ends.
struct Token {
	std::string text;
	unsigned long line;
};

inline std::vector<Token> tokens(const std::string &input)
{
	std::vector<Token> all;
	unsigned long line = 1;
	const std::string space = " \t\n\v\f\r";
	for (size_t i = 0; i < input.size();) {
		if (space.find(input[i]) != std::string::npos) {
			line += input[i++] == '\n';
			continue;
		}
		size_t end = input.find_first_of(space, i);
		end = end == std::string::npos ? input.size() : end;
		all.push_back({input.substr(i, end - i), line});
		i = end;
	}
	return all;
}

inline unsigned long last_line(const std::string &input)
{
	unsigned long newlines = 0;
	for (char c : input)
		newlines += c == '\n';
	return newlines + 1 - (!input.empty() && input.back() == '\n');
}

// The value of a token that is an unsigned 32-bit decimal number.
inline bool unsigned32(const std::string &token, uint32_t *v)
{
	if (token.empty() || token.find_first_not_of("0123456789") != std::string::npos)
		return false;
	size_t digits = token.find_first_not_of('0');
	if (digits == std::string::npos)
		return *v = 0, true;
	if (token.size() - digits > 10 || std::stoull(token.substr(digits)) > UINT32_MAX)
		return false;
	*v = uint32_t(std::stoull(token.substr(digits)));
	return true;
}
