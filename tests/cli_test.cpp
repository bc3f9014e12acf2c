// SPDX-License-Identifier: MIT
// The command line and the descriptors, the same for all three programs:
// arguments, the help against the manual page, non-blocking pipes, writes
// that come back short or full, and a closed or failing standard output.
// Run with a program's name, the tests check that program alone.
#include "page.hpp"
#include "programs.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<Program> programs = all_programs();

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
			Outcome o = run(p.path, whole_input(p), 20s, {}, args);
			EXPECT_EQ(o.out, whole_output(p));
			EXPECT_EQ(o.err, "");
			EXPECT_EQ(o.status, 0);
		}

		Outcome help = run(p.path, p.input, 20s, {}, {"--help"});
		EXPECT_EQ(help.out.rfind(usage + "\n", 0), 0u) << help.out;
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

// An option is taken whole and as spelt: an argument that only begins like
// one, is cut short of one, or is one in another case, is refused like any
// other.
TEST(CommandLine, NearMissesOfTheOptionsAreRefused)
{
	for (const Program &p : programs)
		for (const char *arg : {"--helpful", "--help=", "--versionx", "--version=", "--hel", "--h",
		                        "--vers", "--v", "---", "--x", "---help", "-help", "--HELP",
		                        "--Help", "--hElp", "--VERSION", "--versioN"})
			expect_refused(p, {arg}, "'" + std::string(arg) + "'");
}

// The words of four letters or more, without a plural's s, lower case.
std::set<std::string> words(const std::string &text)
{
	std::set<std::string> found;
	std::string word;
	for (char c : text + " ") {
		if (isalpha(static_cast<unsigned char>(c))) {
			word += char(tolower(static_cast<unsigned char>(c)));
			continue;
		}
		if (word.size() >= 4)
			found.insert(word.back() == 's' ? word.substr(0, word.size() - 1) : word);
		word.clear();
	}
	return found;
}

// What stands between each pair of double quotes.
std::vector<std::string> in_quotes(const std::string &text)
{
	std::vector<std::string> found;
	for (size_t open = text.find('"'); open != std::string::npos;) {
		size_t close = text.find('"', open + 1);
		if (close == std::string::npos)
			break;
		found.push_back(text.substr(open + 1, close - open - 1));
		open = text.find('"', close + 1);
	}
	return found;
}

// Each range "A to B" of two numbers, right after before if it is given.
std::vector<std::string> ranges(const std::string &text, const std::string &before = "")
{
	std::vector<std::string> found;
	const std::string digits = "0123456789";
	for (size_t to = text.find(" to "); to != std::string::npos; to = text.find(" to ", to + 1)) {
		const size_t from = text.find_last_not_of(digits, to - 1) + 1;
		const size_t end = std::min(text.find_first_not_of(digits, to + 4), text.size());
		const bool after = from >= before.size() &&
		                   text.compare(from - before.size(), before.size(), before) == 0;
		if (from < to && end > to + 4 && after)
			found.push_back(text.substr(from, end - from));
	}
	return found;
}

// Of the entries of a .TP list, the tag of the one whose own words (those
// in no other entry) the text shares most of.
std::string closest_entry(const std::string &text,
                          const std::vector<std::pair<std::string, std::string>> &entries)
{
	std::string best;
	size_t most = 0;
	for (const auto &[tag, entry] : entries) {
		std::set<std::string> own = words(entry);
		for (const auto &other : entries)
			if (other.first != tag)
				for (const std::string &w : words(other.second))
					own.erase(w);
		size_t shared = 0;
		for (const std::string &w : words(text))
			shared += own.count(w);
		if (shared > most)
			best = tag, most = shared;
	}
	return best;
}

// The characters named after "but" ("any character but '0'", "anything
// but the digit 0"): what a text excepts from a rule.
std::set<std::string> excepted(const std::string &text)
{
	std::set<std::string> found;
	for (size_t at = text.find(" but "); at != std::string::npos; at = text.find(" but ", at + 1)) {
		size_t from = at + 5;
		for (const std::string skip : {"the digit ", "the character "})
			if (text.compare(from, skip.size(), skip) == 0)
				from += skip.size();
		std::string word = text.substr(from, text.find(' ', from) - from);
		while (!word.empty() && std::string("'\".,;:)").find(word.back()) != std::string::npos)
			word.pop_back();
		if (!word.empty() && word[0] == '\'')
			word.erase(0, 1);
		if (word.size() == 1)
			found.insert(word);
	}
	return found;
}

