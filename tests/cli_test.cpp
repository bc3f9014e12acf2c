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
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

struct Program {
	std::string name, path;
	std::string input, answer;  // a case and the answer it gets
	std::string silent;         // valid input that gets no answer
	std::string large;          // valid input whose answers fill a pipe twice over
	std::string head, page;     // how the input starts, then cases whose answers fill 4 KiB exactly
	std::string fault;          // a fault with no answer before it
};

std::vector<Program> programs = {
    {"cfexpand", CFEXPAND_PATH, "43 19\n", "[2;3,1,4]\n", "",
     repeat("2971215073 1836311903\n", 3000), "", repeat("3 7\n", 512), "1 x\n"},
    {"maxblock", MAXBLOCK_PATH, "1\n\n11\n11\n", "4\n", "0\n", "50000\n" + repeat("\n1\n", 50000),
     "1000000\n", repeat("\n1111\n1111\n1111\n1111\n", 1024), "\n" + std::string(51, '1') + "\n"},
    {"racewin", RACEWIN_PATH, "9\n", "Vemo wins.\n", "", repeat("4294967295 0\n", 6000), "",
     repeat("9\n", 368) + repeat("10\n", 4), "x\n"},
};

// The tests that watch a program wait read what it sleeps in from /proc.
#define SKIP_WITHOUT_PROC_SYSCALL()                                                        \
	if (!std::ifstream("/proc/self/syscall"))                                              \
		GTEST_SKIP() << "/proc/PID/syscall is missing here: a waiting program cannot be seen"; \
	if (under_emulation())                                                                 \
	GTEST_SKIP() << "under emulation /proc/PID/syscall shows the host's call numbers"

// A usage error: nothing read or written on standard output, two lines on
// standard error naming the argument as shown, status 2.
void expect_refused(const Program &p, const std::vector<std::string> &args, const std::string &shown)
{
	Outcome o = run(p.path, p.input, 20s, {}, args);
	EXPECT_EQ(o.out, "") << p.name << " " << shown;
	EXPECT_EQ(o.err, p.name + ": unexpected argument " + shown + "\nUsage: " + p.name +
	                     " < FILE (input is read from standard input); try '" + p.name +
	                     " --help'.\n");
	EXPECT_EQ(o.status, 2) << p.name << " " << shown;
}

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
		for (const auto &[args, named] : refused)
			expect_refused(p, args, "'" + named + "'");
	}
}

// A refused argument is shown as C would write it, so that no control or
// other non-printable byte reaches the terminal and the message stays two
// lines; a long one is cut.
TEST(CommandLine, RefusedArgumentsAreQuoted)
{
	const std::string x256 = repeat("x", 256);
	const std::vector<std::pair<std::string, std::string>> quoted = {
	    {"a\nb", "'a\\nb'"},
	    {"\t\r", "'\\t\\r'"},
	    {"\x1b[2J", "'\\033[2J'"},
	    {"\x01\x1f\x7f", "'\\001\\037\\177'"},
	    {"\x80\xc3\xa9\xff", "'\\200\\303\\251\\377'"},
	    {"it's", "'it\\'s'"},
	    {"a\\b", "'a\\\\b'"},
	    {" ~\"$`", "' ~\"$`'"},
	    {x256, "'" + x256 + "'"},
	    {x256 + "y", "'" + x256 + "' (cut at 256 bytes)"},
	    {repeat("\x1b", 300), "'" + repeat("\\033", 256) + "' (cut at 256 bytes)"},
	};
	for (const Program &p : programs)
		for (const auto &[arg, shown] : quoted)
			expect_refused(p, {arg}, shown);
}

