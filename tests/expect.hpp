// SPDX-License-Identifier: MIT
// Checks shared by the programs' tests: tables of inputs with the exact
// output, diagnostics and status they must give.
#pragma once

#include "layer.hpp"
#include "process.hpp"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

struct Case {
	std::string input;
	std::string out;
	std::string err = "";
	int status = 0;
};

// s, times over.
inline std::string repeat(const std::string &s, int times)
{
	std::string r;
	while (times-- > 0)
		r += s;
	return r;
}

// Runs a shell script with args as $0, $1, ...: for what a test must do
// the way a shell user does (redirections, { ...; cat; } < file,
// LD_PRELOAD and the sanitizers' options).
inline Outcome shell(const std::string &script, const std::vector<std::string> &args,
                     const std::string &input = "", const Streams &streams = {})
{
	std::vector<std::string> all = {"-c", script};
	all.insert(all.end(), args.begin(), args.end());
	return run("/bin/sh", input, 20s, streams, all);
}

// The two outputs are the same; where they differ, says where, with a
// little of each around it. gtest's own line-by-line difference of two
// large outputs takes minutes.
inline testing::AssertionResult same_bytes(const std::string &got, const std::string &want)
{
	if (got == want)
		return testing::AssertionSuccess();
	size_t at = 0;
	while (at < got.size() && at < want.size() && got[at] == want[at])
		at++;
	size_t from = at < 20 ? 0 : at - 20;
	return testing::AssertionFailure()
	       << "output of " << got.size() << " bytes, expected " << want.size()
	       << "; they differ at byte " << at << ": got "
	       << testing::PrintToString(got.substr(from, 60)) << ", expected "
	       << testing::PrintToString(want.substr(from, 60));
}

// Each case's output, diagnostics and status; a case with a diagnostic runs
// again with standard output and standard error on one pipe, where the
// answers must come before the diagnostic, as a terminal or `2>&1` shows
// them (unless one_stream is false, for long tables of faults). With
// from_file the input is a regular file, read in full blocks.
inline void expect_cases(const std::string &program, const std::vector<Case> &cases,
                         bool from_file = false, bool one_stream = true)
{
	for (const Case &c : cases) {
		const std::string shown = c.input.size() <= 200
		    ? "input: " + testing::PrintToString(c.input)
		    : "input of " + std::to_string(c.input.size()) + " bytes ending " +
		          testing::PrintToString(c.input.substr(c.input.size() - 40));
		auto feed = [&](Streams streams) {
			if (!from_file)
				return run(program, c.input, 20s, streams);
			TempFile file(c.input);
			streams.in = file.path.c_str();
			return run(program, "", 20s, streams);
		};
		Outcome o = feed({});
		EXPECT_TRUE(same_bytes(o.out, c.out)) << shown;
		EXPECT_EQ(o.err, c.err) << shown;
		EXPECT_EQ(o.status, c.status) << shown;
		if (!c.err.empty() && one_stream) {
			EXPECT_TRUE(same_bytes(feed(shared_stdout_stderr()).out, c.out + c.err))
			    << "on one stream, " << shown;
		}
	}
}

// Bytes that are neither digits nor white space, by what they stand
// beside: the digits; the white space class (the tab to the carriage
// return, and the space), one on either side of each of its two ranges;
// and above 0x7F, the first and the last (0xFF, as a signed char, equals
// EOF), Latin-1's no-break space 0xA0 and the byte before it, and the
// edges of UTF-8's continuation and lead bytes.
const char beside_digits[] = {'/', ':'};
const char beside_space[] = {'\x08', '\x0e', '\x1f', '\x21'};
const int high_bytes[] = {0x80, 0x9f, 0xa0, 0xbf, 0xc0, 0xdf, 0xe0, 0xef, 0xf0, 0xfe, 0xff};

// Runs of zeros of up to longest digits with b at each place in them,
// before the first and after the last included: zeros keep a number in
// range whatever b might be taken for.
inline std::vector<std::string> zeros_holding(char b, size_t longest)
{
	std::vector<std::string> tokens;
	for (size_t len = 0; len <= longest; len++)
		for (size_t at = 0; at <= len; at++)
			tokens.push_back(std::string(at, '0') + b + std::string(len - at, '0'));
	return tokens;
}

