/*
 * Prints a new note at once and counts its repeats, reporting the count only where repeats_ has
 * moved past told_.
 */
#include "platform/pty/note_writer.h"

namespace virk {

namespace {

bool PowerOfTen(std::uint64_t n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

}  // namespace

void NoteWriter::Write(const std::string& note) {
  if (any_ && note == last_) {
    ++repeats_;
    // Repeats 1 to 9 wait for Finish; the 10th, 100th and 1000th are told at once.
    if (repeats_ >= 10 && PowerOfTen(repeats_)) TellRepeats(" so far");
    return;
  }
  Finish();
  err_ << "virk-target: " << note << "\n";
  last_ = note;
  any_ = true;
  repeats_ = 0;
  told_ = 0;
}

void NoteWriter::Finish() {
  if (repeats_ != told_) TellRepeats("");
}

void NoteWriter::TellRepeats(const char* ending) {
  err_ << "virk-target: (the line above again " << repeats_ << (repeats_ == 1 ? " time" : " times") << ending
       << ")\n";
  err_.flush();
  told_ = repeats_;
}

}  // namespace virk