// The help says what the manual pages say: the same options and the same
// exit statuses each for the same cause as the shared page, and as the
// program's own page the same range of numbers, the answers quoted as the
// page has them, the characters excepted from a rule, what is read and
// where the answers go; and where the two pages are.
TEST(CommandLine, HelpAgreesWithTheManualPage)
{
	const std::vector<std::string> shared = page_text(SHARED_PAGE);
	ASSERT_FALSE(shared.empty()) << "cannot read " SHARED_PAGE;
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		const std::vector<std::string> page = page_text(p.page_path);
		ASSERT_FALSE(page.empty()) << "cannot read " << p.page_path;
		const std::string help = run(p.path, "", 20s, {}, {"--help"}).out;
		std::string flat = help;
		std::replace(flat.begin(), flat.end(), '\n', ' ');

		// Every option but "--" on a line of its own, and no other.
		std::set<std::string> options, listed;
		for (const auto &[tag, text] : tagged(section(shared, "OPTIONS")))
			if (tag != "--")
				options.insert(tag);
		ASSERT_FALSE(options.empty());
		std::istringstream help_lines(help);
		for (std::string line; std::getline(help_lines, line);)
			if (line.rfind("  -", 0) == 0)
				listed.insert(line.substr(2, line.find(' ', 2) - 2));
		EXPECT_EQ(listed, options);

		// The statuses in the page's order, each said in words of its own
		// entry: "Exit status: 0 when ..., 1 for ..., 2 for ...".
		const auto statuses = tagged(section(shared, "EXIT STATUS"));
		ASSERT_GE(statuses.size(), 3u);
		const size_t from = flat.find("Exit status:");
		ASSERT_NE(from, std::string::npos) << help;
		const std::string said = flat.substr(from, flat.find("Manual page", from) - from);
		std::vector<std::string> numbers, causes;
		for (size_t at = 0; (at = said.find_first_of("0123456789", at)) != std::string::npos;) {
			const size_t end = said.find_first_not_of("0123456789", at);
			if (end != std::string::npos &&
			    (said.compare(end, 6, " when ") == 0 || said.compare(end, 5, " for ") == 0)) {
				numbers.push_back(said.substr(at, end - at));
				causes.push_back(said.substr(at));
			}
			at = end;
		}
		ASSERT_EQ(numbers.size(), statuses.size()) << said;
		for (size_t i = 0; i < numbers.size(); i++) {
			EXPECT_EQ(numbers[i], statuses[i].first) << said;
			const std::string cause =
			    causes[i].substr(0, causes[i].size() - (i + 1 < causes.size() ? causes[i + 1].size() : 0));
			EXPECT_EQ(closest_entry(cause, statuses), numbers[i]) << "\"" << cause << "\"";
		}

		// The range of the numbers read, the answers quoted, and what is
		// excepted: maxblock's empty cell.
		const std::string text = one_line(page);
		EXPECT_EQ(ranges(flat), ranges(text, "from "));
		for (const std::string &answer : in_quotes(flat))
			EXPECT_NE(text.find(answer), std::string::npos) << "\"" << answer << "\" is not in the page";
		for (const std::string &c : excepted(flat))
			EXPECT_EQ(excepted(text).count(c), 1u) << "the help excepts '" << c << "', the page "
			                                       << testing::PrintToString(excepted(text));

		// What is read, most of the page's words for it, and where the
		// answers go.
		const std::string description = one_line(section(page, "DESCRIPTION"));
		const size_t reads = description.find("reads ");
		const size_t reads_to = description.find(" from standard input", reads);
		ASSERT_LT(reads, reads_to) << description;
		const std::string read = description.substr(reads + 6, reads_to - reads - 6);
		const size_t read_from = flat.find("Read "), read_to = flat.find(" from standard input");
		ASSERT_LT(read_from, read_to) << help;
		const std::set<std::string> help_words = words(flat.substr(read_from, read_to - read_from));
		size_t known = 0;
		for (const std::string &w : words(read))
			known += help_words.count(w);
		EXPECT_GE(4 * known, 3 * words(read).size()) << "the page reads " << read;
		EXPECT_NE(flat.find("standard output"), std::string::npos);
		EXPECT_NE(description.find("standard output"), std::string::npos);

		// Where the pages are: the name and section of each title line.
		for (const std::vector<std::string> *of : {&page, &shared}) {
			auto title = std::find_if(of->begin(), of->end(),
			                          [](const std::string &l) { return l.rfind(".TH ", 0) == 0; });
			ASSERT_NE(title, of->end());
			std::string name, number;
			std::istringstream(title->substr(4)) >> name >> number;
			std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(tolower(c)); });
			const std::string man = "man " + number + " " + name;
			const size_t at = flat.find(man);
			EXPECT_TRUE(at != std::string::npos && !isalnum(static_cast<unsigned char>(flat[at + man.size()])))
			    << "the help does not say " << man;
		}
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