// A byte that is in no number makes the token it stands in a fault,
// wherever it stands: each such token on the line after the answers to
// first, followed by more input (rest, more than ten bytes, so that the
// token is read from within the buffer) and at the end of the input; the
// shortest also at the start of the input. The bytes beside the digits
// stand at every place of tokens of up to twelve digits, those beside
// white space too where more input follows; the others in tokens of up
// to two. first ends in a newline.
inline std::vector<Case> bad_byte_cases(const std::string &name, const Case &first,
                                        const std::string &rest)
{
	const std::string bad = ": not an unsigned decimal number\n";
	std::vector<Case> cases;
	auto add = [&](char b, size_t longest_followed, size_t longest_at_end) {
		for (const std::string &token : zeros_holding(b, longest_followed))
			cases.push_back({first.input + token + rest, first.out, name + ": line 2" + bad, 1});
		for (const std::string &token : zeros_holding(b, longest_at_end))
			cases.push_back({first.input + token, first.out, name + ": line 2" + bad, 1});
		for (const std::string &token : zeros_holding(b, 1))
			cases.push_back({token + rest, "", name + ": line 1" + bad, 1});
	};
	for (char b : beside_digits)
		add(b, 12, 12);
	for (char b : beside_space)
		add(b, 12, 2);
	for (int b : high_bytes)
		add(char(b), 2, 2);
	add('\0', 2, 2);
	// Every byte above 0x7F as a token of its own, read from within the
	// buffer: a slip in the word-wide digit test can take a whole range of
	// them (0xD0 to 0xD9, say) for digits.
	for (int b = 0x80; b <= 0xff; b++)
		cases.push_back({first.input + char(b) + rest, first.out, name + ": line 2" + bad, 1});
	return cases;
}

// A fault: the answers before it, one diagnostic line, status 1.
inline Case fault(std::string input, std::string out, std::string err)
{
	return {std::move(input), std::move(out), std::move(err) + "\n", 1};
}

// Sends each piece of input in turn into a pipe that stays open and
// expects the answers it completes before sending the next. The program
// has consumed a piece when its answers come (it writes them out before it
// reads again), so each read it makes takes one piece whole.
inline void expect_prompt_answers(const std::string &program,
                                  const std::vector<std::pair<std::string, std::string>> &steps)
{
	Child c = start(program);
	for (const auto &[piece, answer] : steps) {
		send(c, piece);
		EXPECT_EQ(receive(c.out, answer.size(), 5s), answer)
		    << "after sending " << testing::PrintToString(piece.substr(0, 80));
	}
	EXPECT_EQ(reap(c, 5s), 0);
}

// Sends each piece of input in turn, each once the program has taken the
// one before and sleeps waiting for more, so that each read(2) it makes
// takes one piece whole; then ends the input.
inline Outcome feed_in_pieces(const std::string &program, const std::vector<std::string> &pieces)
{
	Child c = start(program);
	for (const std::string &piece : pieces) {
		send(c, piece);
		EXPECT_TRUE(eventually(
		    [&] { return exited(c.pid) || (queued(c.in) == 0 && waits_for_input(c.pid)); }, 5s))
		    << "not waiting for input after " << testing::PrintToString(piece);
	}
	close(c.in);
	c.in = -1;
	Outcome o;
	o.out = receive(c.out, std::string::npos, 5s);
	o.err = receive(c.err, std::string::npos, 5s);
	o.status = reap(c, 5s);
	return o;
}

// Input read in three pieces of falling length, so that what the first
// left in the buffer stands just past the end of the second: there the
// second ends in a token (or a run of white space), after before, and
// the third carries the token on. Each piece read alone gives the
// answers, the diagnostic and the status that the whole input gives read
// at once. Tokens of every length from 1 to 12, with leading zeros and
// without, and stale bytes that would end the token or carry it on (or,
// after white space, count a line).
inline void expect_pieces_read_alone(const std::string &program, const std::string &before)
{
	std::vector<std::string> tokens = {std::string(20, ' ')};
	for (size_t len = 1; len <= 12; len++)
		tokens.push_back(std::string(len - 1, '0') + "7");
	for (size_t len = 1; len <= 10; len++)
		tokens.push_back(std::string("4294967295").substr(0, len));
	for (const std::string &token : tokens)
		for (const char *stale : {" ", "\n", "5 ", "55 "}) {
			const std::string second = before + token, third = "3 9\nx\n";
			std::string first = "1" + std::string(second.size() - 1, ' ') + stale + " \n";
			TempFile whole(first + second + third);
			Outcome expected = run(program, "", 20s, stdin_file(whole.path.c_str()));
			Outcome o = feed_in_pieces(program, {first, second, third});
			const std::string shown = testing::PrintToString(first) + ", then " +
			                          testing::PrintToString(second) + ", then " +
			                          testing::PrintToString(third);
			EXPECT_EQ(o.out, expected.out) << shown;
			EXPECT_EQ(o.err, expected.err) << shown;
			EXPECT_EQ(o.status, expected.status) << shown;
		}
}

// Output to a full disk is an error, whether it comes at the end, in the
// middle of a large input, or while the input is still open.
inline void expect_full_disk_error(const std::string &program, const std::string &name,
                                   const std::string &small, const std::string &large)
{
	if (access("/dev/full", W_OK) != 0)
		GTEST_SKIP() << "no writable /dev/full here to stand for a full disk";
	const std::string message = name + ": write error: No space left on device\n";
	for (const std::string *input : {&small, &large}) {
		Outcome o = run(program, *input, 20s, stdout_file("/dev/full"));
		EXPECT_EQ(o.err, message);
		EXPECT_EQ(o.status, 1);
	}
	Child c = start(program, stdout_file("/dev/full"));
	send(c, small);
	EXPECT_EQ(receive(c.err, message.size(), 5s), message);
	EXPECT_EQ(reap(c, 5s), 1);
}

