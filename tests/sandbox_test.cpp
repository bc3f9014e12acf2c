// SPDX-License-Identifier: MIT
// The programs confine themselves before their first read: the kernel shows
// the filter, a system call outside the allowed set kills the program, and
// a filter the program starts under does not keep it from its own. Where
// the programs run unconfined (why_unconfined() says when), every test
// skips and says why, but the one that holds the shared page's and the
// tests' lists of calls to the filter in the source. Run with a program's
// name, the tests check that program alone.
#include "page.hpp"
#include "programs.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<Program> programs = all_programs();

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

// Why the programs run unconfined here, or "" when they confine
// themselves: they may be built without the filter, and a kernel or an
// emulator may refuse filters. Every test here starts by skipping where
// they run unconfined: a confined run would be an unconfined one,
// compared with itself.
std::string why_unconfined()
{
	if (!FILTER_BUILT)
		return NO_FILTER_REASON;
	if (under_emulation())
		return "under emulation no seccomp filter is installed: qemu-user refuses them";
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
		Child c = waiting(p, p.path);
		EXPECT_EQ(status_field(c.pid, "Seccomp"), "2") << p.name;
		EXPECT_EQ(status_field(c.pid, "Seccomp_filters"), std::to_string(inherited_filters() + 1));
		EXPECT_EQ(status_field(c.pid, "NoNewPrivs"), "1") << p.name;
		complete(c, p);

		Child unconfined = waiting(p, p.unconfined);
		EXPECT_EQ(status_field(unconfined.pid, "Seccomp_filters"), std::to_string(inherited_filters()));
		complete(unconfined, p);
	}
}

TEST(Sandbox, StacksOnAFilterItStartsUnder)
{
	SKIP_WITHOUT_SANDBOX();
	for (const Program &p : programs) {
		Child c = waiting(p, UNDER_FILTER_PATH, {p.path});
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
	// getpid, and read through the x32 ABI (on i386 a number without a
	// call): a number the filter allows in its native form must not pass
	// under another.
	for (const std::string &call : {"syscall(" + std::to_string(SYS_getpid) + ")",
	                                std::string("syscall(0x40000000, 0, 0, 0)")})
		for (const Program &p : programs) {
			SCOPED_TRACE(p.name + " " + call);
			Child unconfined = waiting(p, p.unconfined);
			Outcome o = probe(gdb, unconfined.pid, call);
			if (o.out.find("ptrace:") != std::string::npos ||
			    o.err.find("ptrace:") != std::string::npos) {
				reap(unconfined, 0ms);
				GTEST_SKIP() << "gdb cannot attach here: " << o.err;
			}
			// Unconfined, the call returns and the program goes on answering.
			complete(unconfined, p);

			Child c = waiting(p, p.path);
			probe(gdb, c.pid, call);
			EXPECT_EQ(reap(c, 5s), 128 + SIGSYS);
		}
}

// Ctrl-Z and fg, a debugger that attaches, a frozen container: a program
// stopped in poll(2) goes on through restart_syscall when it continues.
// It waits there on non-blocking descriptors: for input, and for room in a
// full output pipe (its input then a file, so that it waits for nothing else).
TEST(Sandbox, StoppedAndContinuedWhileWaitingLosesNothing)
{
	SKIP_WITHOUT_SANDBOX();
	SKIP_WITHOUT_PROC_SYSCALL();
	auto stop_and_continue = [](pid_t pid) {
		EXPECT_TRUE(eventually([&] { return in_poll(pid); }, 5s)) << "not waiting in poll";
		kill(pid, SIGSTOP);
		EXPECT_TRUE(eventually([&] { return stopped(pid); }, 5s)) << "not stopped";
		kill(pid, SIGCONT);
	};
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		Child c = waiting(p, NONBLOCKING_PATH, {p.path});
		stop_and_continue(c.pid);
		complete(c, p);

		Outcome expected = run(p.path, p.large);
		ASSERT_EQ(expected.status, 0);
		ASSERT_GT(expected.out.size(), size_t(1) << 17) << "the output must fill a pipe";
		TempFile in(p.large);
		Child full = start(NONBLOCKING_PATH, stdin_file(in.path.c_str()), {p.path});
		stop_and_continue(full.pid);
		EXPECT_TRUE(same_bytes(receive(full.out, std::string::npos, 5s), expected.out));
		EXPECT_EQ(reap(full, 5s), 0);
	}
}

