// The SOURCE [-o OUT] arguments of the commands that build a file, and the writing of it.
#include <fstream>
#include <ostream>

#include "cli.h"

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

bool WriteOutputFile(Context& ctx, const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) ||
      !file.flush()) {
    ctx.err << "Error: cannot write " << path << '\n';
    return false;
  }
  return true;
}

}  // namespace virk::cli
