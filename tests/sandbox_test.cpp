// SPDX-License-Identifier: MIT
// The programs confine themselves before their first read: the kernel shows
// the filter, a system call outside the allowed set kills the program, and
// a filter the program starts under does not keep it from its own. Run with
// a program's name, the tests check that program alone.
#include "expect.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Program {
	std::string name, confined, unconfined;
	std::string input, answer;  // a case and the answer it gets
	std::string last, lastanswer;  // then the last case
};

std::vector<Program> programs = {
    {"cfexpand", CFEXPAND_PATH, CFEXPAND_UNCONFINED_PATH, "43 19\n", "[2;3,1,4]\n", "3 7\n",
     "[0;2,3]\n"},
    {"maxblock", MAXBLOCK_PATH, MAXBLOCK_UNCONFINED_PATH, "2\n\n11\n11\n", "4\n\n", "\n1\n", "1\n"},
    {"racewin", RACEWIN_PATH, RACEWIN_UNCONFINED_PATH, "9\n", "Vemo wins.\n", "10\n",
     "Kruda wins.\n"},
};

// The value of one field of /proc/PID/status, "" when it is missing.
std::string status_field(pid_t pid, const std::string &field)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	for (std::string line; std::getline(status, line);)
		if (line.rfind(field + ":", 0) == 0)
			return line.substr(line.find_first_not_of(" \t", field.size() + 1));
	return "";
}

// The filters this test itself runs under (a container's, say), which
// every program it starts inherits.
int inherited_filters()
{
	std::string n = status_field(getpid(), "Seccomp_filters");
	return n.empty() ? 0 : std::stoi(n);
}

// A program that has answered its first case and waits for more input:
// it has installed its filter, if it installs one.
Child waiting(const Program &p, const std::string &path, const std::vector<std::string> &args = {})
{
	Child c = start(path, {}, args);
	send(c, p.input);
	EXPECT_EQ(receive(c.out, p.answer.size(), 5s), p.answer);
	return c;
}

// The waiting program is given its last case and ends normally.
void complete(Child &c, const Program &p)
{
	send(c, p.last);
	EXPECT_EQ(receive(c.out, p.lastanswer.size(), 5s), p.lastanswer) << p.name;
	EXPECT_EQ(reap(c, 5s), 0) << p.name;
}

// Why the programs run unconfined here, or "" when they confine themselves:
// the filter is built for x86-64 alone, and a kernel may refuse filters.
std::string why_unconfined()
{
#if !defined(__x86_64__) || defined(__ILP32__)
	return "the filter is built for x86-64 only";
#endif
	if (!SANDBOX_BUILT)
		return "the programs are built with -DSANDBOX=OFF";
	if (status_field(getpid(), "Seccomp").empty())
		return "/proc/PID/status shows no seccomp state here";
	if (run(UNDER_FILTER_PATH, "", 20s, {}, {"/bin/true"}).status != 0)
		return "the kernel refuses seccomp filters here";
	return "";
}

#define SKIP_WITHOUT_SANDBOX()                                                            \
	if (const std::string why = why_unconfined(); !why.empty())                           \
	GTEST_SKIP() << why

TEST(Sandbox, ConfinedWhileWaitingOnInput)
{
	SKIP_WITHOUT_SANDBOX();
	for (const Program &p : programs) {
		Child c = waiting(p, p.confined);
		EXPECT_EQ(status_field(c.pid, "Seccomp"), "2") << p.name;
		EXPECT_EQ(status_field(c.pid, "Seccomp_filters"), std::to_string(inherited_filters() + 1));
		EXPECT_EQ(status_field(c.pid, "NoNewPrivs"), "1") << p.name;
		complete(c, p);

		Child free = waiting(p, p.unconfined);
		EXPECT_EQ(status_field(free.pid, "Seccomp_filters"), std::to_string(inherited_filters()));
		complete(free, p);
	}
}

TEST(Sandbox, StacksOnAFilterItStartsUnder)
{
	SKIP_WITHOUT_SANDBOX();
	for (const Program &p : programs) {
		Child c = waiting(p, UNDER_FILTER_PATH, {p.confined});
		EXPECT_EQ(status_field(c.pid, "Seccomp_filters"), std::to_string(inherited_filters() + 2))
		    << p.name;
		complete(c, p);
	}
}

std::string on_path(const std::string &command)
{
	const char *path = getenv("PATH");
	std::string dirs = path ? path : "/usr/bin:/bin";
	for (size_t at = 0; at <= dirs.size();) {
		size_t end = std::min(dirs.find(':', at), dirs.size());
		std::string candidate = dirs.substr(at, end - at) + "/" + command;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
		at = end + 1;
	}
	return "";
}

// Attaches gdb to the waiting program and has it make one system call.
Outcome probe(const std::string &gdb, pid_t pid, const std::string &call)
{
	return run(gdb, "", 60s, {},
	           {"-nx", "-batch", "-iex", "set debuginfod enabled off", "-p", std::to_string(pid), "-ex",
	            "call (long)" + call});
}

TEST(Sandbox, ACallOutsideTheSetKillsTheProgram)
{
	SKIP_WITHOUT_SANDBOX();
	const std::string gdb = on_path("gdb");
	if (gdb.empty())
		GTEST_SKIP() << "gdb is not installed: the probe needs it";
	// getpid, and read through the x32 ABI: a number the filter allows in
	// its native form must not pass under another.
	for (const char *call : {"syscall(39)", "syscall(0x40000000, 0, 0, 0)"})
		for (const Program &p : programs) {
			SCOPED_TRACE(p.name + " " + call);
			Child free = waiting(p, p.unconfined);
			Outcome o = probe(gdb, free.pid, call);
			if (o.out.find("ptrace:") != std::string::npos ||
			    o.err.find("ptrace:") != std::string::npos) {
				reap(free, 0ms);
				GTEST_SKIP() << "gdb cannot attach here: " << o.err;
			}
			// Unconfined, the call returns and the program goes on answering.
			complete(free, p);

			Child c = waiting(p, p.confined);
			probe(gdb, c.pid, call);
			EXPECT_EQ(reap(c, 5s), 128 + SIGSYS);
		}
}

} // namespace

int main(int argc, char **argv)
{
	return run_for_one_program(argc, argv, programs);
}
