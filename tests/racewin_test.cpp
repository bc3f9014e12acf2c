// SPDX-License-Identifier: MIT
// racewin's own tests: the winner at every boundary of the race and for
// random targets; the white space and the faults it reports, with every
// byte that is in no number; input across a block's end, read in pieces,
// or typed at a terminal; answers of both lengths across the output
// buffer's end; and damaged or random input, which ends in answers or one
// diagnostic.
#include "expect.hpp"
#include "robust.hpp"

#include <cstdint>
#include <random>

namespace {

const std::string program = RACEWIN_PATH;
const std::string vemo = "Vemo wins.\n", kruda = "Kruda wins.\n";

// Every product the race can reach below 2^32, and the first past it, with
// the player whose move makes it: Vemo's moves multiply by 9, Kruda's by 2, Vemo first.
struct Move {
	int64_t product;
	bool byvemo;
};
const Move moves[] = {
    {9, true},          {18, false},        {162, true},        {324, false},
    {2916, true},       {5832, false},      {52488, true},      {104976, false},
    {944784, true},     {1889568, false},   {17006112, true},   {34012224, false},
    {306110016, true},  {612220032, false}, {5509980288, true},
};

// The winner for target n is whoever makes the first product >= n.
const std::string &winner(uint32_t n)
{
	if (n <= 1)
		return kruda;
	for (const Move &m : moves)
		if (m.product >= n)
			return m.byvemo ? vemo : kruda;
	return kruda; // unreachable: the last product exceeds every target
}

TEST(Racewin, BoundariesOverTheWholeRange)
{
	std::vector<Case> cases = {
	    {"0\n", kruda}, {"1\n", kruda}, {"2\n", vemo},
	    {"325\n", vemo}, {"612220033\n", vemo}, {"4294967295\n", vemo},
	    {"0000000000000000000000009\n", vemo},
	};
	for (const Move &m : moves) {
		if (m.product > UINT32_MAX)
			break;
		const std::string &next = m.byvemo ? kruda : vemo;
		const std::string &self = m.byvemo ? vemo : kruda;
		cases.push_back({std::to_string(m.product - 1) + "\n", self});
		cases.push_back({std::to_string(m.product) + "\n", self});
		cases.push_back({std::to_string(m.product + 1) + "\n", next});
	}
	expect_cases(program, cases);
}

TEST(Racewin, AnyWhiteSpaceLayout)
{
	const std::string four = kruda + vemo + kruda + vemo;
	expect_cases(program, {
	    {"1 9 10 19\n", four},
	    {"1\n9\n10\n19\n", four},
	    {"\t1\r\n9\r\n\v10\f19", four},
	    {"", ""},
	    {"\n \n", ""},
	});
}

TEST(Racewin, ReportsFaultsAfterTheAnswersBeforeThem)
{
	const std::string bad = "not an unsigned decimal number";
	const std::string big = "number greater than 4294967295";
	expect_cases(program, {
	    fault("x\n", "", "racewin: line 1: " + bad),
	    fault("1 9\n-1\n", kruda + vemo, "racewin: line 2: " + bad),
	    fault("9\n\n+9\n", vemo, "racewin: line 3: " + bad),
	    fault("9 9.5\n", vemo, "racewin: line 1: " + bad),
	    fault("9\r\n10\r\n1e3\r\n", vemo + kruda, "racewin: line 3: " + bad),
	    fault(std::string("9\n\0", 3), vemo, "racewin: line 2: " + bad),
	    fault("9\n4294967296\n", vemo, "racewin: line 2: " + big),
	    fault("9 99999999999999999999999\n", vemo, "racewin: line 1: " + big),
	});
}

// A byte that is in no number, beside the digits, beside white space or
// above 0x7F, is a fault wherever it stands in a token, never a digit, a
// separator or the end of the input.
TEST(Racewin, ABadByteAnywhereInATokenIsAFault)
{
	expect_cases(program, bad_byte_cases("racewin", {"9\n", vemo}, " 9 9 9 9 9 9\n"), false,
	             false);
}

// The reader takes up to eight digits at a time where more than ten bytes
// are left in its buffer: numbers of every length, each followed by white space or
// by a byte next to the digits' range, with more input after them. The
// input's first token is read as its block arrives, a later one from
// within the buffer: each number is tried as both.
TEST(Racewin, DigitsAndTheByteAfterThemWithInputToFollow)
{
	const std::string rest = " 9 9 9 9 9\n";
	const std::string bad = "not an unsigned decimal number";
	const std::string big = "number greater than 4294967295";
	std::vector<Case> cases;
	for (std::string digits : {"0", "7", "10", "99", "325", "5832", "52489", "104976", "1889569",
	                           "34012224", "306110017", "4294967295", "4294967296", "9999999999",
	                           "42949672950", "00000000004294967295", "0000000000000000"}) {
		uint64_t value = std::stoull(digits);
		for (bool first : {true, false}) {
			const std::string before = first ? "" : "9\n", answered = first ? "" : vemo;
			const std::string at = first ? "racewin: line 1: " : "racewin: line 2: ";
			for (char space : {' ', '\n', '\t', '\r'})
				cases.push_back(value <= UINT32_MAX
				                    ? Case{before + digits + space + rest,
				                           answered + winner(uint32_t(value)) + repeat(vemo, 5)}
				                    : fault(before + digits + space + rest, answered, at + big));
			for (char other : {'/', ':', '\0', 'a', '\x80', '\xff'})
				cases.push_back(fault(before + digits + other + rest, answered,
				                      at + (value <= UINT32_MAX ? bad : big)));
		}
	}
	expect_cases(program, cases);
}

// Ctrl-D on an empty line, or a second one after text, ends the input;
// nothing typed after it is read.
TEST(Racewin, EndsAtCtrlDOnATerminal)
{
	expect_terminal(program, "9\n\x04" "9\n\x04", {"", vemo});
	expect_terminal(program, "9\x04\x04" "9\n\x04", {"", vemo});
	expect_terminal(program, "9 1\x04\x04" "9\n\x04", {"", vemo + kruda});
}

// What an earlier, longer read left in the buffer neither ends nor
// carries on a token that a later, shorter read ends in.
TEST(Racewin, StaleBytesPastAShortRead)
{
	SKIP_WITHOUT_PROC_SYSCALL();
	Outcome o = feed_in_pieces(program, {"1" + std::string(20, ' ') + "\n", "9 4294967295", "5\n"});
	EXPECT_EQ(o.out, kruda + vemo);
	EXPECT_EQ(o.err, "racewin: line 2: number greater than 4294967295\n");
	EXPECT_EQ(o.status, 1);
	expect_pieces_read_alone(program, "9 ");
}

// Many short answers from one block of input: six times the output buffer
// before the program reads again.
TEST(Racewin, OutputOfManyBuffersFromOneBlock)
{
	expect_cases(program, {{repeat("0\n", 40000), repeat(kruda, 40000)}}, true);
}

// Targets "9" and spaces, all on line 1.
Case head(size_t size)
{
	Case h{std::string(size % 2, ' '), ""};
	for (size_t i = 0; i < size / 2; i++) {
		h.input += "9 ";
		h.out += vemo;
	}
	return h;
}

TEST(Racewin, TokensAndLineEndsAcrossABlockEnd)
{
	expect_tails_across_a_block_end(program, head, {
	    {"162 18\r\n10\n", vemo + kruda + kruda},
	    {"4294967295\r\n", vemo},
	    fault("162 18\r\n1x\n", vemo + kruda, "racewin: line 2: not an unsigned decimal number"),
	    fault("4294967296\n", "", "racewin: line 1: number greater than 4294967295"),
	});
}

// Targets whose answers, of 12 bytes (Kruda's) and 11 (Vemo's), make
// size bytes (110 or more).
Case answers_of_size(size_t size)
{
	const size_t krudas = size % 11, vemos = (size - 12 * krudas) / 11;
	return {repeat("0\n", int(krudas)) + repeat("9\n", int(vemos)),
	        repeat(kruda, int(krudas)) + repeat(vemo, int(vemos))};
}

// Each answer begun with 1 to 12 bytes of room left in the output buffer,
// after answers of 11 and 12 bytes mixed. Many answers follow: any that
// went past the buffer's end would write over input not yet read.
TEST(Racewin, AnswerAcrossTheEndOfTheOutputBuffer)
{
	const Case tail = {repeat("0\n9\n", 1500), repeat(kruda + vemo, 1500)};
	std::vector<Case> cases;
	for (size_t before = 1; before <= kruda.size(); before++)
		for (const Case &across : {Case{"9 1\n", vemo + kruda}, Case{"1 9\n", kruda + vemo}})
			cases.push_back(across_the_output_buffer_end(answers_of_size(layer_buffer_size - before), before,
			                                             {across.input + tail.input, across.out + tail.out}));
	expect_cases(program, cases, true);
}

TEST(Racewin, OneBufferAndAByteInTwoWrites)
{
	expect_one_buffer_and_a_byte(program, answers_of_size(layer_buffer_size + 1));
}

TEST(Racewin, LargeInputInLargeWrites)
{
	expect_large_writes(program, repeat("9\n", 100000), repeat(vemo, 100000));
}

TEST(Racewin, AnswersWhileInputStaysOpen)
{
	expect_prompt_answers(program, {{"9\n", vemo}, {"10 1", kruda}, {"\n9\n", kruda + vemo}});
}

TEST(Racewin, FullDiskIsAnError)
{
	std::string large;
	for (int i = 0; i < 200000; i++)
		large += "4294967295\n";
	expect_full_disk_error(program, "racewin", "9\n", large);
}

TEST(Racewin, RandomTargetsMatchTheListOfProducts)
{
	std::mt19937_64 rng(20261218);
	std::string input, expected;
	for (int i = 0; i < 100000; i++) {
		int bits = int(rng() % 33); // as many targets of each magnitude
		uint32_t n = bits == 0 ? 0 : uint32_t((rng() >> 32) >> (32 - bits));
		input += std::to_string(n) + (i % 7 ? " " : "\n");
		expected += winner(n);
	}
	Outcome o = run(program, input, 60s);
	EXPECT_EQ(o.err, "");
	EXPECT_EQ(o.status, 0);
	EXPECT_TRUE(same_bytes(o.out, expected));
}

TEST(Racewin, AnyInputEndsInAnswersOrOneDiagnostic)
{
	const std::vector<std::string> seeds = {
	    "0 1 9 10 18 19\n162 163 325\n4294967295\n",
	    "612220032\r\n612220033\t5832 5833\n",
	};
	for (const std::string &input : robustness_inputs(seeds, 3)) {
		Outcome o = run(program, input, 10s);
		ASSERT_TRUE(well_behaved("racewin", o)) << testing::PrintToString(input);

		std::string expected;
		unsigned long faultline = 0;
		for (const Token &t : tokens(input)) {
			uint32_t n;
			if (!unsigned32(t.text, &n)) {
				faultline = t.line;
				break;
			}
			expected += winner(n);
		}
		ASSERT_EQ(o.out, expected) << testing::PrintToString(input);
		ASSERT_TRUE(ended_at("racewin", o, faultline)) << testing::PrintToString(input);
	}
}

} // namespace
