// Checks shared by the programs' tests: tables of inputs with the exact
// output, diagnostics and status they must give.
#pragma once

#include "process.hpp"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

struct Case {
	std::string input;
	std::string out;
	std::string err = "";
	int status = 0;
};

inline void expect_cases(const std::string &program, const std::vector<Case> &cases)
{
	for (const Case &c : cases) {
		Outcome o = run(program, c.input);
		EXPECT_EQ(o.out, c.out) << "input: " << testing::PrintToString(c.input);
		EXPECT_EQ(o.err, c.err) << "input: " << testing::PrintToString(c.input);
		EXPECT_EQ(o.status, c.status) << "input: " << testing::PrintToString(c.input);
	}
}

// A fault: the answers before it, one diagnostic line, status 1.
inline Case fault(std::string input, std::string out, std::string err)
{
	return {std::move(input), std::move(out), std::move(err) + "\n", 1};
}

// Sends each piece of input in turn into a pipe that stays open and
// expects the answers it completes before sending the next.
inline void expect_prompt_answers(const std::string &program,
                                  const std::vector<std::pair<std::string, std::string>> &steps)
{
	Child c = start(program);
	for (const auto &[piece, answer] : steps) {
		send(c, piece);
		EXPECT_EQ(receive(c.out, answer.size(), 5000), answer)
		    << "after sending " << testing::PrintToString(piece);
	}
	EXPECT_EQ(finish(c, 5000), 0);
}

// Output to a full disk is an error, whether it comes at the end, in the
// middle of a large input, or while the input is still open.
inline void expect_full_disk_error(const std::string &program, const std::string &name,
                                   const std::string &small, const std::string &large)
{
	const std::string message = name + ": write error: No space left on device\n";
	for (const std::string *input : {&small, &large}) {
		Outcome o = run(program, *input, 20, "/dev/full");
		EXPECT_EQ(o.err, message);
		EXPECT_EQ(o.status, 1);
	}
	Child c = start(program, "/dev/full");
	send(c, small);
	EXPECT_EQ(receive(c.err, message.size(), 5000), message);
	EXPECT_EQ(finish(c, 5000), 1);
}