// A preloaded library ahead of a sanitizer's runtime is no error here.
const std::string preload_ok = "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 ";

// Line-buffered standard error, as pipelines and CI logs ask for it with
// stdbuf: the C library would allocate the buffer at its first use. A
// fault, a read error and a write error each give the one diagnostic line
// they give without it.
TEST(Sandbox, LineBufferedStandardErrorKeepsTheDiagnostic)
{
	SKIP_WITHOUT_SANDBOX();
	const std::string stdbuf = on_path("stdbuf");
	if (stdbuf.empty())
		GTEST_SKIP() << "stdbuf is not installed";
	if (under_emulation())
		GTEST_SKIP() << "under emulation stdbuf's preload library is the host's, for another architecture";
	for (const Program &p : programs) {
		struct Failure {
			std::string what, input;
			Streams streams;
		};
		std::vector<Failure> failures = {{"fault", p.faults[0], {}},
		                                 {"read error", "", stdin_file("/")}};
		if (access("/dev/full", W_OK) == 0)
			failures.push_back({"write error", p.input, stdout_file("/dev/full")});
		for (const std::string modes : {"-eL", "-oL -eL"})
			for (const Failure &f : failures) {
				SCOPED_TRACE(p.name + " " + modes + ", " + f.what);
				Outcome plain = run(p.path, f.input, 20s, f.streams);
				ASSERT_EQ(plain.status, 1);
				ASSERT_EQ(std::count(plain.err.begin(), plain.err.end(), '\n'), 1) << plain.err;
				Outcome o = shell(preload_ok + "exec \"$0\" " + modes + " \"$1\"", {stdbuf, p.path},
				               f.input, f.streams);
				EXPECT_EQ(o.out, plain.out);
				EXPECT_EQ(o.err, plain.err);
				EXPECT_EQ(o.status, 1);
			}
	}
}

// A preloaded library that works when the program exits (a tracer, a
// memory profiler, a time-faking library) does not end a run that is
// done: valid input still gives its answers and status 0, a fault its
// diagnostic and status 1.
TEST(Sandbox, ALibraryThatWorksAtExitDoesNotChangeTheEnd)
{
	SKIP_WITHOUT_SANDBOX();
	for (const Program &p : programs)
		for (const std::string &input : {p.input + p.last, p.faults[0]}) {
			SCOPED_TRACE(p.name + " " + testing::PrintToString(input));
			Outcome plain = run(p.path, input);
			Outcome o = shell("LD_PRELOAD=$0 " + preload_ok + "exec \"$1\"",
			               {CALLS_AT_EXIT_PATH, p.path}, input);
			EXPECT_EQ(o.out, plain.out);
			EXPECT_EQ(o.err, plain.err);
			EXPECT_EQ(o.status, plain.status);
		}
}

// Only maxblock gives back input, and only its filter lets the seek
// through: in cfexpand and racewin the seek kills the program. A probe,
// preloaded, seeks the input file past its first byte, a fault, just
// before the first read, so under the filter; the answers show that the
// seek was made.
TEST(Sandbox, TheSeekKillsTheProgramsThatNeverGiveBack)
{
	SKIP_WITHOUT_SANDBOX();
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		const bool gives_back = std::count(p.calls.begin(), p.calls.end(), "lseek") +
		                            std::count(p.calls.begin(), p.calls.end(), "_llseek") > 0;
		TempFile in("x" + whole_input(p));
		ASSERT_EQ(run(p.path, "", 20s, stdin_file(in.path.c_str())).status, 1)
		    << "read from its first byte, the input must be a fault";
		auto probed = [&in](const std::string &program) {
			return shell("LD_PRELOAD=$0 " + preload_ok + "exec \"$1\"", {SEEKS_FIRST_PATH, program}, "",
			             stdin_file(in.path.c_str()));
		};
		Outcome unconfined = probed(p.unconfined);
		ASSERT_EQ(unconfined.out, whole_output(p)) << "the probe made no seek";
		ASSERT_EQ(unconfined.status, 0);

		Outcome o = probed(p.path);
		EXPECT_EQ(o.out, gives_back ? whole_output(p) : "");
		EXPECT_EQ(o.status, gives_back ? 0 : 128 + SIGSYS);
	}
}

