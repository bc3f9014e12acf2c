// SPDX-License-Identifier: MIT
// maxblock's own tests: the answers, against a model of the search; the
// case count read as "%d%c", CRLF, NUL and ragged rows; the faults it
// reports; input across a block's end or typed at a terminal; answers
// across the output buffer's end; what it gives back of a seekable input;
// and damaged or random input, which ends in answers or one diagnostic.
#include "expect.hpp"
#include "robust.hpp"

#include <algorithm>
#include <random>
#include <vector>

namespace {

const std::string program = MAXBLOCK_PATH;

std::string crlf(const std::string &lf)
{
	std::string r;
	for (char c : lf)
		r += c == '\n' ? std::string("\r\n") : std::string(1, c);
	return r;
}

std::string rows(int n, const std::string &row)
{
	std::string r;
	for (int i = 0; i < n; i++)
		r += row + "\n";
	return r;
}

const std::vector<Case> answers = {
    {"2\n\n011\n011\n011\n\n0\n", "6\n\n0\n"},
    {"1\n\n1\n", "1\n"},
    {"1\n\n111\n111\n111\n", "9\n"},
    {"1\n\n101\n111\n101\n", "3\n"},
    {"3\n\n11\n11\n\n01\n10\n\n000\n000\n000\n", "4\n\n1\n\n0\n"},
    // any character but '0' is a filled cell, bytes above 127 included
    {"1\n\nab\n0c\n", "2\n"},
    {"1\n\n\xff\x80\n \t\n", "4\n"},
    // ragged rows: reading stops once as many rows as the last one is long
    {"1\n\n111\n11\n", "4\n"},
    {"1\n\n1111\n1\n", "1\n"},
    // a smaller grid leaves the larger one's outer cells unsearched
    {"2\n\n111\n111\n111\n\n00\n00\n", "9\n\n0\n"},
    // but a short row's missing cells inside the square keep old values
    {"2\n\n111\n111\n111\n\n11\n111\n111\n", "9\n\n9\n"},
    {"1\n\n11\n111\n111\n", "6\n"},
    {"1\n\n" + rows(50, std::string(50, '1')), "2500\n"},
    // the count is read as "%d%c": sign, digits, one discarded character
    {"+1\n\n1\n", "1\n"},
    {"  \n 1 \n1\n", "1\n"},
    {"1x\n1\n", "1\n"},
    {"1:\n1\n", "1\n"},
    {"1/\n1\n", "1\n"},
    {"0", ""},
    {"0\n\n1\n", ""},
    {"-3\n\n1\n", ""},
    {"-2147483648\n", ""},
    // the last row may end without a newline; a row stops at a NUL byte
    {"2\n\n1\n\n11\n11", "1\n\n4\n"},
    {std::string("1\n\n1\0" "0\n", 6), "1\n"},
    {"1\n\n1" + std::string(1, '\0') + std::string(48, '0') + "\n", "1\n"},  // 50 bytes in all
    {"1\n\n\n", "0\n"},
};

TEST(Maxblock, AnswersEachGrid)
{
	expect_cases(program, answers);
}

TEST(Maxblock, CrlfLineEndingsGiveTheSameAnswers)
{
	std::vector<Case> cases;
	for (const Case &c : answers)
		cases.push_back({crlf(c.input), c.out});
	// A carriage return not before a newline is an ordinary character.
	cases.push_back({"1\n\n\r1\n11\n", "4\n"});
	cases.push_back({"1\r\n\r\n\r1\r\n0\r\r\n", "2\n"});
	expect_cases(program, cases);
}

TEST(Maxblock, ReportsFaultsAfterTheAnswersBeforeThem)
{
	const std::string row51 = std::string(51, '1') + "\n";
	expect_cases(program, {
	    fault("", "", "maxblock: line 1: missing case count"),
	    fault("\n \n", "", "maxblock: line 2: missing case count"),
	    fault("abc\n", "", "maxblock: line 1: case count is not a decimal integer"),
	    fault("\n-\n", "", "maxblock: line 2: case count is not a decimal integer"),
	    fault("+x\n", "", "maxblock: line 1: case count is not a decimal integer"),
	    fault(":1\n", "", "maxblock: line 1: case count is not a decimal integer"),
	    fault("-:\n", "", "maxblock: line 1: case count is not a decimal integer"),
	    fault("/1\n", "", "maxblock: line 1: case count is not a decimal integer"),
	    fault("2147483648\n", "", "maxblock: line 1: case count out of range"),
	    fault("-2147483649\n", "", "maxblock: line 1: case count out of range"),
	    fault("99999999999999999999\n", "", "maxblock: line 1: case count out of range"),
	    fault("1", "", "maxblock: line 1: input ends before a grid"),
	    fault("1\n", "", "maxblock: line 1: input ends before a grid"),
	    fault("2\n\n1\n", "1\n\n", "maxblock: line 3: input ends before a grid"),
	    fault("1\n\n", "", "maxblock: line 2: input ends inside a grid"),
	    fault("1\n\n11\n", "", "maxblock: line 3: input ends inside a grid"),
	    fault("2\r\n\r\n1\r\n\r\n11\r\n", "1\n\n", "maxblock: line 5: input ends inside a grid"),
	    fault("1\n\n" + row51, "", "maxblock: line 3: row longer than 50 characters"),
	    // a NUL cuts the row, but what follows it still counts toward the limit
	    fault("1\n\n1" + std::string(1, '\0') + std::string(49, '0') + "\n", "",
	          "maxblock: line 3: row longer than 50 characters"),
	    fault("3\n\n1\n\n11\n11\n\n" + row51, "1\n\n4\n\n",
	          "maxblock: line 8: row longer than 50 characters"),
	    fault("1\n\n11\n" + std::string(100000, '1'), "",
	          "maxblock: line 4: row longer than 50 characters"),
	});
}

// Bytes above 0x7F are never the end of the input: not a count, and a
// filled cell in a row.
TEST(Maxblock, HighBytesAreNotEndOfInput)
{
	const std::string bad = "maxblock: line 1: case count is not a decimal integer";
	std::vector<Case> cases;
	for (int b : high_bytes)
		cases.push_back(fault(std::string(1, char(b)) + "\n", "", bad));
	for (const char *x : {"\x80", "\xbf", "\xfe", "\xff"}) {
		cases.push_back(fault("-" + std::string(x) + "1\n", "", bad));
		cases.push_back({"1\n\n" + std::string(x) + "\n", "1\n"});
		cases.push_back(fault("1\n\n1" + std::string(x) + "\n", "",
		                      "maxblock: line 3: input ends inside a grid"));
	}
	expect_cases(program, cases);
}

// The bytes next to the white-space class are not white space before the
// count, and are filled cells like any other in a row.
TEST(Maxblock, BytesBesideWhiteSpace)
{
	const std::string bad = "case count is not a decimal integer";
	std::vector<Case> cases;
	for (char b : beside_space) {
		const std::string x(1, b);
		cases.push_back(fault(x + "1\n\n1\n", "", "maxblock: line 1: " + bad));
		cases.push_back(fault("\n " + x + "1\n\n1\n", "", "maxblock: line 2: " + bad));
		cases.push_back({"1\n\n" + x + "1\n" + x + "1\n", "4\n"});
		cases.push_back({"1\n\n" + x + "\n", "1\n"});
	}
	expect_cases(program, cases);
}

// Ctrl-D on an empty line, or a second one after text, ends the input;
// nothing typed after it is read.
TEST(Maxblock, EndsAtCtrlDOnATerminal)
{
	expect_terminal(program, "1\x04\x04" "\n\n1\n\x04",
	                fault("", "", "maxblock: line 1: input ends before a grid"));
	expect_terminal(program, "2\n\n1\x04\x04" "\n\n1\n\x04",
	                fault("", "1\n\n", "maxblock: line 3: input ends before a grid"));
	expect_terminal(program, "2\n\n1\n\x04" "\n\n1\n\x04",
	                fault("", "1\n\n", "maxblock: line 3: input ends before a grid"));
}

// Spaces before the count, all on line 1.
Case head(size_t size)
{
	return {std::string(size, ' '), ""};
}

TEST(Maxblock, CountRowsAndLineEndsAcrossABlockEnd)
{
	expect_tails_across_a_block_end(program, head, {
	    {"2\r\n\r\n11\r\n11\r\n\r\n1\n", "4\n\n1\n"},
	    {"1\n\n\r1\n11\n", "4\n"},
	    fault("1\r\n\r\n11\r\n", "", "maxblock: line 3: input ends inside a grid"),
	    fault("2\r\n\r\n1\r\n", "1\n\n", "maxblock: line 3: input ends before a grid"),
	});
}

// The case count and first grids of an input whose answers begin with size
// bytes (6 or more), of 3 ("0" and its empty line) and 4 ("16"), and
// which has `more` grids after them.
Case answers_of_size(size_t size, size_t more)
{
	const Case zero = {"\n\n", "0\n\n"}, sixteen = {"\n" + rows(4, "1111"), "16\n\n"};
	const size_t sixteens = size % 3, zeros = (size - 4 * sixteens) / 3;
	return {std::to_string(sixteens + zeros + more) + "\n" + repeat(sixteen.input, int(sixteens)) +
	            repeat(zero.input, int(zeros)),
	        repeat(sixteen.out, int(sixteens)) + repeat(zero.out, int(zeros))};
}

// The answer 2500 begun with every room left in the output buffer from 1
// byte to all but one of the answers' bytes: as the last answer, without
// the empty line, and before one more.
TEST(Maxblock, AnswerAcrossTheEndOfTheOutputBuffer)
{
	const Case largest = {"\n" + rows(50, std::string(50, '1')), "2500\n"};
	std::vector<Case> cases;
	for (const Case &across : {largest, Case{largest.input + "\n1\n", largest.out + "\n1\n"}})
		for (size_t before = 1; before < across.out.size(); before++) {
			const size_t more = across.out.size() > largest.out.size() ? 2 : 1;
			cases.push_back(across_the_output_buffer_end(answers_of_size(layer_buffer_size - before, more),
			                                             before, across));
		}
	expect_cases(program, cases, true);
}

// The answers end in an empty grid's "0", without the empty line.
TEST(Maxblock, OneBufferAndAByteInTwoWrites)
{
	const Case head = answers_of_size(layer_buffer_size + 1 - 2, 1);
	expect_one_buffer_and_a_byte(program, {head.input + "\n\n", head.out + "0\n"});
}

TEST(Maxblock, LargeInputInLargeWrites)
{
	expect_large_writes(program, "100000\n" + repeat("\n1\n", 100000),
	                    repeat("1\n\n", 99999) + "1\n");
}

TEST(Maxblock, AnswersWhileInputStaysOpen)
{
	expect_prompt_answers(program, {{"3\n\n1\n", "1\n\n"},
	                                {"\n01\n1", ""},
	                                {"1\n", "2\n\n"},
	                                {"\n0\n", "0\n"}});
}

TEST(Maxblock, FullDiskIsAnError)
{
	std::string large = "100000\n";
	for (int i = 0; i < 100000; i++)
		large += "\n1\n";
	expect_full_disk_error(program, "maxblock", "2\n\n1\n", large);
}

// An independent model: the grid kept across cases as the program keeps
// it, and the largest rectangle found row by row from column heights with
// a stack.
struct Model {
	int cell[50][50] = {};

