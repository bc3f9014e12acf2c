#include "process.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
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

// Tests write to programs that may stop reading; that must show as a
// status, not kill the test.
const bool sigpipe_ignored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

} // namespace

Child start(const std::string &program, const char *stdout_path,
            const std::vector<std::string> &args)
{
	(void)sigpipe_ignored;
	int in[2], out[2] = {-1, -1}, err[2];
	check(pipe2(in, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0, "pipe");
	if (!stdout_path)
		check(pipe2(out, O_CLOEXEC) == 0, "pipe");

	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init(&fa);
	posix_spawn_file_actions_adddup2(&fa, in[0], 0);
	if (stdout_path)
		posix_spawn_file_actions_addopen(&fa, 1, stdout_path, O_WRONLY, 0);
	else
		posix_spawn_file_actions_adddup2(&fa, out[1], 1);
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
	close(in[0]);
	close(err[1]);
	if (out[1] >= 0)
		close(out[1]);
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

std::string receive(int fd, size_t want, int timeout_ms)
{
	std::string got;
	char buf[4096];
	while (got.size() < want) {
		pollfd p = {fd, POLLIN, 0};
		int r = poll(&p, 1, timeout_ms);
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

int finish(Child &child, int timeout_ms)
{
	for (int fd : {child.in, child.out, child.err})
		if (fd >= 0)
			close(fd);
	child.in = child.out = child.err = -1;
	int wstatus;
	for (int waited = 0;; waited++) {
		pid_t r = waitpid(child.pid, &wstatus, WNOHANG);
		if (r == child.pid)
			return decode(wstatus);
		if (waited >= timeout_ms) {
			kill(child.pid, SIGKILL);
			waitpid(child.pid, &wstatus, 0);
			return -1;
		}
		usleep(1000);
	}
}

Outcome run(const std::string &program, const std::string &input, double limit,
            const char *stdout_path, const std::vector<std::string> &args)
{
	Child c = start(program, stdout_path, args);
	Outcome o;
	fcntl(c.in, F_SETFL, O_NONBLOCK);
	size_t sent = 0;
	if (input.empty()) {
		close(c.in);
		c.in = -1;
	}
	auto deadline = std::chrono::steady_clock::now() +
	                std::chrono::milliseconds(long(limit * 1000));
	char buf[65536];
	// Write input and drain both outputs at once, so that neither side
	// blocks on a full pipe.
	while (c.in >= 0 || c.out >= 0 || c.err >= 0) {
		pollfd p[3] = {{c.in, POLLOUT, 0}, {c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
		    deadline - std::chrono::steady_clock::now()).count();
		if (left <= 0) {
			o.timedout = true;
			break;
		}
		int r = poll(p, 3, int(left));
		if (r < 0 && errno == EINTR)
			continue;
		check(r >= 0, "poll");
		if (p[0].revents) {
			ssize_t n = write(c.in, input.data() + sent, input.size() - sent);
			if (n > 0)
				sent += size_t(n);
			if (n < 0 && errno != EAGAIN && errno != EINTR)
				sent = input.size(); // the program stopped reading
			if (sent == input.size()) {
				close(c.in);
				c.in = -1;
			}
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
	o.status = finish(c, o.timedout ? 0 : int(limit * 1000));
	if (o.status == -1)
		o.timedout = true;
	return o;
}
