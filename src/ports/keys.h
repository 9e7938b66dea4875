#pragma once

namespace virk {

// Virtual key codes: the keys the debugger sends to the IDE and those its own
// windows take. The function keys run on from KeyF1 to KeyF24.
enum VirtualKey : int {
  KeyPause = 0x13,
  KeyControl = 0x11,
  KeyA = 0x41,
  KeyC = 0x43,
  KeyO = 0x4F,
  KeyQ = 0x51,
  KeyRight = 0x27,
  KeyLeft = 0x25,
  KeyF1 = 0x70,
  KeyF2 = 0x71,
  KeyF3 = 0x72,
  KeyF4 = 0x73,
  KeyF5 = 0x74,
  KeyF6 = 0x75,
  KeyF7 = 0x76,
  KeyF8 = 0x77,
  KeyF9 = 0x78,
  KeyF10 = 0x79,
  KeyF11 = 0x7A,
  KeyF12 = 0x7B,
  KeyF24 = 0x87,
};

}  // namespace virk
