// The SOURCE [-o OUT] arguments of the commands that build a file, and the writing of it.
#include <ostream>

#include "cli.h"
#include "files/write_file.h"

namespace virk::cli {

bool ReadSourceAndOutput(Context& ctx, Words& words, std::string& source, std::string& out,
                         std::initializer_list<Flag> flags) {
  // One source file and its options; the next word after them starts the next command.
  while (!words.Done()) {
    if (words.Peek() == "-o") {
      words.Next();
      if (!words.TryNext(out)) {
        ctx.err << "Error: -o needs a file name\n";
        return false;
      }
      continue;
    }
    bool flagTaken = false;
    for (const Flag& f : flags) {
      if (words.Peek() == f.name) {
        words.Next();
        *f.set = true;
        flagTaken = true;
        break;
      }
    }
    if (flagTaken) continue;
    if (!source.empty()) break;
    source = words.Next();
  }
  return true;
}

bool OutputIsSource(Context& ctx, const std::string& source, const std::string& out) {
  if (!IsSameFile(source, out)) return false;
  ctx.err << "Error: " << out << " is the source " << source << "; give another output file\n";
  return true;
}

bool WriteOutputFile(Context& ctx, const std::string& path, std::span<const std::uint8_t> bytes) {
  if (const auto written = WriteFileReplacing(path, bytes); !written) {
    ctx.err << "Error: cannot write " << path << ": " << written.error() << '\n';
    return false;
  }
  return true;
}

}  // namespace virk::cli
