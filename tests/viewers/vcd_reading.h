#pragma once

// A reader of the Value Change Dumps the tests write, apart from the writer: the times at which
// one wire changes, and the file as GTKWave's own tools read it.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace virk::test {

// The times (in the file's units) at which the one-bit wire `reference` takes a new value.
inline std::vector<std::uint64_t> VcdEdges(const std::string& vcd, const std::string& reference) {
  std::istringstream in(vcd);
  std::string word;
  std::string code;
  std::uint64_t now = 0;
  std::vector<std::uint64_t> edges;
  char level = 'x';
  while (in >> word) {
    if (word == "$var") {
      std::string type, width, id, name;
      in >> type >> width >> id >> name;
      if (name == reference) code = id;
    } else if (word[0] == '#') {
      now = std::stoull(word.substr(1));
    } else if (!code.empty() && (word[0] == '0' || word[0] == '1') && word.substr(1) == code) {
      if (level != 'x' && word[0] != level) edges.push_back(now);
      level = word[0];
    }
  }
  return edges;
}

// The file as GTKWave reads it: through vcd2fst to its own format and back with fst2vcd, or ""
// when either fails. vcd2fst takes almost any text, so what it read is what tells.
inline std::string GtkwaveRoundTrip(const std::filesystem::path& vcd) {
  const std::string fst = vcd.string() + ".fst";
  const std::string back = vcd.string() + ".back.vcd";
  const std::string command = "vcd2fst -v '" + vcd.string() + "' -f '" + fst +
                              "' >/dev/null 2>&1 && fst2vcd -f '" + fst + "' > '" + back + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  std::ifstream in(back, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool HaveGtkwave() { return std::system("command -v vcd2fst fst2vcd >/dev/null 2>&1") == 0; }

}  // namespace virk::test
