CON
  _clkmode = xtal1 + pll16x
  _xinfreq = 5_000_000
  #0, IDLE, BUSY
VAR
  long mailbox[4]
  byte text[8]
PUB main | i
  repeat i from 0 to 3
    case i
      IDLE: mailbox[i] := string("idle")
      BUSY, 2..3: mailbox[i]~~
      other: quit
  bytemove(@text, string("abc", 13), 5)
  outa[7..0] := lookupz(i: 1, 2, 4..8)
  \fail
  cognew(@kernel, @mailbox)
PRI fail
  abort -1
DAT
        org
kernel  jmp     #kernel
