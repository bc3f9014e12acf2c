// SPDX-License-Identifier: MIT
// cfexpand's own tests: the expansions, over the 32-bit range and checked
// by folding them back; the white space and the faults it reports, with
// every byte that is in no number; input across a block's end, read in
// pieces, or typed at a terminal; answers across the output buffer's end;
// and damaged or random input, which ends in answers or one diagnostic.
#include "expect.hpp"
#include "robust.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <sstream>
#include <vector>

namespace {

const std::string program = CFEXPAND_PATH;

TEST(Cfexpand, ExpandsEachPair)
{
	expect_cases(program, {
	    {"43 19\n", "[2;3,1,4]\n"},
	    {"3 7\n", "[0;2,3]\n"},
	    {"3 2\n", "[1;2]\n"},
	    {"1 2\n", "[0;2]\n"},
	    {"13 8\n", "[1;1,1,1,2]\n"},
	    {"99 70\n", "[1;2,2,2,2,2]\n"},
	    // the ends of the 32-bit range
	    {"4294967295 2\n", "[2147483647;2]\n"},
	    {"1 4294967295\n", "[0;4294967295]\n"},
	    {"4294967295 4294967294\n", "[1;4294967294]\n"},
	    {"4294967294 4294967295\n", "[0;1,4294967294]\n"},
	    // consecutive Fibonacci numbers: the longest line in 32 bits, and
	    // the same pair the other way round
	    {"1836311903 2971215073\n", "[0;" + repeat("1,", 44) + "2]\n"},
	    {"2971215073 1836311903\n", "[1;" + repeat("1,", 43) + "2]\n"},
	    {"000000000000000000004294967295 0002\n", "[2147483647;2]\n"},
	    // a number longer than the program's input buffer
	    {std::string(200000, '0') + "43 19\n", "[2;3,1,4]\n"},
	    // values not in lowest terms, and whole numbers
	    {"6 4\n", "[1;2]\n"},
	    {"13 26\n", "[0;2]\n"},
	    {"5 1\n", "[5]\n"},
	    {"0 7\n", "[0]\n"},
	    {"100 10\n", "[10]\n"},
	    {"0 1\n", "[0]\n"},
	    {"4294967295 1\n", "[4294967295]\n"},
	    {"4294967295 4294967295\n", "[1]\n"},
	    {"86 38\n", "[2;3,1,4]\n"},
	});
}

TEST(Cfexpand, AnyWhiteSpaceLayout)
{
	const char *three = "[2;3,1,4]\n[0;2,3]\n[1;2]\n";
	expect_cases(program, {
	    {"43 19\n3 7\n3 2\n", three},
	    {"43 19 3 7 3 2\n", three},
	    {"43\n19\n3\n7\n3\n2\n", three},
	    {"\t43\t19\n3\t\t7 \t3 2\t\n", three},
	    {"43 19\r\n3 7\r\n3 2\r\n", three},
	    {"43 19\n3 7\n3 2", three},
	    {"\n\n  43 19\v3 7\f3\r2\n\n\n", three},
	    {"", ""},
	    {" \n\t\r\n", ""},
	});
}

TEST(Cfexpand, ReportsFaultsAfterTheAnswersBeforeThem)
{
	const std::string bad = "not an unsigned decimal number";
	const std::string big = "number greater than 4294967295";
	expect_cases(program, {
	    fault("x", "", "cfexpand: line 1: " + bad),
	    fault("1 2\n3 -1\n", "[0;2]\n", "cfexpand: line 2: " + bad),
	    fault("1 2\n+3 1\n", "[0;2]\n", "cfexpand: line 2: " + bad),
	    fault("1 2\n\n1.5 2\n", "[0;2]\n", "cfexpand: line 3: " + bad),
	    fault("1 2 3 4\n5\n12abc 1\n", "[0;2]\n[0;1,3]\n", "cfexpand: line 3: " + bad),
	    fault("1 2\r\n3 4\r\n5 z\r\n", "[0;2]\n[0;1,3]\n", "cfexpand: line 3: " + bad),
	    fault(std::string("1 2\n3\0 4\n", 9), "[0;2]\n", "cfexpand: line 2: " + bad),
	    fault("1 2\n4294967296 3\n", "[0;2]\n", "cfexpand: line 2: " + big),
	    fault("1 2 3\n99999999999999999999999\n", "[0;2]\n", "cfexpand: line 2: " + big),
	    fault("1 2\n3 0\n", "[0;2]\n", "cfexpand: line 2: denominator is 0"),
	    fault("1 2\n3\n0\n", "[0;2]\n", "cfexpand: line 3: denominator is 0"),
	    fault("0 0", "", "cfexpand: line 1: denominator is 0"),
	    fault("1 2\n3", "[0;2]\n", "cfexpand: line 2: numerator without a denominator"),
	    fault("1 2\n3\n", "[0;2]\n", "cfexpand: line 2: numerator without a denominator"),
	    fault("1 2\n3\n\n  \n", "[0;2]\n", "cfexpand: line 4: numerator without a denominator"),
	    fault("7", "", "cfexpand: line 1: numerator without a denominator"),
	});
}

// A byte that is in no number, beside the digits, beside white space or
// above 0x7F, is a fault wherever it stands in a token, never a digit, a
// separator or the end of the input.
TEST(Cfexpand, ABadByteAnywhereInATokenIsAFault)
{
	expect_cases(program, bad_byte_cases("cfexpand", {"1 2\n", "[0;2]\n"}, " 2 3 4 5 6 7 8 9\n"),
	             false, false);
}

// Ctrl-D on an empty line, or a second one after text, ends the input;
// nothing typed after it is read.
TEST(Cfexpand, EndsAtCtrlDOnATerminal)
{
	expect_terminal(program, "43 19\n\x04" "3 7\n\x04", {"", "[2;3,1,4]\n"});
	expect_terminal(program, "43 19\x04\x04" "3 7\n\x04", {"", "[2;3,1,4]\n"});
	expect_terminal(program, "43\x04\x04" "19\n\x04",
	                fault("", "", "cfexpand: line 1: numerator without a denominator"));
}

// What an earlier, longer read left in the buffer neither ends nor
// carries on a token that a later, shorter read ends in.
TEST(Cfexpand, StaleBytesPastAShortRead)
{
	SKIP_WITHOUT_PROC_SYSCALL();
	expect_pieces_read_alone(program, "1 2 ");
}

// Pairs "1 2" and spaces, all on line 1.
Case head(size_t size)
{
	Case h{std::string(size % 4, ' '), ""};
	for (size_t i = 0; i < size / 4; i++) {
		h.input += "1 2 ";
		h.out += "[0;2]\n";
	}
	return h;
}

TEST(Cfexpand, TokensAndLineEndsAcrossABlockEnd)
{
	const std::string bad = "not an unsigned decimal number";
	expect_tails_across_a_block_end(program, head, {
	    {"43 19\r\n9 4\n", "[2;3,1,4]\n[2;4]\n"},
	    {"4294967295 2\r\n", "[2147483647;2]\n"},
	    fault("43 19\r\n9\r\n", "[2;3,1,4]\n", "cfexpand: line 2: numerator without a denominator"),
	    fault("43 19\r\n9 x\n", "[2;3,1,4]\n", "cfexpand: line 2: " + bad),
	    fault("4294967296 1\n", "", "cfexpand: line 1: number greater than 4294967295"),
	});
}

// The longest line in 32 bits: 94 bytes, 46 terms of one digit each.
const Case longest = {"1836311903 2971215073\n", "[0;" + repeat("1,", 44) + "2]\n"};

// Pairs whose lines make size bytes (200 or more): lines of 94 bytes, then
// 4 ("[5]") and 5 ("[10]") to make up the rest.
Case lines_of_size(size_t size)
{
	const Case four = {"5 1\n", "[5]\n"}, five = {"10 1\n", "[10]\n"};
	const int longs = int((size - 200) / longest.out.size());
	const size_t rest = size - size_t(longs) * longest.out.size();
	const int fours = int(rest * 4 % 5), fives = int(rest - 4 * size_t(fours)) / 5;
	return {repeat(longest.input, longs) + repeat(four.input, fours) + repeat(five.input, fives),
	        repeat(longest.out, longs) + repeat(four.out, fours) + repeat(five.out, fives)};
}

// Lines begun at every byte of their length before the end of the output
// buffer: the longest line, and one that ends in a ten-digit term. Many
// lines after them, so that any that went past the buffer's end would
// write over input not yet read.
TEST(Cfexpand, AnswerAcrossTheEndOfTheOutputBuffer)
{
	const Case widest = {"4294967294 4294967295\n", "[0;1,4294967294]\n"};
	const Case tail = {repeat(longest.input, 450), repeat(longest.out, 450)};
	std::vector<Case> cases;
	for (const Case *across : {&longest, &widest})
		for (size_t before = 1; before <= across->out.size(); before++)
			cases.push_back(across_the_output_buffer_end(lines_of_size(layer_buffer_size - before), before,
			                                             {across->input + tail.input, across->out + tail.out}));
	expect_cases(program, cases, true);
}

TEST(Cfexpand, OneBufferAndAByteInTwoWrites)
{
	expect_one_buffer_and_a_byte(program, lines_of_size(layer_buffer_size + 1));
}

TEST(Cfexpand, LargeInputInLargeWrites)
{
	expect_large_writes(program, repeat("43 19\n", 50000), repeat("[2;3,1,4]\n", 50000));
}

TEST(Cfexpand, AnswersWhileInputStaysOpen)
{
	expect_prompt_answers(program, {{"43 19\n", "[2;3,1,4]\n"},
	                                {"3 7 3", "[0;2,3]\n"},
	                                {" 2\n", "[1;2]\n"}});
}

TEST(Cfexpand, FullDiskIsAnError)
{
	std::string large;
	for (int i = 0; i < 100000; i++)
		large += "2971215073 1836311903\n";
	expect_full_disk_error(program, "cfexpand", "43 19\n", large);
}

// Folds "[a0;a1,...,ak]" back into p/q, checking the shape of the terms:
// every term after the first at least 1 and the last at least 2. The value
// of a correct expansion never leaves 32 bits.
bool fold(const std::string &line, uint64_t *p, uint64_t *q, std::string *why)
{
	std::vector<uint64_t> terms;
	if (line.size() < 3 || line.front() != '[' || line.back() != ']')
		return *why = "not bracketed", false;
	std::string body = line.substr(1, line.size() - 2);
	size_t semi = body.find(';');
	std::string rest = semi == std::string::npos ? "" : body.substr(semi + 1);
	std::string first = body.substr(0, semi);
	if (semi != std::string::npos && rest.empty())
		return *why = "no term after ';'", false;
	std::istringstream terms_in(first + (rest.empty() ? "" : "," + rest));
	for (std::string t; std::getline(terms_in, t, ',');) {
		if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos)
			return *why = "bad term '" + t + "'", false;
		terms.push_back(std::stoull(t));
	}
	for (size_t i = 1; i < terms.size(); i++)
		if (terms[i] < 1)
			return *why = "term below 1 after the first", false;
	if (terms.size() > 1 && terms.back() < 2)
		return *why = "last term below 2", false;
	*p = terms.back();
	*q = 1;
	for (size_t i = terms.size() - 1; i-- > 0;) {
		uint64_t np = terms[i] * *p + *q;
		*q = *p;
		*p = np;
		if (*p > UINT32_MAX)
			return *why = "value leaves 32 bits", false;
	}
	return true;
}