	int largest(int n) const
	{
		int best = 0;
		std::vector<int> height(size_t(n) + 1, 0);
		for (int r = 0; r < n; r++) {
			for (int c = 0; c < n; c++)
				height[size_t(c)] = cell[r][c] ? height[size_t(c)] + 1 : 0;
			std::vector<int> stack;
			for (int c = 0; c <= n; c++) {
				int h = c < n ? height[size_t(c)] : 0;
				while (!stack.empty() && height[size_t(stack.back())] >= h) {
					int top = height[size_t(stack.back())];
					stack.pop_back();
					int left = stack.empty() ? 0 : stack.back() + 1;
					best = std::max(best, top * (c - left));
				}
				stack.push_back(c);
			}
		}
		return best;
	}
};

TEST(Maxblock, RandomGridsMatchAModel)
{
	std::mt19937 rng(20261218);
	const std::string filled = "1a#\x7f\xe9";
	for (int round = 0; round < 6; round++) {
		Model model;
		std::string input, expected;
		const int cases = 120;
		input = std::to_string(cases) + "\n";
		for (int k = 0; k < cases; k++) {
			int n = k < 50 ? k + 1 : int(rng() % 50) + 1;
			double density = k % 10 == 9 ? 1.0 : double(rng() % 101) / 100;
			bool ragged = round % 2 == 1 && rng() % 3 == 0;
			input += "\n";
			for (int r = 0; r < n; r++) {
				// A row before the last may be short, yet long enough
				// that reading goes on; the last row sets the side.
				int len = n;
				if (ragged && r < n - 1)
					len = r + 2 + int(rng() % unsigned(n - r - 1));
				std::string row;
				for (int c = 0; c < len; c++) {
					bool on = std::uniform_real_distribution<>(0, 1)(rng) < density;
					char ch = on ? filled[rng() % filled.size()] : '0';
					row += ch;
					model.cell[r][c] = ch != '0';
				}
				input += row + "\n";
			}
			expected += std::to_string(model.largest(n)) + "\n";
			if (k != cases - 1)
				expected += "\n";
		}
		Outcome o = run(program, input, 60s);
		EXPECT_EQ(o.err, "");
		EXPECT_EQ(o.status, 0);
		ASSERT_TRUE(same_bytes(o.out, expected)) << "round " << round;
	}
}

// The answers that an input gives when read by the documented rules, worked
// out on the whole input as a string, and the line of its fault if any.
struct Reading {
	std::string answers;
	unsigned long faultline = 0;
};

Reading read_as_documented(const std::string &raw)
{
	std::string in; // CRLF read as LF
	for (size_t i = 0; i < raw.size(); i++)
		if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
			in += raw[i];
	auto line_at = [&](size_t pos) {
		return 1 + static_cast<unsigned long>(std::count(in.begin(), in.begin() + long(pos), '\n'));
	};
	Reading r;
	size_t pos = in.find_first_not_of(" \t\n\v\f\r");
	if (pos == std::string::npos)
		return r.faultline = last_line(in), r;
	size_t digits = pos + (in[pos] == '-' || in[pos] == '+');
	size_t end = in.find_first_not_of("0123456789", digits);
	end = end == std::string::npos ? in.size() : end;
	if (end == digits)
		return r.faultline = line_at(pos), r;
	long long cases = 0;
	for (size_t i = digits; i < end && cases <= 1LL << 32; i++)
		cases = cases * 10 + (in[i] - '0');
	if (in[pos] == '-')
		cases = -cases;
	if (cases > INT32_MAX || cases < INT32_MIN)
		return r.faultline = line_at(pos), r;
	pos = end + 1; // the character after the count

	Model model;
	for (; cases > 0; cases--) {
		if (pos >= in.size())
			return r.faultline = last_line(in), r;
		pos++; // the character before the grid
		int n, rows_read = 0;
		do {
			if (pos >= in.size())
				return r.faultline = last_line(in), r;
			size_t eol = std::min(in.find('\n', pos), in.size());
			std::string row = in.substr(pos, eol - pos);
			if (row.size() > 50)
				return r.faultline = line_at(pos), r;
			n = int(std::min(row.find('\0'), row.size()));
			for (int c = 0; c < n; c++)
				model.cell[rows_read][c] = row[size_t(c)] != '0';
			rows_read++;
			pos = eol + 1;
		} while (rows_read < n);
		r.answers += std::to_string(model.largest(n)) + "\n";
		if (cases != 1)
			r.answers += "\n";
	}
	return r;
}

TEST(Maxblock, AnyInputEndsInAnswersOrOneDiagnostic)
{
	const std::vector<std::string> seeds = {
	    "3\n\n011\n011\n011\n\nab\n0c\n\n0\n",
	    "2\r\n\r\n111\r\n11\r\n\r\n11\n111\n111",
	    "2\n\n" + rows(20, std::string(20, '1')) + "\n1\n",
	    "-1\n",
	};
	for (const std::string &input : robustness_inputs(seeds, 2)) {
		Outcome o = run(program, input, 10s);
		ASSERT_TRUE(well_behaved("maxblock", o)) << testing::PrintToString(input);
		Reading r = read_as_documented(input);
		ASSERT_EQ(o.out, r.answers) << testing::PrintToString(input);
		ASSERT_TRUE(ended_at("maxblock", o, r.faultline)) << testing::PrintToString(input);
	}
}


// At its normal end maxblock gives back what it read past its last case,
// so that the next reader of the same file starts there.
TEST(Maxblock, LeavesTheRestOfASeekableInput)
{
	const std::string tail = "what follows the last case\n";
	const std::string big = repeat("not read by maxblock\n", 5000);
	const std::vector<std::pair<std::string, std::string>> cases = {
	    {"1\n\n11\n11\n", "4\n"},
	    {"1\r\n\r\n1\r\n", "1\n"},
	    {"0\n", ""},
	    {"-1 ", ""},
	    {"30000\n" + repeat("\n1\n", 30000), repeat("1\n\n", 29999) + "1\n"},
	};
	for (const auto &[input, given] : cases)
		for (const std::string *rest : {&tail, &big}) {
			TempFile in(input + *rest);
			Outcome o = shell("{ \"$0\"; echo \"status $?\"; cat; } < \"$1\"", {program, in.path});
			EXPECT_TRUE(same_bytes(o.out, given + "status 0\n" + *rest))
			    << testing::PrintToString(input.substr(0, 40)) << " then " << rest->size() << " bytes";
			EXPECT_EQ(o.err, "");
		}

	// A pipe cannot be given back to: the answers are the same.
	Outcome piped = shell("printf '1\\n\\n1\\n%s' \"$1\" | \"$0\"", {program, big});
	EXPECT_EQ(piped.out, "1\n");
	EXPECT_EQ(piped.err, "");
	EXPECT_EQ(piped.status, 0);
}

} // namespace