// The filter checks the architecture first: a call through the other
// entry of an x86 kernel, whose number means another call there, is
// killed even where the same number is allowed natively. Number 3 is
// close(2) on x86-64 and read(2) on i386, made here on descriptor -1:
// natively with syscall(), through the other entry with CALL, a function
// of LIBRARY, preloaded. The program waits in poll(2), on a non-blocking
// input, so that the debugger's attaching interrupts a call that resumes
// through restart_syscall.
void killed_through_the_other_entry(const char *library, const std::string &call)
{
	SKIP_WITHOUT_SANDBOX();
	const std::string gdb = on_path("gdb");
	if (gdb.empty())
		GTEST_SKIP() << "gdb is not installed: the probe needs it";
	auto preloaded = [library](const std::string &program) {
		return std::vector<std::string>{"-c", "LD_PRELOAD=$0 exec \"$1\" \"$2\"", library,
		                                NONBLOCKING_PATH, program};
	};
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		Child unconfined = waiting(p, "/bin/sh", preloaded(p.unconfined));
		Outcome o = probe(gdb, unconfined.pid, call);
		if (o.out.find("ptrace:") != std::string::npos || o.err.find("ptrace:") != std::string::npos) {
			reap(unconfined, 0ms);
			GTEST_SKIP() << "gdb cannot attach here: " << o.err;
		}
		if (exited(unconfined.pid)) {
			reap(unconfined, 0ms);
			GTEST_SKIP() << "the kernel does not take calls through the other entry here: " << o.out;
		}
		complete(unconfined, p);

		// Confined, the number through the native entry returns ...
		Child native = waiting(p, "/bin/sh", preloaded(p.path));
		probe(gdb, native.pid, "syscall(3, -1)");
		if (exited(native.pid)) {
			ADD_FAILURE() << "killed by the native call, or by the debugger's attaching: status "
			              << reap(native, 0ms);
			continue;
		}
		complete(native, p);
		// ... and through the other one kills the program.
		Child c = waiting(p, "/bin/sh", preloaded(p.path));
		probe(gdb, c.pid, call);
		EXPECT_EQ(reap(c, 5s), 128 + SIGSYS);
	}
}

// An x86-64 program reaches the 32-bit entry with int $0x80 (where the
// kernel has IA-32 emulation).
TEST(Sandbox, ACallThroughThe32BitEntryIsKilled)
{
#if !defined(__x86_64__) || defined(__ILP32__)
	GTEST_SKIP() << "the programs are not x86-64 ones, for which int $0x80 is another ABI";
#endif
	killed_through_the_other_entry(INT80_PATH, "int80(3, -1, 0, 0)");
}

// An i386 program on an x86-64 kernel reaches the 64-bit entry by a far
// return into the user 64-bit code segment (tests/syscall64.cpp).
TEST(Sandbox, ACallThroughThe64BitEntryIsKilled)
{
#ifndef __i386__
	GTEST_SKIP() << "the programs are not i386 ones, for which the 64-bit entry is another ABI";
#endif
	killed_through_the_other_entry(SYSCALL64_PATH, "syscall64(3, -1, 0, 0)");
}

// What strace -f -o wrote: whether it traced at all, whether the filter
// was installed, and each call made after it by name (a signal or the end
// of the process as strace shows it).
struct Trace {
	bool traced = false, confined = false;
	std::vector<std::string> calls;
};

Trace read_trace(const std::string &path)
{
	std::ifstream file(path);
	Trace t;
	for (std::string line; std::getline(file, line);) {
		t.traced = true;
		// The id of the process each line is about comes first.
		line.erase(0, std::min(line.find_first_not_of("0123456789 "), line.size()));
		if (!t.confined)
			t.confined = line.find("PR_SET_SECCOMP") != std::string::npos ||
			             line.rfind("seccomp(", 0) == 0;
		else if (line.rfind("---", 0) == 0 || line.rfind("+++", 0) == 0)
			t.calls.push_back(line);
		else if (line.rfind("<... ", 0) != 0) // not the end of a call shown before
			t.calls.push_back(line.substr(0, line.find('(')));
	}
	return t;
}

