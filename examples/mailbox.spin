' A Spin top object and a PASM cog that talk through a mailbox in VAR: the Spin side writes a
' number, the cog doubles it into the answer, the Spin side waits for the answer and asks again.
' The cog is started through the debug kernel object, so VIRK debugs it with its real PAR.
CON
  _clkmode = xtal1 + pll16x
  _xinfreq = 5_000_000

OBJ
  debug : "virk_debug"

VAR
  long request                  ' the mailbox: written by Spin, read by the cog
  long answer                   ' written by the cog

PUB main | n
  n := 1
  debug.start(@kernel, @request)
  repeat
    answer := 0
    request := n
    repeat until answer
    n := answer

DAT
              org       0
kernel        long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0   ' the debug kernel's 12 longs

entry         mov       box, par
              mov       reply, par
              add       reply, #4
wait          rdlong    value, box wz        ' a request?
        if_z  jmp       #wait
              wrlong    zero, box
              shl       value, #1            ' doubled
              wrlong    value, reply
              jmp       #wait

zero          long      0
box           res       1
reply         res       1
value         res       1
              fit       496
