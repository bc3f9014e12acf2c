// SPDX-License-Identifier: MIT
// The three programs as the tests they share (cli_test, sandbox_test) see
// them: where each is built, and inputs of the kinds those tests need.
#pragma once

#include "expect.hpp"

#include <string>
#include <sys/syscall.h>
#include <vector>

struct Program {
	std::string name, path, unconfined; // unconfined: built without the filter
	std::string input, answer;          // a case and the answer it gets, more input to come
	std::string last, lastanswer;       // then the last case
	std::string silent;                 // valid input that gets no answer
	std::string large;                  // valid input whose answers fill a pipe twice over
	std::string head, page;             // the input's start, then cases of 4 KiB of answers
	std::string bare_fault;             // a fault with no answer before it
	std::vector<std::string> faults;    // one input for each kind of fault, the first after an answer
	std::vector<std::string> calls;     // the system calls it may make once confined
	std::string page_path;              // its manual page
	std::string filter_calls;           // what its filter allows (filter_calls.sh)
};

// The whole of a run that ends normally, and its answers.
inline std::string whole_input(const Program &p) { return p.input + p.last; }
inline std::string whole_output(const Program &p) { return p.answer + p.lastanswer; }

inline std::vector<Program> all_programs()
{
	// Where there is no poll call (arm64, riscv64) the C library waits in
	// ppoll, which the kernel resumes itself after a stop. The sandbox test
	// TheFilterIsWhatThePageAndTheTestsList holds each program's list to
	// the calls its filter allows, on every architecture.
#ifdef SYS_poll
	const std::vector<std::string> calls = {"read", "write", "poll", "restart_syscall",
	                                        "close", "exit_group"};
#else
	const std::vector<std::string> calls = {"read", "write", "ppoll", "close", "exit_group"};
#endif
	std::vector<std::string> maxblock_calls = calls;
	// maxblock gives back with lseek(2) what it read past its last case,
	// which the C library makes as _llseek on i386, armel, armhf and ppc64el.
#if defined(__i386__) || defined(__arm__) || defined(__powerpc64__)
	maxblock_calls.push_back("_llseek");
#elif defined(__mips__) && defined(_MIPS_SIM) && _MIPS_SIM == _ABIO32
	maxblock_calls.push_back("_llseek");  // mipsel's o32, 32-bit as well
#else
	maxblock_calls.push_back("lseek");
#endif
	return {
	    {"cfexpand", CFEXPAND_PATH, CFEXPAND_UNCONFINED_PATH, "43 19\n", "[2;3,1,4]\n", "3 7\n",
	     "[0;2,3]\n", "", repeat("2971215073 1836311903\n", 3000), "", repeat("3 7\n", 512),
	     "1 x\n", {"1 2\nx\n", "4294967296 1\n", "1 0\n", "1 2\n3\n"}, calls, CFEXPAND_PAGE,
	     CFEXPAND_FILTER_CALLS},
	    {"maxblock", MAXBLOCK_PATH, MAXBLOCK_UNCONFINED_PATH, "2\n\n11\n11\n", "4\n\n", "\n1\n",
	     "1\n", "0\n", "50000\n" + repeat("\n1\n", 50000), "1000000\n",
	     repeat("\n1111\n1111\n1111\n1111\n", 1024), "\n" + std::string(51, '1') + "\n",
	     {"2\n\n1\n", "", "x\n", "2147483648\n", "1\n\n", "1\n\n" + std::string(51, '1') + "\n"},
	     maxblock_calls, MAXBLOCK_PAGE, MAXBLOCK_FILTER_CALLS},
	    {"racewin", RACEWIN_PATH, RACEWIN_UNCONFINED_PATH, "9\n", "Vemo wins.\n", "10\n",
	     "Kruda wins.\n", "", repeat("4294967295 0\n", 6000), "",
	     repeat("9\n", 368) + repeat("10\n", 4), "x\n", {"9\nx\n", "4294967296\n"}, calls,
	     RACEWIN_PAGE, RACEWIN_FILTER_CALLS},
	};
}