// Traced, each program makes no call outside its set after the filter is
// installed, whatever way its run ends.
TEST(Sandbox, TracedCallsStayWithinTheSet)
{
	SKIP_WITHOUT_SANDBOX();
	const std::string strace = on_path("strace");
	if (strace.empty())
		GTEST_SKIP() << "strace is not installed";
	for (const Program &p : programs) {
		struct Path {
			std::string what, input;
			Streams streams;
			std::vector<std::string> before; // strace options and a shell, if any
		};
		// A file with an empty line after the last case: maxblock gives
		// the line back, the others read it as white space.
		TempFile seekable(p.input + p.last + "\n");
		std::vector<Path> paths = {
		    {"answers", p.input + p.last, {}, {}},
		    {"answers from a file with more after them", "", stdin_file(seekable.path.c_str()), {}},
		    {"read error", "", stdin_file("/"), {}},
		    {"standard output closed", p.input, {}, {"/bin/sh", "-c", "exec \"$0\" >&-"}},
		    {"failing close", p.input, {}, {"-E", "LD_PRELOAD=" CLOSE_FAILS_PATH}},
		};
		if (access("/dev/full", W_OK) == 0)
			paths.push_back({"write error", p.input, stdout_file("/dev/full"), {}});
		for (const std::string &fault : p.faults)
			paths.push_back({"fault " + testing::PrintToString(fault), fault, {}, {}});
		for (const Path &path : paths) {
			SCOPED_TRACE(p.name + ", " + path.what);
			TempFile file("");
			std::vector<std::string> args = {"-f", "-qq", "-o", file.path};
			args.insert(args.end(), path.before.begin(), path.before.end());
			args.push_back(p.path);
			Outcome o = run(strace, path.input, 20s, path.streams, args);
			Trace t = read_trace(file.path);
			if (!t.traced)
				GTEST_SKIP() << "strace cannot trace here: " << o.err;
			EXPECT_TRUE(t.confined) << "no filter installed";
			EXPECT_NE(o.status, 128 + SIGSYS);
			for (const std::string &call : t.calls)
				EXPECT_EQ(std::count(p.calls.begin(), p.calls.end(), call), 1) << "outside the set: " << call;
		}
	}
}

// What filter_calls.sh read out of a program's source and
// tests/programs.hpp for one architecture: the numbers its filter allows,
// the calls the tests list, the number of each system call there; or why
// it was not read.
struct FilterCalls {
	std::set<long> allowed;
	std::vector<std::string> tested;
	std::map<std::string, long> numbers;
	std::string skip, fails;
};

std::map<std::string, FilterCalls> read_filter_calls(const std::string &path)
{
	std::map<std::string, FilterCalls> by_arch;
	std::ifstream file(path);
	for (std::string line; std::getline(file, line);) {
		std::istringstream fields(line);
		std::string arch, name, rest;
		fields >> arch >> name >> std::ws;
		std::getline(fields, rest);
		FilterCalls &f = by_arch[arch];
		if (name == "skip")
			f.skip = rest;
		else if (name == "fails")
			f.fails = rest;
		else if (name == "tested")
			f.tested.push_back(rest);
		else if (name == "allowed")
			f.allowed.insert(std::stol(rest));
		else
			f.numbers[name] = std::stol(rest);
	}
	return by_arch;
}

// The calls that the shared page's SECURITY lists for a program, by
// architecture: each entry is tagged with the architecture's name, and its
// sentences say "All three: read, write." or "maxblock also: lseek.".
std::map<std::string, std::set<std::string>> listed_calls(const std::vector<std::string> &page,
                                                          const std::string &program)
{
	std::map<std::string, std::set<std::string>> listed;
	for (const auto &[tag, text] : tagged(section(page, "SECURITY"))) {
		std::set<std::string> &calls = listed[tag.substr(0, tag.find(' '))];
		std::istringstream sentences(text);
		for (std::string sentence; std::getline(sentences, sentence, '.');) {
			const size_t colon = sentence.find(':');
			if (colon == std::string::npos)
				continue;
			const std::string who = " " + sentence.substr(0, colon) + " ";
			const bool named = [&] {
				for (const Program &p : all_programs())
					if (who.find(" " + p.name + " ") != std::string::npos)
						return true;
				return false;
			}();
			if (named && who.find(" " + program + " ") == std::string::npos)
				continue;
			std::istringstream names(sentence.substr(colon + 1));
			for (std::string name; std::getline(names >> std::ws, name, ',');)
				calls.insert(name.substr(0, name.find_last_not_of(' ') + 1));
		}
	}
	return listed;
}

