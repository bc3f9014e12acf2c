// SPDX-License-Identifier: MIT
// inputs DIR: the programs' inputs as the tests have them (programs.hpp),
// for the scripts that run the programs on other architectures
// (.ci/trace-calls, .ci/confined), and their names, one a line, on
// standard output. DIR/PROGRAM/ gets first (a case), answer (its answer),
// last (the last case), whole (first and last), answers (what whole
// gives), large (answers that fill a pipe twice over) and fault-N (one for
// each kind of fault).
// No path of programs.hpp is used here.
#define CFEXPAND_PATH ""
#define CFEXPAND_UNCONFINED_PATH ""
#define CFEXPAND_PAGE ""
#define CFEXPAND_FILTER_CALLS ""
#define MAXBLOCK_PATH ""
#define MAXBLOCK_UNCONFINED_PATH ""
#define MAXBLOCK_PAGE ""
#define MAXBLOCK_FILTER_CALLS ""
#define RACEWIN_PATH ""
#define RACEWIN_UNCONFINED_PATH ""
#define RACEWIN_PAGE ""
#define RACEWIN_FILTER_CALLS ""
#include "programs.hpp"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <sys/stat.h>

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::cerr << "usage: inputs DIR\n";
		return 2;
	}
	for (const Program &p : all_programs()) {
		std::string dir = std::string(argv[1]) + "/" + p.name + "/";
		if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
			std::cerr << "inputs: cannot make " << dir << "\n";
			return 1;
		}
		bool written = true;
		auto put = [&](const std::string &what, const std::string &bytes) {
			std::ofstream out(dir + what, std::ios::binary);
			written = (out << bytes).flush() && written;
		};
		put("first", p.input);
		put("answer", p.answer);
		put("last", p.last);
		put("whole", whole_input(p));
		put("answers", whole_output(p));
		put("large", p.large);
		for (size_t i = 0; i < p.faults.size(); i++)
			put("fault-" + std::to_string(i + 1), p.faults[i]);
		if (!written) {
			std::cerr << "inputs: cannot write in " << dir << "\n";
			return 1;
		}
		std::cout << p.name << "\n";
	}
}