struct Slow {
	std::string out;
	int waits_for_input = 0, waits_for_room = 0; // pieces given while the program waited
};

// A slow partner on both pipes of a program started by nonblocking: it
// writes a piece of input only when the program sleeps in poll(2) with its
// input empty, and reads a piece of output only when it sleeps there with
// input to spare (or none left to come), that is, when its output pipe is
// full. The pieces have odd sizes (the output's from a byte to two pages),
// so that the program's writes come back short at every offset.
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
		Outcome expected = run(p.path, p.head + repeat(p.page, pages) + p.bare_fault);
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
				send(c, i < pages ? p.page : p.bare_fault);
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

// Standard output and standard error apart, both non-blocking and full:
// the diagnostic waits for room on standard error, and comes once there is
// room there, while standard output stays full.
TEST(Descriptors, DiagnosticWaitsForRoomOnAFullStandardError)
{
	SKIP_WITHOUT_PROC_SYSCALL();
	const size_t page = 4096;
	for (const Program &p : programs) {
		SCOPED_TRACE(p.name);
		const std::string input = p.head + p.page + p.bare_fault;
		Outcome expected = run(p.path, input);
		ASSERT_EQ(expected.status, 1);
		ASSERT_EQ(expected.out.size(), page);

		Child c = start(NONBLOCKING_PATH, {}, {"--full-stderr", p.path});
		ASSERT_EQ(fcntl(c.out, F_SETPIPE_SZ, int(page)), int(page));
		send(c, input);
		EXPECT_TRUE(eventually([&] { return queued(c.out) == page && in_poll(c.pid); }, 5s))
		    << "the answers do not fill standard output";
		EXPECT_EQ(receive(c.err, page + expected.err.size(), 2s), std::string(page, 'x') + expected.err);
		EXPECT_TRUE(same_bytes(receive(c.out, std::string::npos, 5s), expected.out));
		EXPECT_EQ(reap(c, 5s), 1);
	}
}

// Writes that come back short, or with no byte written (short_writes.cpp),
// are gone on with: answers of one buffer and of many, the help, a
// diagnostic and a usage error all come whole, each ending in a write of
// its last byte alone.
TEST(Descriptors, ShortAndEmptyWritesLoseNothing)
{
	for (const Program &p : programs) {
		const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
		    {whole_input(p), {}}, {p.large, {}}, {p.faults[0], {}}, {"", {"--help"}}, {"", {"x"}}};
		for (const auto &[input, args] : runs) {
			SCOPED_TRACE(p.name + " " + testing::PrintToString(args) + " " +
			             testing::PrintToString(input.substr(0, 40)));
			Outcome plain = run(p.path, input, 20s, {}, args);
			std::vector<std::string> all = {SHORT_WRITES_PATH, p.path};
			all.insert(all.end(), args.begin(), args.end());
			Outcome o = shell("LD_PRELOAD=$0 ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 "
			                  "exec \"$@\"",
			                  all, input);
			EXPECT_TRUE(same_bytes(o.out, plain.out));
			EXPECT_EQ(o.err, plain.err);
			EXPECT_EQ(o.status, plain.status);
		}
	}
}

