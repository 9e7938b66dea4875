#pragma once

#include <string>
#include <vector>

namespace virk::apps {

// The program's arguments as UTF-8, as the program keeps every text: on Windows they are
// taken again from the wide command line, since the narrow one holds only what the
// system's code page can say, and the console is set to show UTF-8 as well.
class Utf8Arguments {
 public:
  Utf8Arguments(int argc, char** argv);
  Utf8Arguments(const Utf8Arguments&) = delete;
  Utf8Arguments& operator=(const Utf8Arguments&) = delete;
  int Count() const { return static_cast<int>(values_.size()) - 1; }
  // As main's argv: Count() texts and a null pointer after them.
  char** Values() { return values_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> values_;
};

}  // namespace virk::apps
