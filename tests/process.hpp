// Runs a built program the way a user does: bytes on standard input,
// standard output, standard error and exit status collected.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

struct Outcome {
	std::string out;
	std::string err;
	int status = -1;       // exit status, or 128 + signal number
	bool timedout = false; // killed after the time limit
};

// Feeds input to program and waits for it, killing it after limit seconds.
// With stdout_path the program's standard output goes to that file instead
// (for instance /dev/full) and out stays empty; args follow the program's
// name on its command line.
Outcome run(const std::string &program, const std::string &input,
            double limit = 20, const char *stdout_path = nullptr,
            const std::vector<std::string> &args = {});

// A program left running with its standard input open, for checking what it
// writes before its input ends.
struct Child {
	pid_t pid = -1;
	int in = -1;  // write end of its standard input
	int out = -1; // read end of its standard output (-1 when redirected)
	int err = -1; // read end of its standard error
};

Child start(const std::string &program, const char *stdout_path = nullptr,
            const std::vector<std::string> &args = {});
void send(Child &child, const std::string &bytes);
// Reads from fd until want bytes have come, the stream ends or timeout_ms
// pass without a byte.
std::string receive(int fd, size_t want, int timeout_ms);
// Waits up to timeout_ms for the child to exit; returns its status as in
// Outcome, or -1 if it is still running (it is then killed).
int finish(Child &child, int timeout_ms);