// A descriptor whose every write takes no byte and reports no error is
// full: the program ends with a write error and status 1 after a few tries,
// not spinning for ever, and says so wherever standard error still takes
// it. Answers, the help, a fault's diagnostic and a usage error, with
// standard output, standard error or both taking nothing.
TEST(Descriptors, WritesThatNeverTakeAByteEndInAWriteError)
{
	for (const Program &p : programs) {
		const std::string full = p.name + ": write error: No space left on device\n";
		struct Case {
			std::string fds, input;
			std::vector<std::string> args;
			std::string err;
			int status;
		};
		const std::vector<Case> cases = {
		    {"1", whole_input(p), {}, full, 1},
		    {"1", p.large, {}, full, 1},
		    {"1", "", {"--help"}, full, 1},
		    {"1", p.faults[0], {}, full, 1},  // the answers before the fault are lost first
		    {"2", p.bare_fault, {}, "", 1},
		    {"2", "", {"x"}, "", 2},
		    {"2", whole_input(p), {}, "", 0},  // nothing to say: no write to standard error
		    {"1 2", p.faults[0], {}, "", 1},
		};
		for (const Case &c : cases) {
			SCOPED_TRACE(p.name + " takes nothing on " + c.fds + ", " + testing::PrintToString(c.args) +
			             " " + testing::PrintToString(c.input.substr(0, 40)));
			std::vector<std::string> all = {SHORT_WRITES_PATH, c.fds, p.path};
			all.insert(all.end(), c.args.begin(), c.args.end());
			Outcome o = shell("fds=$1; shift; LD_PRELOAD=$0 WRITES_ON=$fds WRITES_TAKE=0 "
			                  "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 exec \"$@\"",
			                  all, c.input);
			EXPECT_FALSE(o.timedout);
			EXPECT_EQ(o.status, c.status);
			EXPECT_EQ(o.err, c.err);
			if (c.fds == "2")
				EXPECT_EQ(o.out, run(p.path, c.input, 20s, {}, c.args).out);
			else
				EXPECT_EQ(o.out, "");
			if (o.writes >= 0) {
				EXPECT_LT(o.writes, 100) << "it kept trying";
			}
		}
	}
}

// The writes that take nothing in a row before a descriptor counts as full:
// the bound casefilters(7) gives, held exactly. One fewer, and then
// progress, loses nothing, also after a byte taken or between bytes; the
// bound itself is a write error. The pattern repeats for each piece of
// output, so a run of many buffers meets it at every one, and a diagnostic
// meets it on standard error.
TEST(Descriptors, WritesThatTakeNothingCountAsFullAtThePagesBound)
{
	const std::string notes = one_line(section(page_text(SHARED_PAGE), "NOTES"));
	const size_t said = notes.find(" such writes in a row");
	const size_t digits = notes.find_last_not_of("0123456789", said - 1) + 1;
	ASSERT_TRUE(said != std::string::npos && digits < said)
	    << "casefilters(7)'s NOTES give no number of writes that take nothing";
	const int bound = std::stoi(notes.substr(digits, said - digits));
	ASSERT_GE(bound, 2);
	const std::string fewer(size_t(bound - 1), '0'), all(size_t(bound), '0');
	for (const Program &p : programs) {
		struct Case {
			std::string fds, take, input;
			std::vector<std::string> args;
			bool full;
		};
		const std::vector<Case> cases = {
		    {"1", fewer + "a", whole_input(p), {}, false},
		    {"1", all + "a", whole_input(p), {}, true},
		    {"1", "1" + fewer + "a", whole_input(p), {}, false},
		    {"1", fewer + "1" + fewer + "a", whole_input(p), {}, false},
		    {"1", "01", whole_input(p), {}, false},
		    {"1", fewer + "a", p.large, {}, false},
		    {"1", all + "a", p.large, {}, true},
		    {"1", "1" + fewer + "a", p.large, {}, false},
		    {"1", fewer + "a", "", {"--help"}, false},
		    {"1", all + "a", "", {"--help"}, true},
		    {"2", fewer + "a", p.bare_fault, {}, false},
		    {"2", "1" + fewer + "a", p.bare_fault, {}, false},
		    {"2", all + "a", p.bare_fault, {}, true},
		    {"1 2", "01", p.head + p.page + p.bare_fault, {}, false},
		    {"1 2", all + "a", p.faults[0], {}, true},
		};
		for (const Case &c : cases) {
			SCOPED_TRACE(p.name + " on " + c.fds + " takes " + c.take + ", " +
			             testing::PrintToString(c.args) + " " +
			             testing::PrintToString(c.input.substr(0, 40)));
			std::vector<std::string> args = {SHORT_WRITES_PATH, c.fds, c.take, p.path};
			args.insert(args.end(), c.args.begin(), c.args.end());
			Outcome o = shell("fds=$1 take=$2; shift 2; LD_PRELOAD=$0 WRITES_ON=$fds WRITES_TAKE=$take "
			                  "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 exec \"$@\"",
			                  args, c.input);
			Outcome want = run(p.path, c.input, 20s, {}, c.args);
			if (c.full && c.fds != "2") {
				want.out = "";
				want.err = c.fds == "1" ? p.name + ": write error: No space left on device\n" : "";
				want.status = 1;
			} else if (c.full)
				want.err = "";
			EXPECT_TRUE(same_bytes(o.out, want.out));
			EXPECT_EQ(o.err, want.err);
			EXPECT_EQ(o.status, want.status);
		}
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
			                  all, whole_input(p));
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
