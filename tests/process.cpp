// SPDX-License-Identifier: MIT
// Starting a built program with its streams as a test asks, feeding it,
// collecting what it writes, and reading from /proc what it is doing.
#include "process.hpp"

#include "layer.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

namespace {

void check(bool ok, const char *what)
{
	if (!ok)
		throw std::runtime_error(std::string(what) + ": " + strerror(errno));
}

int decode(int wstatus)
{
	if (WIFEXITED(wstatus))
		return WEXITSTATUS(wstatus);
	if (WIFSIGNALED(wstatus))
		return 128 + WTERMSIG(wstatus);
	return -1;
}

// The write(2) calls of this process and of the children it has reaped:
// the kernel adds a child's counts to its parent's when it reaps it. A
// child's own /proc/PID/io can no longer be read once it has exited,
// unless by root, so its writes are the difference across its reaping.
long write_calls()
{
	// Read with plain calls: a sanitizer's checks of the virtual calls of
	// a stream make write(2) calls of their own, which would be counted.
	char text[4096];
	int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return -1;
	ssize_t n = read(fd, text, sizeof text - 1);
	close(fd);
	text[n > 0 ? n : 0] = '\0';
	const char *at = strstr(text, "syscw:");
	return at ? strtol(at + 6, nullptr, 10) : -1;
}

// Waits up to timeout for the process to exit, without reaping it; false
// if it is still running then.
bool exits_within(pid_t pid, milliseconds timeout)
{
	auto deadline = std::chrono::steady_clock::now() + timeout;
	int fd = int(syscall(SYS_pidfd_open, pid, 0));
	bool done;
	while (!(done = exited(pid))) {
		auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
		if (left <= 0ms)
			break;
		// A pidfd becomes readable when the process exits; kernels before
		// 5.3 have none, and there the wait polls.
		if (fd >= 0) {
			pollfd p = {fd, POLLIN, 0};
			poll(&p, 1, int(left.count()) + 1);
		} else
			usleep(1000);
	}
	if (fd >= 0)
		close(fd);
	return done;
}

// A pseudo-terminal in canonical mode without echo, Ctrl-D as end of
// file. Returns the master side; *slave is the terminal the program reads.
int open_terminal(int *slave)
{
	int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
	check(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0, "pseudo-terminal");
	char name[128];
	check(ptsname_r(master, name, sizeof name) == 0, "ptsname");
	*slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
	check(*slave >= 0, name);
	termios t;
	check(tcgetattr(*slave, &t) == 0, "tcgetattr");
	t.c_lflag |= ICANON;
	t.c_lflag &= ~tcflag_t(ECHO);
	t.c_cc[VEOF] = 4;
	check(tcsetattr(*slave, TCSANOW, &t) == 0, "tcsetattr");
	return master;
}

} // namespace

void ignore_sigpipe()
{
	check(signal(SIGPIPE, SIG_IGN) != SIG_ERR, "signal");
}

bool in_poll(pid_t pid)
{
	// The number of the call the process sleeps in, or "running".
	std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
	std::string nr;
	syscall >> nr;
#ifdef SYS_poll
	if (nr == std::to_string(SYS_poll))
		return true;
#endif
	return nr == std::to_string(SYS_ppoll);
}

bool under_emulation()
{
	// Natively the call this read is in is read(2) by this build's number.
	std::ifstream syscall("/proc/self/syscall");
	std::string nr;
	return syscall >> nr && nr != "running" && nr != std::to_string(SYS_read);
}

const char *unwatchable()
{
	if (!std::ifstream("/proc/self/syscall"))
		return "/proc/PID/syscall is missing here: a waiting program cannot be seen";
	if (under_emulation())
		return "under emulation /proc/PID/syscall shows the host's call numbers";
	return nullptr;
}

bool waits_for_input(pid_t pid)
{
	std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
	std::string nr, fd;
	syscall >> nr >> fd;
	return (nr == std::to_string(SYS_read) && fd == "0x0") || in_poll(pid);
}

size_t queued(int fd)
{
	int n = 0;
	return ioctl(fd, FIONREAD, &n) == 0 ? size_t(n) : 0;
}

bool stopped(pid_t pid)
{
	// The state follows the command name, which is in parentheses.
	std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
	std::string line;
	std::getline(stat, line);
	size_t end = line.rfind(')');
	return end != std::string::npos && line.compare(end, 3, ") T") == 0;
}

