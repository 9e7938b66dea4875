#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace virk {

// The simulator's notes on standard error, each as "virk-target: NOTE". A note that repeats the
// one before is said once and then counted: a program that restarts the debugged cog in a loop
// would otherwise fill the disk with one line. The count shows at each power of ten and when
// another note comes or the board ends.
class NoteWriter {
 public:
  explicit NoteWriter(std::ostream& err) : err_(err) {}
  NoteWriter(const NoteWriter&) = delete;
  NoteWriter& operator=(const NoteWriter&) = delete;
  ~NoteWriter() { Finish(); }

  void Write(const std::string& note);
  // Says the count of the repeats not yet told.
  void Finish();

 private:
  void TellRepeats(const char* ending);

  std::ostream& err_;
  std::string last_;
  bool any_ = false;
  std::uint64_t repeats_ = 0;
  std::uint64_t told_ = 0;  // the repeats the last count line gave
};

}  // namespace virk