// The output is exactly one line per pair, each folding back to the pair's
// value in lowest terms.
testing::AssertionResult expansions_of(const std::vector<std::pair<uint32_t, uint32_t>> &pairs,
                                       const std::string &out)
{
	std::istringstream lines(out);
	std::string line;
	size_t i = 0;
	for (; std::getline(lines, line); i++) {
		if (i == pairs.size())
			return testing::AssertionFailure() << "more lines than pairs";
		auto [n, d] = pairs[i];
		uint64_t g = std::gcd(uint64_t(n), uint64_t(d));
		uint64_t p, q;
		std::string why;
		if (!fold(line, &p, &q, &why) || p != n / g || q != d / g)
			return testing::AssertionFailure() << n << " " << d << " gave " << line << " " << why;
	}
	if (i != pairs.size())
		return testing::AssertionFailure() << i << " lines for " << pairs.size() << " pairs";
	if (!out.empty() && out.back() != '\n')
		return testing::AssertionFailure() << "no newline after the last line";
	return testing::AssertionSuccess();
}

TEST(Cfexpand, RandomPairsFoldBackToTheirValue)
{
	std::mt19937_64 rng(20261218);
	std::vector<std::pair<uint32_t, uint32_t>> pairs;
	uint64_t fib[48] = {0, 1};
	for (int i = 2; i < 48; i++)
		fib[i] = fib[i - 1] + fib[i - 2];
	for (int i = 2; i < 47; i++) {
		pairs.push_back({uint32_t(fib[i + 1]), uint32_t(fib[i])});
		pairs.push_back({uint32_t(fib[i]), uint32_t(fib[i + 1])});
	}
	for (uint64_t a : {fib[47] - 1, fib[47], fib[47] + 1})
		for (uint64_t b : {fib[46] - 1, fib[46], fib[46] + 1})
			pairs.push_back({uint32_t(a), uint32_t(b)});
	auto any = [&] { return uint32_t(rng()); };
	auto small = [&] { return uint32_t(rng() % 100); };
	for (int i = 0; i < 60000; i++) {
		uint32_t n, d;
		switch (i % 4) {
		case 0: n = any(), d = any(); break;
		case 1: n = any() >> (rng() % 32), d = any() >> (rng() % 32); break;
		case 2: n = small(), d = small(); break;
		default: d = 1 + any() % 1000, n = d * (1 + small()); break; // whole values
		}
		pairs.push_back({n, d == 0 ? 1 : d});
	}

	std::string input;
	for (auto [n, d] : pairs)
		input += std::to_string(n) + (rng() % 2 ? " " : "\n") + std::to_string(d) + "\n";
	Outcome o = run(program, input, 60s);
	ASSERT_EQ(o.status, 0);
	ASSERT_EQ(o.err, "");

	EXPECT_TRUE(expansions_of(pairs, o.out));
}

