// SPDX-License-Identifier: MIT
// Runs a built program the way a user does: bytes on standard input,
// standard output, standard error and exit status collected. Every time
// limit is in milliseconds.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>

using std::chrono::milliseconds;
using namespace std::chrono_literals;

struct Outcome {
	std::string out;
	std::string err;
	int status = -1;       // exit status, or 128 + signal number
	bool timedout = false; // killed after the time limit
	long writes = -1;      // write(2) calls the program made; -1 where /proc does not say
};

// Tests write to programs that may stop reading; that must show as the
// program's status, not kill the test. Each test program's main calls this
// first; the programs themselves start with the default action.
void ignore_sigpipe();

// Where the program's standard streams lead; by default three pipes.
struct Streams {
	const char *in = nullptr;  // standard input from this file, the input string unused
	bool terminal = false;     // the input typed on a pseudo-terminal, which stays open
	const char *out = nullptr; // standard output to this existing file (opened, not created); out stays empty
	bool shared = false;       // standard error is standard output's pipe: out holds both, in order
};

inline Streams stdin_file(const char *path) { return {path, false, nullptr, false}; }
inline Streams terminal_stdin() { return {nullptr, true, nullptr, false}; }
inline Streams stdout_file(const char *path) { return {nullptr, false, path, false}; }
inline Streams shared_stdout_stderr() { return {nullptr, false, nullptr, true}; }

// Feeds input to program and waits for it, killing it after limit; args
// follow the program's name on its command line.
Outcome run(const std::string &program, const std::string &input, milliseconds limit = 20s,
            const Streams &streams = {}, const std::vector<std::string> &args = {});

// A regular file holding bytes, removed again with the object.
struct TempFile {
	std::string path;
	explicit TempFile(const std::string &bytes);
	~TempFile();
	TempFile(const TempFile &) = delete;
	TempFile &operator=(const TempFile &) = delete;
};

// What a running process is doing, as /proc shows it: asleep in poll(2)
// (waiting for input or for room to write), stopped by a signal, or
// exited and not yet reaped.
bool in_poll(pid_t pid);
// Asleep in read(2) of its standard input, or in poll(2).
bool waits_for_input(pid_t pid);
bool stopped(pid_t pid);
bool exited(pid_t pid);
// Whether this process runs under a user-mode emulator (qemu-user), whose
// system calls reach the kernel as the host's: /proc then shows the host's
// call numbers, and the host's programs and libraries are of another
// architecture than the programs under test.
bool under_emulation();

// Why a waiting program cannot be watched here, nullptr where it can: the
// tests that watch one read what it sleeps in from /proc/PID/syscall.
const char *unwatchable();
#define SKIP_WITHOUT_PROC_SYSCALL()            \
	if (const char *why = unwatchable()) \
	GTEST_SKIP() << why

// Waits up to timeout for done() to hold; returns whether it did.
bool eventually(const std::function<bool()> &done, milliseconds timeout);

// A program left running with its standard input open, for checking what it
// writes before its input ends.
struct Child {
	pid_t pid = -1;
	int in = -1;  // write end of its standard input (a pseudo-terminal's master side)
	int out = -1; // read end of its standard output (-1 when redirected)
	int err = -1; // read end of its standard error (-1 when shared or redirected)
	long writes = -1;
};

Child start(const std::string &program, const Streams &streams = {},
            const std::vector<std::string> &args = {});
void send(Child &child, const std::string &bytes);
// Bytes waiting in a pipe, asked at either end.
size_t queued(int fd);
// Reads from fd until want bytes have come, the stream ends or timeout
// passes without a byte.
std::string receive(int fd, size_t want, milliseconds timeout);
// Closes the pipes to and from the child, waits up to timeout for it to
// exit and reaps it; returns its status as in Outcome, or -1 if it was
// still running (it is then killed). Sets child.writes to the write(2)
// calls it made.
int reap(Child &child, milliseconds timeout);
