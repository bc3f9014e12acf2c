// SPDX-License-Identifier: MIT
// The manual pages as the tests that check them against the programs read
// them: the lines of the source, a section, a list of tagged paragraphs.
#pragma once

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The manual page as text, one line for each line of its source: a
// request's arguments joined as they print (.B, .I with spaces, .BR and
// the other alternating fonts without), the escapes it uses resolved.
// Other requests become a line "." and their name: ".SH NAME", ".TP".
inline std::vector<std::string> page_text(const std::string &path)
{
	auto unescape = [](std::string t) {
		const std::pair<std::string, std::string> escapes[] = {
		    {"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\%", ""}, {"\\&", ""},
		    {"\\ ", " "}, {"\\e", "\\"}};
		for (const auto &[from, to] : escapes)
			for (size_t at; (at = t.find(from)) != std::string::npos;)
				t.replace(at, from.size(), to);
		return t;
	};
	std::vector<std::string> lines;
	std::ifstream in(path);
	for (std::string line; std::getline(in, line);) {
		if (line.rfind(".\\\"", 0) == 0)
			continue;
		if (line.empty() || line[0] != '.') {
			lines.push_back(unescape(line));
			continue;
		}
		std::istringstream words(line.substr(1));
		std::string request, arg, joined;
		words >> request;
		std::vector<std::string> args;
		while (words >> std::ws && !words.eof()) {
			if (words.peek() == '"') {
				words.get();
				std::getline(words, arg, '"');
			} else
				words >> arg;
			args.push_back(arg);
		}
		// Fonts alternate (.BR) or not (.B), other requests stay requests.
		const bool font = request.find_first_not_of("BIR") == std::string::npos;
		const bool spaced = !font || request.size() == 1;
		for (const std::string &a : args)
			joined += (spaced && !joined.empty() ? " " : "") + a;
		lines.push_back(font ? unescape(joined)
		                     : "." + request + (joined.empty() ? "" : " " + joined));
	}
	return lines;
}

// The lines of one section, ".SH NAME" to the next.
inline std::vector<std::string> section(const std::vector<std::string> &page, const std::string &name)
{
	auto from = std::find(page.begin(), page.end(), ".SH " + name);
	EXPECT_NE(from, page.end()) << "no section " << name;
	if (from == page.end())
		return {};
	auto to = std::find_if(from + 1, page.end(),
	                       [](const std::string &l) { return l.rfind(".SH", 0) == 0; });
	return {from + 1, to};
}

// A .TP list: each tag and the text under it, up to the next tag or the
// paragraph that ends the list.
inline std::vector<std::pair<std::string, std::string>> tagged(const std::vector<std::string> &lines)
{
	std::vector<std::pair<std::string, std::string>> items;
	bool open = false;
	for (size_t i = 0; i < lines.size(); i++) {
		if (lines[i] == ".TP" && i + 1 < lines.size()) {
			items.push_back({lines[++i], ""});
			open = true;
		} else if (lines[i] == ".PP" || lines[i] == ".LP" || lines[i] == ".P" || lines[i].rfind(".SS", 0) == 0)
			open = false;
		else if (lines[i][0] != '.' && open)
			items.back().second += lines[i] + " ";
	}
	return items;
}

inline std::string one_line(const std::vector<std::string> &lines)
{
	std::string t;
	for (const std::string &l : lines)
		if (l.empty() || l[0] != '.')
			t += l + " ";
	return t;
}
