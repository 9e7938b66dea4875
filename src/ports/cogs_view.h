#pragma once

#include <array>
#include <string>
#include <vector>

namespace virk {

// One line of the Cogs window: N, MODE, PC and STATE, and whether a double click opens the
// cog's RAM.
struct CogsViewRow {
  int cog = 0;
  std::array<std::string, 4> cells;
  bool opensCogRam = false;
};

// The window of all eight cogs on a simulated board, and the viewers of their RAM it opens. The
// Qt front end implements it; tests fake it.
class CogsView {
 public:
  virtual ~CogsView() = default;
  // Shows (and raises) the window.
  virtual void Open() = 0;
  [[nodiscard]] virtual bool IsOpen() = 0;
  // The rows, or none and `message` saying why.
  virtual void ShowCogs(const std::vector<CogsViewRow>& rows, const std::string& message) = 0;
  // A viewer of one cog's RAM, a line a long.
  virtual void ShowCogRam(int cog, const std::string& title, const std::vector<std::string>& lines) = 0;
};

}  // namespace virk