TEST(Cfexpand, AnyInputEndsInAnswersOrOneDiagnostic)
{
	const std::vector<std::string> seeds = {
	    "43 19\n3 7\n3 2\n1 2\n13 8 99 70\n",
	    "2971215073 1836311903\r\n6 4\t5 1\n0 7",
	    "4294967295 2\n1 4294967295\n\n0000000009 00010\n",
	};
	for (const std::string &input : robustness_inputs(seeds, 1)) {
		Outcome o = run(program, input, 10s);
		ASSERT_TRUE(well_behaved("cfexpand", o)) << testing::PrintToString(input);

		// The pairs answered and the line of the fault, if any.
		std::vector<Token> t = tokens(input);
		std::vector<std::pair<uint32_t, uint32_t>> pairs;
		unsigned long faultline = 0;
		for (size_t i = 0; i < t.size() && !faultline; i += 2) {
			uint32_t n, d;
			if (!unsigned32(t[i].text, &n))
				faultline = t[i].line;
			else if (i + 1 == t.size())
				faultline = last_line(input);
			else if (!unsigned32(t[i + 1].text, &d) || d == 0)
				faultline = t[i + 1].line;
			else
				pairs.push_back({n, d});
		}
		ASSERT_TRUE(ended_at("cfexpand", o, faultline)) << testing::PrintToString(input);
		ASSERT_TRUE(expansions_of(pairs, o.out)) << testing::PrintToString(input);
	}
}

} // namespace