bool exited(pid_t pid)
{
	siginfo_t info;
	info.si_pid = 0;
	return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

bool eventually(const std::function<bool()> &done, milliseconds timeout)
{
	auto deadline = std::chrono::steady_clock::now() + timeout;
	while (!done()) {
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		usleep(100);
	}
	return true;
}

TempFile::TempFile(const std::string &bytes)
{
	const char *dir = getenv("TMPDIR");
	std::string name = std::string(dir && *dir ? dir : "/tmp") + "/casefilters-test-XXXXXX";
	int fd = mkstemp(name.data());
	check(fd >= 0, "mkstemp");
	path = name;
	for (size_t done = 0; done < bytes.size();) {
		ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		check(n >= 0, "write to temporary file");
		done += size_t(n);
	}
	close(fd);
}

TempFile::~TempFile()
{
	unlink(path.c_str());
}

Child start(const std::string &program, const Streams &streams,
            const std::vector<std::string> &args)
{
	int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
	if (streams.terminal)
		in[1] = open_terminal(&in[0]);
	else if (!streams.in) {
		check(pipe2(in, O_CLOEXEC) == 0, "pipe");
		// A write that fits in the pipe reaches the reader whole: room for
		// a program's full block, where the system allows it.
		if (fcntl(in[1], F_GETPIPE_SZ) < int(layer_buffer_size))
			fcntl(in[1], F_SETPIPE_SZ, int(layer_buffer_size));
	}
	if (!streams.out)
		check(pipe2(out, O_CLOEXEC) == 0, "pipe");
	if (!streams.shared)
		check(pipe2(err, O_CLOEXEC) == 0, "pipe");

	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	if (streams.in)
		posix_spawn_file_actions_addopen(&fa, 0, streams.in, O_RDONLY, 0);
	else
		posix_spawn_file_actions_adddup2(&fa, in[0], 0);
	if (streams.out)
		posix_spawn_file_actions_addopen(&fa, 1, streams.out, O_WRONLY, 0);
	else
		posix_spawn_file_actions_adddup2(&fa, out[1], 1);
	if (streams.shared)
		posix_spawn_file_actions_adddup2(&fa, 1, 2);
	else
		posix_spawn_file_actions_adddup2(&fa, err[1], 2);

	// The child starts with the default SIGPIPE action, as from a shell.
	posix_spawnattr_t attr;
	posix_spawnattr_init(&attr);
	sigset_t deflt;
	sigemptyset(&deflt);
	sigaddset(&deflt, SIGPIPE);
	posix_spawnattr_setsigdefault(&attr, &deflt);
	posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

	Child c;
	std::vector<char *> argv = {const_cast<char *>(program.c_str())};
	for (const std::string &arg : args)
		argv.push_back(const_cast<char *>(arg.c_str()));
	argv.push_back(nullptr);
	int rc = posix_spawn(&c.pid, program.c_str(), &fa, &attr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&fa);
	posix_spawnattr_destroy(&attr);
	for (int fd : {in[0], out[1], err[1]})
		if (fd >= 0)
			close(fd);
	errno = rc;
	check(rc == 0, program.c_str());
	c.in = in[1];
	c.out = out[0];
	c.err = err[0];
	return c;
}

void send(Child &child, const std::string &bytes)
{
	for (size_t done = 0; done < bytes.size();) {
		ssize_t n = write(child.in, bytes.data() + done, bytes.size() - done);
		if (n < 0 && errno == EINTR)
			continue;
		check(n >= 0, "write to child");
		done += size_t(n);
	}
}

std::string receive(int fd, size_t want, milliseconds timeout)
{
	std::string got;
	char buf[4096];
	while (got.size() < want) {
		pollfd p = {fd, POLLIN, 0};
		int r = poll(&p, 1, int(timeout.count()));
		if (r < 0 && errno == EINTR)
			continue;
		if (r <= 0)
			break;
		ssize_t n = read(fd, buf, sizeof buf);
		if (n <= 0)
			break;
		got.append(buf, size_t(n));
	}
	return got;
}

int reap(Child &child, milliseconds timeout)
{
	for (int fd : {child.in, child.out, child.err})
		if (fd >= 0)
			close(fd);
	child.in = child.out = child.err = -1;
	if (!exits_within(child.pid, timeout)) {
		kill(child.pid, SIGKILL);
		waitpid(child.pid, nullptr, 0);
		return -1;
	}
	long before = write_calls();
	int wstatus;
	check(waitpid(child.pid, &wstatus, 0) == child.pid, "waitpid");
	long after = write_calls();
	child.writes = before < 0 || after < 0 ? -1 : after - before;
	return decode(wstatus);
}

Outcome run(const std::string &program, const std::string &input, milliseconds limit,
            const Streams &streams, const std::vector<std::string> &args)
{
	Child c = start(program, streams, args);
	Outcome o;
	// A pipe is closed once the input is written, for end of file; a
	// terminal stays open, its end of file is the typed Ctrl-D.
	int writing = c.in;
	if (writing >= 0)
		fcntl(writing, F_SETFL, O_NONBLOCK);
	size_t sent = 0;
	auto done_writing = [&] {
		if (!streams.terminal) {
			close(c.in);
			c.in = -1;
		}
		writing = -1;
	};
	if (writing >= 0 && input.empty())
		done_writing();
	auto deadline = std::chrono::steady_clock::now() + limit;
	char buf[65536];
	// Write input and drain both outputs at once, so that neither side
	// blocks on a full pipe.
	while (writing >= 0 || c.out >= 0 || c.err >= 0) {
		pollfd p[3] = {{writing, POLLOUT, 0}, {c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
		auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
		if (left <= 0ms) {
			o.timedout = true;
			break;
		}
		int r = poll(p, 3, int(left.count()));
		if (r < 0 && errno == EINTR)
			continue;
		check(r >= 0, "poll");
		if (p[0].revents) {
			ssize_t n = write(writing, input.data() + sent, input.size() - sent);
			if (n > 0)
				sent += size_t(n);
			if (n < 0 && errno != EAGAIN && errno != EINTR)
				sent = input.size(); // the program stopped reading
			if (sent == input.size())
				done_writing();
		}
		for (int i = 1; i < 3; i++) {
			if (!p[i].revents)
				continue;
			int &fd = i == 1 ? c.out : c.err;
			ssize_t n = read(fd, buf, sizeof buf);
			if (n > 0)
				(i == 1 ? o.out : o.err).append(buf, size_t(n));
			else if (n == 0 || errno != EINTR) {
				close(fd);
				fd = -1;
			}
		}
	}
	o.status = reap(c, o.timedout ? 0ms : limit);
	o.writes = c.writes;
	if (o.status == -1)
		o.timedout = true;
	return o;
}