// An option is taken whole: an argument that only begins like one, or is
// cut short of one, is refused like any other.
TEST(CommandLine, NearMissesOfTheOptionsAreRefused)
{
	for (const Program &p : programs)
		for (const char *arg : {"--helpful", "--help=", "--versionx", "--version=", "--hel", "--h",
		                        "--vers", "--v", "---", "--x", "---help", "-help"})
			expect_refused(p, {arg}, "'" + std::string(arg) + "'");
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

// Bytes waiting in a pipe, asked at either end.
size_t queued(int fd)
{
	int n = 0;
	return ioctl(fd, FIONREAD, &n) == 0 ? size_t(n) : 0;
}

struct Slow {
	std::string out;
	int waits_for_input = 0, waits_for_room = 0; // pieces given while the program waited
};

// A slow partner on both pipes of a program started by nonblocking: it
// writes a piece of input only when the program sleeps in poll(2) with its
// input empty, and reads a piece of output only when it sleeps there with
// input to spare (or none left to come), that is, when its output pipe is
// full. The pieces have odd sizes, from a byte to two pages, so that the
// program's writes come back short at every offset.
Slow slow_partner(Child &c, const std::string &input)
{
	const size_t inpieces[] = {4097, 12289, 777, 30001};
	const size_t outpieces[] = {1, 4095, 4097, 3, 7919, 2049};
	fcntl(c.in, F_SETFL, O_NONBLOCK);
	fcntl(c.out, F_SETFL, O_NONBLOCK);
	Slow s;
	size_t sent = 0;
	std::vector<char> buf(65536);
	// A program that waits for the wrong thing makes no progress; it is
	// given up on after a while, and the test fails on what it wrote.
	auto moved = std::chrono::steady_clock::now();
	while (std::chrono::steady_clock::now() - moved < 5s) {
		if (exited(c.pid)) {
			for (ssize_t n; (n = read(c.out, buf.data(), buf.size())) > 0;)
				s.out.append(buf.data(), size_t(n));
			break;
		}
		if (!in_poll(c.pid)) {
			usleep(50);
			continue;
		}
		if (c.in >= 0 && queued(c.in) == 0) {
			size_t piece = std::min(inpieces[size_t(s.waits_for_input) % 4], input.size() - sent);
			ssize_t n = write(c.in, input.data() + sent, piece);
			if (n > 0) {
				sent += size_t(n);
				s.waits_for_input++;
				moved = std::chrono::steady_clock::now();
			}
			if (sent == input.size()) {
				close(c.in);
				c.in = -1;
			}
			continue;
		}
		ssize_t n = read(c.out, buf.data(), outpieces[size_t(s.waits_for_room) % 6]);
		if (n > 0) {
			s.out.append(buf.data(), size_t(n));
			s.waits_for_room++;
			moved = std::chrono::steady_clock::now();
		} else {
			usleep(50);
		}
	}
	return s;
}

// A program that finds its descriptors non-blocking waits for input and
// for room to write, and goes on where a short write stopped.
TEST(Descriptors, NonBlockingInputAndOutputLoseNothing)
{
	SKIP_WITHOUT_PROC_SYSCALL();
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		Outcome expected = run(p.path, p.large);
		ASSERT_EQ(expected.status, 0);
		ASSERT_GT(expected.out.size(), size_t(1) << 17) << "the output must fill a pipe";
		Child c = start(NONBLOCKING_PATH, {}, {p.path});
		Slow s = slow_partner(c, p.large);
		std::string err = receive(c.err, 1000, 100ms);
		EXPECT_EQ(reap(c, 5s), 0) << err;
		EXPECT_EQ(err, "");
		EXPECT_TRUE(same_bytes(s.out, expected.out));
		EXPECT_GE(s.waits_for_input, 3);
		EXPECT_GE(s.waits_for_room, 16);
	}
}

// Standard output and standard error one non-blocking pipe, as `prog 2>&1
// | reader` can leave them, and a reader that takes a page only when the
// pipe is full: the diagnostic after a fault waits for room as the answers
// do. The pipe holds one page, and each piece of input gets one page of
// answers, so that the pipe is full when the diagnostic comes.
TEST(Descriptors, DiagnosticWaitsForRoomOnASharedNonBlockingPipe)
{
	SKIP_WITHOUT_PROC_SYSCALL();
	const size_t page = 4096;
	const int pages = 17; // more answers than a pipe holds by default
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		Outcome expected = run(p.path, p.head + repeat(p.page, pages) + p.fault);
		ASSERT_EQ(expected.status, 1);
		ASSERT_EQ(expected.out.size(), pages * page);
		ASSERT_EQ(std::count(expected.err.begin(), expected.err.end(), '\n'), 1) << expected.err;

		Child c = start(NONBLOCKING_PATH, shared_stdout_stderr(), {p.path});
		ASSERT_EQ(fcntl(c.out, F_SETPIPE_SZ, int(page)), int(page));
		auto full = [&] { return queued(c.out) == page; };
		// It has taken the piece and waits for room, or has ended.
		auto waits = [&] { return exited(c.pid) || (queued(c.in) == 0 && in_poll(c.pid)); };
		std::string got;
		send(c, p.head + p.page);
		for (int i = 1; i <= pages; i++) {
			bool moving = eventually(full, 5s);
			if (moving) {
				send(c, i < pages ? p.page : p.fault);
				moving = eventually(waits, 5s);
			}
			if (!moving) {
				ADD_FAILURE() << "no progress at page " << i;
				break;
			}
			got += receive(c.out, page, 5s);
		}
		got += receive(c.out, std::string::npos, 5s);
		EXPECT_EQ(reap(c, 5s), 1);
		EXPECT_TRUE(same_bytes(got, expected.out + expected.err));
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
