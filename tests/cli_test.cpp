// SPDX-License-Identifier: MIT
// The command line and the descriptors, the same for all three programs:
// arguments, non-blocking pipes, and a closed or failing standard output.
// Run with a program's name, the tests check that program alone.
#include "expect.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Program {
	std::string name, path;
	std::string input, answer;  // a case and the answer it gets
	std::string silent;         // valid input that gets no answer
};

std::vector<Program> programs = {
    {"cfexpand", CFEXPAND_PATH, "43 19\n", "[2;3,1,4]\n", ""},
    {"maxblock", MAXBLOCK_PATH, "1\n\n11\n11\n", "4\n", "0\n"},
    {"racewin", RACEWIN_PATH, "9\n", "Vemo wins.\n", ""},
};



TEST(CommandLine, ArgumentsAreAnsweredOrRefused)
{
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		const std::string usage = "Usage: " + p.name + " < FILE";
		for (const std::vector<std::string> &args :
		     std::vector<std::vector<std::string>>{{}, {"--"}}) {
			Outcome o = run(p.path, p.input, 20s, {}, args);
			EXPECT_EQ(o.out, p.answer);
			EXPECT_EQ(o.err, "");
			EXPECT_EQ(o.status, 0);
		}

		Outcome help = run(p.path, p.input, 20s, {}, {"--help"});
		EXPECT_EQ(help.out.rfind(usage + "\n", 0), 0u) << help.out;
		for (const char *mentioned : {"--version", "Exit status", " 2 ", "man 1 "})
			EXPECT_NE(help.out.find(mentioned), std::string::npos) << mentioned;
		EXPECT_EQ(help.err, "");
		EXPECT_EQ(help.status, 0);

		Outcome version = run(p.path, p.input, 20s, {}, {"--version"});
		EXPECT_EQ(version.out, p.name + " (" PACKAGE ") " VERSION "\n");
		EXPECT_EQ(version.err, "");
		EXPECT_EQ(version.status, 0);

		// The argument named is the first that cannot be taken.
		const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
		    {{"pairs.txt"}, "pairs.txt"},  {{"-h"}, "-h"},
		    {{"-"}, "-"},                  {{""}, ""},
		    {{"--helpx"}, "--helpx"},      {{"--Version"}, "--Version"},
		    {{"--help", "x"}, "x"},        {{"--version", "--"}, "--"},
		    {{"--", "file"}, "file"},      {{"--", "--help"}, "--help"},
		    {{"a", "b"}, "a"},
		};
		for (const auto &[args, named] : refused) {
			Outcome o = run(p.path, p.input, 20s, {}, args);
			EXPECT_EQ(o.out, "");
			EXPECT_EQ(o.err, p.name + ": unexpected argument '" + named + "'\n" + usage +
			                     " (input is read from standard input); try '" + p.name +
			                     " --help'.\n");
			EXPECT_EQ(o.status, 2) << named;
		}
	}
}

// An option is taken whole: an argument that only begins like one, or is
// cut short of one, is refused like any other.
TEST(CommandLine, NearMissesOfTheOptionsAreRefused)
{
	for (const Program &p : programs)
		for (const char *arg : {"--helpful", "--help=", "--versionx", "--version=", "--hel", "--h",
		                        "--vers", "--v", "---", "--x", "---help", "-help"}) {
			Outcome o = run(p.path, p.input, 20s, {}, {arg});
			EXPECT_EQ(o.out, "") << p.name << " " << arg;
			EXPECT_EQ(o.err, p.name + ": unexpected argument '" + arg + "'\nUsage: " + p.name +
			                     " < FILE (input is read from standard input); try '" + p.name +
			                     " --help'.\n");
			EXPECT_EQ(o.status, 2) << p.name << " " << arg;
		}
}

TEST(CommandLine, OptionsAndUsageErrorsReadNothing)
{
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		TempFile in(p.input);
		for (const char *arg : {"--help", "--version", "in.txt"}) {
			Outcome o = shell("{ \"$0\" \"$1\" >/dev/null 2>&1; cat; } < \"$2\"",
			                  {p.path, arg, in.path});
			EXPECT_EQ(o.out, p.input) << arg;
			EXPECT_EQ(o.status, 0);
		}
	}
}

