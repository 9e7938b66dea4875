#include "arguments.h"

namespace virk::apps {

// Linux hands a program its arguments as bytes, which are what the program keeps.
Utf8Arguments::Utf8Arguments(int argc, char** argv) : values_(argv, argv + argc) {
  values_.push_back(nullptr);
}

}  // namespace virk::apps