// At a terminal the input ends at the user's Ctrl-D (typed on an empty
// line, or twice after text); what is typed after it is not read.
inline void expect_terminal(const std::string &program, const std::string &typed,
                            const Case &expected)
{
	Outcome o = run(program, typed, 10s, terminal_stdin());
	const std::string shown = "typed: " + testing::PrintToString(typed);
	EXPECT_FALSE(o.timedout) << shown;
	EXPECT_TRUE(same_bytes(o.out, expected.out)) << shown;
	EXPECT_EQ(o.err, expected.err) << shown;
	EXPECT_EQ(o.status, expected.status) << shown;
}

// A large input read from a file gives its answers in large writes: the
// program writes when its output buffer is full and when it goes to read
// more, so at most twice per block of input or output. The
// kernel counts the write(2) calls in /proc/self/io (see reap()).
inline void expect_large_writes(const std::string &program, const std::string &input,
                                const std::string &output)
{
	TempFile file(input);
	Outcome o = run(program, "", 60s, stdin_file(file.path.c_str()));
	ASSERT_EQ(o.status, 0);
	ASSERT_EQ(o.err, "");
	ASSERT_TRUE(same_bytes(o.out, output));
	if (o.writes < 0)
		GTEST_SKIP() << "no /proc/self/io here to count write(2) calls in (a kernel without "
		                "task I/O accounting, or /proc not mounted)";
	const long blocks = long(input.size() / layer_buffer_size + output.size() / layer_buffer_size) + 2;
	EXPECT_LE(o.writes, 2 * blocks) << "for " << output.size() << " bytes of output";
}

// Answers of one output buffer and one byte more, from one block of input
// read from a file: the program writes once when the buffer has no room
// for the next answer, and once more at the end. Two write(2) calls, and
// the last byte there: a larger buffer writes once, one of half the size
// or less three times or more, and a write loop that stops short of its
// last byte loses it.
inline void expect_one_buffer_and_a_byte(const std::string &program, const Case &c)
{
	ASSERT_LE(c.input.size(), layer_buffer_size) << "the input must be one block";
	ASSERT_EQ(c.out.size(), layer_buffer_size + 1) << "the answers must fill the buffer and a byte";
	TempFile file(c.input);
	Outcome o = run(program, "", 20s, stdin_file(file.path.c_str()));
	EXPECT_EQ(o.status, 0);
	EXPECT_EQ(o.err, "");
	EXPECT_TRUE(same_bytes(o.out, c.out));
	if (o.writes < 0)
		GTEST_SKIP() << "no /proc/self/io here to count write(2) calls in";
	EXPECT_EQ(o.writes, 2) << "the programs' output buffer is not layer_buffer_size ("
	                       << layer_buffer_size << ") bytes";
}

// Each tail (a few tokens, a CRLF, a final newline) read from a regular
// file after a head of such a size that the end of the first block
// falls 1 to 11 bytes into the tail. head(size) gives exactly size bytes on
// one line, and the answers they give.
template <typename Head>
void expect_tails_across_a_block_end(const std::string &program, Head head,
                                     const std::vector<Case> &tails)
{
	const size_t block = layer_buffer_size;
	std::vector<Case> cases;
	for (const Case &tail : tails)
		for (size_t into = 1; into <= 11; into++) {
			Case h = head(block - into);
			cases.push_back({h.input + tail.input, h.out + tail.out, tail.err, tail.status});
		}
	expect_cases(program, cases, true);
}

// One answer line that crosses the end of the output buffer: the answers
// to head are the buffer's size less `before` bytes, and across is the case
// whose line then starts. The input is one block read from a file, so the
// buffer is written only when it lacks room: the line goes out whole
// after the buffer's first write, or, where a program stores it piece by
// piece, across it.
inline Case across_the_output_buffer_end(const Case &head, size_t before, const Case &across)
{
	EXPECT_EQ(head.out.size(), layer_buffer_size - before) << "the answers before the line";
	EXPECT_LE(head.input.size() + across.input.size(), layer_buffer_size)
	    << "the input must be one block";
	return {head.input + across.input, head.out + across.out};
}

// main() of the tests that all three programs share: run with a program's
// name, they check that program alone; with none, all of them.
template <class Program>
int run_for_one_program(int argc, char **argv, std::vector<Program> &programs)
{
	ignore_sigpipe();
	testing::InitGoogleTest(&argc, argv);
	if (argc > 1)
		programs.erase(std::remove_if(programs.begin(), programs.end(),
		                              [&](const Program &p) { return p.name != argv[1]; }),
		               programs.end());
	if (programs.empty()) {
		fprintf(stderr, "%s: no program named %s\n", argv[0], argv[1]);
		return 2;
	}
	return RUN_ALL_TESTS();
}