TEST(CommandLine, HelpAndVersionToAFullDiskAreWriteErrors)
{
	if (access("/dev/full", W_OK) != 0)
		GTEST_SKIP() << "no /dev/full here";
	for (const Program &p : programs)
		for (const char *option : {"--help", "--version"}) {
			Outcome o = run(p.path, "", 20s, stdout_file("/dev/full"), {option});
			EXPECT_EQ(o.err, p.name + ": write error: No space left on device\n") << option;
			EXPECT_EQ(o.status, 1) << p.name << " " << option;
		}
}

// A read error ends the run like a fault: status 1 and one line on
// standard error. A directory as standard input fails on the first read.
TEST(Descriptors, ReadErrorIsReported)
{
	for (const Program &p : programs) {
		Outcome o = run(p.path, "", 20s, stdin_file("/"));
		EXPECT_EQ(o.out, "") << p.name;
		EXPECT_EQ(o.err, p.name + ": read error: Is a directory\n");
		EXPECT_EQ(o.status, 1) << p.name;
	}
}

// Writes the input in small pieces with pauses and reads the output in
// small pieces with pauses, so that the program finds its input pipe empty
// and its output pipe full many times over.
std::string trickle(Child &c, const std::string &input)
{
	fcntl(c.in, F_SETFL, O_NONBLOCK);
	std::string out;
	size_t sent = 0;
	// Ends at the end of the output; the deadline only keeps a broken
	// program from hanging the test.
	auto deadline = std::chrono::steady_clock::now() + 60s;
	while (std::chrono::steady_clock::now() < deadline) {
		if (c.in >= 0) {
			ssize_t n = write(c.in, input.data() + sent, std::min<size_t>(1024, input.size() - sent));
			if (n > 0)
				sent += size_t(n);
			if (sent == input.size()) {
				close(c.in);
				c.in = -1;
			}
		}
		usleep(200);
		pollfd p = {c.out, POLLIN, 0};
		if (poll(&p, 1, 0) <= 0)
			continue;
		char buf[2048];
		ssize_t n = read(c.out, buf, sizeof buf);
		if (n <= 0)
			break;
		out.append(buf, size_t(n));
	}
	return out;
}

TEST(Descriptors, NonBlockingInputAndOutputLoseNothing)
{
	const std::vector<std::pair<std::string, std::string>> inputs = {
	    {"cfexpand", repeat("2971215073 1836311903\n", 3000)},
	    {"maxblock", "50000\n" + repeat("\n1\n", 50000)},
	    {"racewin", repeat("4294967295 0\n", 6000)},
	};
	for (const Program &p : programs) {
		const std::string &path = p.path;
		const std::string &input =
		    std::find_if(inputs.begin(), inputs.end(), [&](const auto &i) { return i.first == p.name; })
		        ->second;
		Outcome expected = run(path, input);
		ASSERT_EQ(expected.status, 0);
		ASSERT_GT(expected.out.size(), size_t(1) << 17) << "the output must fill a pipe";
		Child c = start(NONBLOCKING_PATH, {}, {path});
		std::string out = trickle(c, input);
		std::string err = receive(c.err, 1000, 100ms);
		EXPECT_EQ(reap(c, 5s), 0) << path << " " << err;
		EXPECT_EQ(err, "") << path;
		EXPECT_TRUE(same_bytes(out, expected.out)) << path;
	}
}

TEST(Descriptors, StandardOutputIsClosedAndTheCloseChecked)
{
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		// Never open: no error while nothing is written, a write error once
		// something is.
		Outcome idle = shell("exec \"$0\" >&-", {p.path}, p.silent);
		EXPECT_EQ(idle.err, "");
		EXPECT_EQ(idle.status, 0);
		Outcome lost = shell("exec \"$0\" >&-", {p.path}, p.input);
		EXPECT_EQ(lost.err, p.name + ": write error: Bad file descriptor\n");
		EXPECT_EQ(lost.status, 1);

		// A file system that reports the failure only at close.
		for (const std::vector<std::string> &args :
		     std::vector<std::vector<std::string>>{{}, {"--version"}}) {
			std::vector<std::string> all = {CLOSE_FAILS_PATH, p.path};
			all.insert(all.end(), args.begin(), args.end());
			Outcome o = shell("LD_PRELOAD=$0 ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 "
			                  "exec \"$@\"",
			                  all, p.input);
			EXPECT_EQ(o.err, p.name + ": write error: Input/output error\n");
			EXPECT_EQ(o.status, 1);
		}
	}
}

} // namespace

int main(int argc, char **argv)
{
	return run_for_one_program(argc, argv, programs);
}