// The allowed calls have one home, the filter in the program's source, and
// the architectures with a filter one, FILTERS_FILTER_ARCHS in CMake. The
// shared page gives a list for each of those architectures and no other,
// and on each of them the page's list and the tests' own (calls) hold the
// calls the filter allows, compared by their numbers there; a target that
// CMake names no filter for has none in the source. An architecture whose
// preprocessor is not installed is skipped, after the others are checked.
TEST(Sandbox, TheFilterIsWhatThePageAndTheTestsList)
{
	const std::vector<std::string> page = page_text(SHARED_PAGE);
	ASSERT_FALSE(page.empty()) << "cannot read " SHARED_PAGE;
	std::set<std::string> archs;
	std::istringstream cmake(FILTER_ARCHS);
	for (std::string arch; cmake >> arch;)
		archs.insert(arch);
#ifdef __linux__
	const bool filtered = archs.count(TARGET_ARCH) == 1;
#else
	const bool filtered = false;
#endif
	std::set<std::string> skipped;
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		const auto by_arch = read_filter_calls(p.filter_calls);
		const auto listed = listed_calls(page, p.name);
		std::set<std::string> page_archs;
		for (const auto &[arch, calls] : listed)
			page_archs.insert(arch);
		EXPECT_EQ(page_archs, archs) << "the page's architectures, and FILTERS_FILTER_ARCHS";

		const auto target = by_arch.find(TARGET_ARCH);
		ASSERT_NE(target, by_arch.end()) << "nothing for " TARGET_ARCH " in " << p.filter_calls;
		// What the script reads in tests/programs.hpp is what the tests
		// built here list.
		EXPECT_EQ(target->second.tested, p.calls) << "the tests' calls on " TARGET_ARCH;
		if (!filtered) {
			EXPECT_TRUE(target->second.allowed.empty())
			    << "the source has a filter for " TARGET_ARCH ", which FILTERS_FILTER_ARCHS does not name";
		}

		for (const std::string &arch : archs) {
			SCOPED_TRACE(arch);
			const auto found = by_arch.find(arch);
			ASSERT_NE(found, by_arch.end()) << "nothing for " << arch << " in " << p.filter_calls;
			const FilterCalls &f = found->second;
			if (!f.fails.empty()) {
				ADD_FAILURE() << f.fails;
				continue;
			}
			if (!f.skip.empty()) {
				skipped.insert(f.skip);
				continue;
			}
			ASSERT_FALSE(f.numbers.empty()) << "no system call numbers for " << arch;
			EXPECT_FALSE(f.allowed.empty())
			    << "FILTERS_FILTER_ARCHS names " << arch << ", for which the source has no filter";
			// The numbers of a list's names, and the names of the numbers.
			auto numbers = [&](const auto &names, const std::string &list) {
				std::set<long> numbered;
				for (const std::string &name : names)
					if (f.numbers.count(name))
						numbered.insert(f.numbers.at(name));
					else
						ADD_FAILURE() << list << " names " << name << ", no system call on " << arch;
				return numbered;
			};
			auto named = [&](const std::set<long> &set) {
				std::string names;
				for (long n : set)
					for (const auto &[name, number] : f.numbers)
						if (number == n)
							names += " " + name;
				return names;
			};
			const auto in_page = listed.find(arch);
			ASSERT_NE(in_page, listed.end());
			EXPECT_EQ(named(numbers(in_page->second, "the page")), named(f.allowed))
			    << "the page's list for " << arch << ", and the filter's";
			EXPECT_EQ(named(numbers(f.tested, "the tests' calls")), named(f.allowed))
			    << "the tests' calls on " << arch << ", and the filter's";
		}
	}
	if (!skipped.empty()) {
		std::string why;
		for (const std::string &s : skipped)
			why += "\n" + s;
		GTEST_SKIP() << "the other architectures are checked; not these:" << why;
	}
}

} // namespace

int main(int argc, char **argv)
{
	return run_for_one_program(argc, argv, programs);
}
