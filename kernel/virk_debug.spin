'' VIRK open debug kernel: lets VIRK debug one cog of a P8X32A through the programming port
'' (P31 receives, P30 sends, 115200 baud, 8 data bits, no parity, 2 stop bits).
''
'' Put twelve longs of zero under a label of their own first in the cog's code (the program's
'' first org), then start the cog through this object, on that label, instead of with cognew:
''
''   CON
''     _clkmode = xtal1 + pll16x
''     _xinfreq = 5_000_000
''
''   OBJ
''     debug : "virk_debug"
''
''   PUB main
''     debug.start(@kernel, 0)              ' was: cognew(@entry, 0)
''
''   DAT
''                 org       0
''   kernel        long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0   ' the kernel's twelve longs
''
''   entry         mov       dira, pins     ' cog address 12: your first instruction
''   loop          xor       outa, pins
''                 jmp       #loop
''
''   pins          long      |< 16
''
'' The kernel takes two cogs: the debugged one, whose cog addresses 0 to 11 hold the kernel's stub,
'' and the monitor, which speaks to VIRK and works the stub through a mailbox in hub RAM.
'' Part of VIRK and under its MIT licence, whose terms are at the end of this file, so that the
'' object can go into programs of your own.

CON
  BAUD = 115_200
  RX_PIN = 31
  TX_PIN = 30
  BREAK_INSTRUCTION = $5CFC1200        ' JMPRET 9,#0: the breakpoint VIRK plants
  STUB_LONGS = 12

  ' What the debugged cog does, as the monitor sees it.
  ST_STOPPED = 0                   ' waits in the stub for the monitor
  ST_RUNNING = 1                   ' runs the program until a break instruction
  ST_STEPPING = 2                  ' carries out one fed instruction
  ST_STARTING = 3                  ' not in the stub yet

  ' Command letters as they come on the line (bit 7 set).
  L_DUMP = "d" | $80
  L_HUB = "m" | $80
  L_INFO = "i" | $80
  L_BREAK = "b" | $80
  L_LOW = "l" | $80
  L_HIGH = "h" | $80
  L_WRITE = "w" | $80
  L_RUN = "r" | $80
  L_STEP = "s" | $80
  L_STEPWORD = "e" | $80
  L_STOP = "p" | $80
  ' The open kernel's own extensions, which VIRK asks for with the probe.
  L_PROBE = "v" | $80
  L_COGLONGS = "c" | $80
  L_HUBBYTES = "x" | $80
  L_SUMS = "k" | $80
  L_RATE = "n" | $80
  L_FIRST = "b" | $80              ' the letters' table runs from "b" to "x"
  L_COUNT = "x" - "b" + 1
  VERSION = 1
  FEATURES = 15                    ' bit 0: "c" and "x"; bit 1: "k"; bit 2: "n"; bit 3: "k" for a run
  ' The fewest clocks a bit may last for the monitor to keep up with the line: the longest run of
  ' its code between two looks at the receive pin, with a margin.
  MIN_BIT = 120
  CONFIRM_MS = 50                  ' a new rate waits this long for its confirmation

PUB start(code, parameter)
'' Copies the stub into the twelve longs at code, starts the monitor, then the program's cog from
'' code with parameter as its PAR. Returns the program's cog id, or -1 when no cog was free.
  prepare(code, parameter)
  debug_cog := cognew(code, parameter)
  return debug_cog

PUB startcog(cog_id, code, parameter)
'' The same in cog cog_id (coginit, which restarts a cog that runs). Returns cog_id.
  prepare(code, parameter)
  coginit(cog_id, code, parameter)
  debug_cog := cog_id
  return cog_id

PRI prepare(code, parameter)
  s_data := @data
  s_mbox := @mailbox
  longmove(code, @stub, STUB_LONGS)
  program := code
  program_par := parameter
  bit_time := clkfreq / BAUD
  base_bit := bit_time
  ' The faster rates VIRK may ask for, in the order of its list: the bit times come from clkfreq
  ' as the standard one does.
  rate_0 := clkfreq / 2_000_000
  rate_1 := clkfreq / 1_000_000
  rate_2 := clkfreq / 921_600
  rate_3 := clkfreq / 460_800
  rate_4 := clkfreq / 230_400
  confirm_time := clkfreq / (1000 / CONFIRM_MS)
  report_time := clkfreq / 10
  cognew(@monitor, @mailbox)

DAT
' The stub, the debugged cog's addresses 0 to 11. The cog waits here with its flags untouched,
' carrying out what the monitor puts into the mailbox, one instruction at a time. A start and a
' break instruction (JMPRET 9,#0: the return address goes into register 9) both land at 0.
              org       0
stub          wrlong    s_zero, s_mbox          ' waiting: the mailbox holds 0
s_fetch       rdlong    s_exec, s_mbox
              tjz       s_exec, #s_fetch
s_exec        long      0                       ' the instruction fed
              jmp       #stub
s_zero        long      0
s_data        long      0                       ' hub address of the data long
s_mbox        long      0                       ' hub address of the mailbox
s_scratch     long      0
s_return      long      0                       ' register 9
s_wait        long      0
              long      0

' The mailbox, then what the two cogs pass through it, then the debugged cog's id.
mailbox       long      1                       ' not 0 until the stub waits in it
data          long      0
debug_cog     long      -1
              byte      "VIRK open debug kernel", 0

' The monitor. Its receiver runs as a coroutine beside the main loop: each waits by handing the
' cog to the other (jmpret), so that bytes come in while answers go out.
              org       0
monitor       mov       mbox, par
              mov       data_ptr, par
              add       data_ptr, #4
              mov       cog_ptr, par
              add       cog_ptr, #8
              call      #timing
              mov       t, program_par
              shr       t, #2
              shl       t, #18
              mov       start_word, program
              shr       start_word, #2
              shl       start_word, #4
              or        start_word, t
              or        outa, tx_mask           ' high before driven: the line idles high
              or        dira, tx_mask
              mov       rx_pc, #rx_idle
              mov       latch_low, #0
              mov       latch_high, #0
              mov       tx_time, cnt

' Main loop: command frames (05, letter, low byte, high byte) and the control bytes 0 and 1.
idle          call      #getbyte
again         cmp       rx_data, #5 wz
        if_z  jmp       #frame
              tjnz      confirming, #noise      ' a new rate waits for its confirmation only
              cmp       rx_data, #2 wc             ' 0 before "p", 1 before a load's dump: a cog
        if_nc jmp       #idle                   ' that runs is put back into the stub for them
              cmp       state, #ST_RUNNING wz
        if_z  call      #restart
              jmp       #idle

' The letter picks its handler from a table in a few instructions, so that the receiver is not
' kept waiting while the frame's next bytes come in at a faster rate.
frame         call      #getbyte
              mov       t, rx_data
              sub       t, #L_FIRST
              cmp       t, #L_COUNT wc          ' below the first letter wraps round: not one
              add       t, #letters
              movs      pick, t
              mov       handler, #0             ' (the movs takes effect two instructions on)
pick    if_c  mov       handler, 0-0
              tjz       handler, #again         ' not a frame after all: read the byte afresh
              call      #getbyte
              mov       arg, rx_data
              call      #getbyte
              shl       rx_data, #8
              or        arg, rx_data
              mov       addr, arg
              and       addr, #$1FF
              tjz       confirming, handler
              cmp       handler, #do_rate wz
        if_nz jmp       #noise
              jmp       handler

' Anything but the confirmation while a new rate waits for it: back to the standard rate.
noise         call      #fallback
              jmp       #idle

' A faster rate, by its index in VIRK's list: the answer goes at the rate in force, then the
' monitor goes over to the new one and waits for the same frame with bit 8 set, there.
do_rate       test      arg, #$100 wz
        if_nz jmp       #rate_confirm
              mov       t, arg
              add       t, #rate_0
              movs      rate_get, t
              cmp       arg, #5 wc              ' an index of the list? (and the movs's gap)
rate_get if_c mov       rate_new, 0-0
        if_nc mov       rate_new, #0
              cmp       rate_new, #MIN_BIT wc   ' too fast to time at this clock
        if_c  mov       rate_new, #0
              mov       value, arg              ' the answer: the index, and bit 8 when taken
              and       value, #$FF
              or        value, rate_mark
              tjz       rate_new, #rate_send
              or        value, #$100
rate_send     call      #sendlong               ' back in the last stop bit: the line stays high
              tjz       rate_new, #idle
              mov       bit_time, rate_new
              call      #timing
              mov       rate_expect, arg        ' the confirmation's argument
              or        rate_expect, #$100
              mov       confirm_by, cnt
              add       confirm_by, confirm_time
              mov       confirming, #1
              jmp       #idle

' The confirmation is answered as the request was.
rate_confirm  tjz       confirming, #noise
              cmp       arg, rate_expect wz
        if_nz jmp       #noise
              mov       confirming, #0
              mov       value, arg
              or        value, rate_mark
              call      #sendlong
              jmp       #idle

' Back to the standard rate, with nothing of the faster line kept.
fallback      mov       bit_time, base_bit
              call      #timing
              mov       confirming, #0
              mov       rx_fault, #0
              mov       rx_tail, rx_head
fallback_ret  ret

' The receiver's and the stub's times from bit_time: the first data bit 1.25 bit times after the
' start bit is seen, which leaves room for the time each side waits for the other, and a little
' less than four bytes of 11 bits.
timing        mov       rx_offset, bit_time
              shr       rx_offset, #2
              cmp       bit_time, base_bit wz   ' taken whole at a faster rate: the middles of
        if_nz add       rx_offset, rx_offset    ' the bits, less what it takes on average to see
        if_nz sub       rx_offset, #24          ' the start bit
              add       rx_offset, bit_time
              mov       four_bytes, bit_time
              shl       four_bytes, #5
              mov       t, bit_time
              shl       t, #3
              add       four_bytes, t
timing_ret    ret

do_dump       call      #await
              tjnz      state, #idle            ' only the stub can read the cog's RAM
              mov       reg, #0
              mov       count, c512
dump_next     cmp       reg, #$1F2 wz           ' INA: the pins are the same for every cog
        if_z  mov       value, ina
        if_z  jmp       #dump_send
              movs      t_read, reg             ' the source field reads PAR, CNT and PHSx live
              mov       ins, t_read
              call      #feed
              call      #give
dump_send     call      #park
              call      #sendlong
              add       reg, #1
              and       reg, #$1FF
              djnz      count, #dump_next
              jmp       #idle

' The longs from a cog address on: the count less one is in bits 9..15 of the argument. The sums
' come in here too (their table entry has bit 9 set, which the jumps do not see) for the wait.
do_coglongs   call      #await
              tjnz      state, #idle
              mov       reg, addr
              cmp       handler, #$1FF wc
        if_nc jmp       #do_sums
              mov       count, arg
              shr       count, #9
              add       count, #1
              jmp       #dump_next

' The sums of the cog's 32 blocks of 16 longs: each long rotated in and added in address order.
' The registers that change by themselves (CNT, INA, INB, PHSA, PHSB) and the stub's work
' registers 8 and 10 count as 0, so that two reads of a cog that did not run agree.
' The argument asks for a run of blocks: the first one's first register in bits 0..8, the count in
' bits 9..15 (0: 32), so that 0 asks for them all.
do_sums       mov       addr, arg               ' the blocks still to send
              shr       addr, #9 wz
        if_z  mov       addr, #32
sums_block    mov       sum, #0
              mov       count, #16
sums_next     rol       sum, #7                 ' a register that counts as 0 adds nothing
              cmp       reg, #8 wz
        if_nz cmp       reg, #10 wz
        if_nz cmp       reg, #$1FC wz
        if_nz cmp       reg, #$1FD wz
        if_z  jmp       #sums_skip
              mov       t, reg
              sub       t, #$1F1
              cmp       t, #3 wc
        if_c  jmp       #sums_skip
              movs      t_read, reg
              mov       ins, t_read
              call      #feed
              call      #give
              add       sum, value
sums_skip     add       reg, #1
              djnz      count, #sums_next
              call      #park
              mov       value, sum
              call      #sendlong
              and       reg, #$1FF              ' a run past the last block goes on at 0
              djnz      addr, #sums_block
              jmp       #idle

do_hub        mov       count, c512
hub_next      test      count, #3 wz
        if_z  call      #park
              rdbyte    tx_byte, arg
              call      #sendbyte
              add       arg, #1
              djnz      count, #hub_next
              jmp       #idle

' As many hub bytes as "l" set.
do_hubbytes   mov       count, latch_low wz
        if_nz jmp       #hub_next
              jmp       #idle

' The answer to the probe: the signature, then the version and the features.
do_probe      mov       value, probe_sig
              call      #sendlong
              mov       value, probe_word
              call      #sendlong
              jmp       #idle

do_info       mov       value, program
              call      #sendlong
              jmp       #idle

do_break      mov       value, break_long
              jmp       #write

do_low        mov       latch_low, arg
              jmp       #idle

do_high       mov       latch_high, arg
              jmp       #idle

do_write      mov       value, latch_high
              shl       value, #16
              or        value, latch_low
write         call      #await
              tjnz      state, #idle
              cmp       addr, #STUB_LONGS wc    ' the stub stays whole
        if_c  jmp       #idle
              wrlong    value, data_ptr
              movd      t_take, addr
              mov       ins, t_take
              call      #feed
              jmp       #idle

do_run        call      #await
              tjnz      state, #idle
              movs      t_jump, addr
              wrlong    t_jump, mbox            ' the stub jumps away; the mailbox is 0 again at a break
              mov       state, #ST_RUNNING
              mov       pins_seen, ina
              and       pins_seen, pin_mask
              mov       pin_time, cnt
              jmp       #idle

do_step       call      #await
              tjnz      state, #idle
              movs      t_read, addr
              mov       ins, t_read
              call      #feed
              call      #give
              jmp       #step_now

do_stepword   call      #await
              tjnz      state, #idle
              mov       value, latch_high
              shl       value, #16
              or        value, latch_low
step_now      mov       state, #ST_STEPPING
              test      value, cond_mask wz     ' a word that never executes is not fed: 0 means
        if_nz wrlong    value, mbox             ' "waiting" in the mailbox
        if_z  call      #stopped
              jmp       #idle

do_stop       call      #restart
              jmp       #idle

' Starts the debugged cog again from its hub image (the program as loaded, without breakpoints)
' and waits until it is in the stub.
restart       rdlong    t, cog_ptr
              cmp       t, #8 wc                ' no cog was started (-1)
        if_nc jmp       #restart_ret
              or        t, start_word
              coginit   t
              wrlong    mbox, mbox              ' not 0 until the new stub waits
:wait         jmpret    main_pc, rx_pc
              rdlong    t, mbox wz
        if_nz jmp       #:wait
              mov       state, #ST_STOPPED
restart_ret   ret

' A command that needs the stub before the debugged cog got there waits for it.
await         cmp       state, #ST_STARTING wz
        if_nz jmp       #await_ret
:wait         jmpret    main_pc, rx_pc
              rdlong    t, mbox wz
        if_nz jmp       #:wait
              mov       state, #ST_STOPPED
await_ret     ret

' The next byte from the line into rx_data. Meanwhile it watches the debugged cog: the stub clears the
' mailbox when the cog is back in it, after a break or at the end of a step.
getbyte       jmpret    main_pc, rx_pc
              tjnz      rx_fault, #:fault
              cmp       rx_tail, rx_head wz
        if_nz jmp       #:take
              tjnz      confirming, #:confirm
              tjnz      state, #:watch
              cmp       rx_pc, #rx_idle + 1 wz  ' nothing to watch, nothing coming in: sleep
        if_z  waitpne   rx_mask, rx_mask        ' until a start bit
              jmp       #getbyte
:fault        call      #fallback               ' a byte that broke its frame at a faster rate
              jmp       #getbyte
:confirm      mov       t, cnt                  ' a new rate that is not confirmed in time ends
              sub       t, confirm_by
              cmps      t, #0 wc
        if_nc call      #fallback
              tjnz      state, #:watch
              jmp       #getbyte
:watch        rdlong    t, mbox wz
        if_z  call      #stopped
              cmp       state, #ST_RUNNING wz
        if_z  call      #pinreport
              jmp       #getbyte
:take         movs      :get, rx_tail
              add       rx_tail, #1
              cmp       rx_tail, #rx_end wz
        if_z  mov       rx_tail, #rx_buf
:get          mov       rx_data, 0-0
getbyte_ret   ret

' The cog is back in the stub: a break report with the address after the break instruction (the
' return address in register 9), or 8 after a step, and the flags.
stopped       cmp       state, #ST_STARTING wz
        if_z  jmp       #:quiet
              mov       report, #8
              cmp       state, #ST_STEPPING wz
        if_z  jmp       #:flags
              mov       ins, t_return
              call      #feed
              rdlong    report, data_ptr
              and       report, #$1FF
:flags        mov       ins, t_muxc
              call      #feed
              mov       ins, t_muxz
              call      #feed
              call      #give
              and       value, #3
              shl       report, #2
              or        report, value
              mov       value, report
              shl       value, #16
              or        value, break_mark
              call      #sendlong
:quiet        mov       state, #ST_STOPPED
stopped_ret   ret

' A pin report (06 00 00 00, then INA) while the cog runs, when the pins changed and the last report
' is 100 ms old. The serial line's own pins do not count as a change.
pinreport     mov       t, cnt
              sub       t, pin_time
              cmp       t, report_time wc
        if_c  jmp       #pinreport_ret
              mov       value, ina
              mov       t, value
              and       t, pin_mask
              cmp       t, pins_seen wz
        if_z  jmp       #pinreport_ret
              mov       pins_seen, t
              mov       pin_time, cnt
              mov       pins_value, value
              mov       value, #6
              call      #sendlong
              mov       value, pins_value
              call      #sendlong
pinreport_ret ret

' Has the stub carry out ins and waits until it has.
feed          wrlong    ins, mbox
:wait         jmpret    main_pc, rx_pc
              rdlong    t, mbox wz
        if_nz jmp       #:wait
feed_ret      ret

' Parks a waiting stub in a WAITCNT for the time four bytes take on the line, so that it does not
' poll the mailbox meanwhile; the next feed waits until it is back.
park          tjnz      state, #park_ret
              mov       wait, four_bytes
              add       wait, cnt
              wrlong    wait, data_ptr
              mov       ins, t_set_wait
              call      #feed
              wrlong    t_wait, mbox            ' not waited for
park_ret      ret

' Has the stub hand over s_scratch; it arrives in value.
give          mov       ins, t_give
              call      #feed
              rdlong    value, data_ptr
give_ret      ret

sendlong      mov       bytes, #4
:next         mov       tx_byte, value
              and       tx_byte, #$FF
              call      #sendbyte
              shr       value, #8
              djnz      bytes, #:next
sendlong_ret  ret

' Sends tx_byte: a start bit, eight data bits, two stop bits. Bytes follow each other without a
' gap; a line that has been idle starts afresh from now.
sendbyte      or        tx_byte, stop_bits
              shl       tx_byte, #1             ' the start bit, 0
              mov       bits, #11
              mov       t, tx_time
              sub       t, cnt
              cmp       t, bit_time wc          ' the last stop bit still ends in the future?
        if_nc mov       tx_time, cnt
:bit          jmpret    main_pc, rx_pc
              mov       t, cnt
              sub       t, tx_time
              cmps      t, #0 wc
        if_c  jmp       #:bit
              shr       tx_byte, #1 wc
              muxc      outa, tx_mask
              add       tx_time, bit_time
              djnz      bits, #:bit
sendbyte_ret  ret

' The receiver: waits for a start bit, samples eight data bits and the first stop bit in their
' middles, and keeps good bytes in rx_buf.
rx_idle       jmpret    rx_pc, main_pc
              test      rx_mask, ina wc
        if_c  jmp       #rx_idle
              mov       rx_time, cnt
              add       rx_time, rx_offset
              mov       rx_bits, #9
              cmp       bit_time, base_bit wz
        if_nz jmp       #rx_whole
:bit          jmpret    rx_pc, main_pc
              mov       rx_t, cnt
              sub       rx_t, rx_time
              cmps      rx_t, #0 wc
        if_c  jmp       #:bit
              add       rx_time, bit_time
              test      rx_mask, ina wc
              rcr       rx_byte, #1
              djnz      rx_bits, #:bit
rx_done       shr       rx_byte, #23            ' bits 0..7 the data, bit 8 the stop bit
              test      rx_byte, #$100 wz
        if_z  jmp       #rx_broken              ' a stop bit that is low: not a byte
              and       rx_byte, #$FF
              movd      :store, rx_head
              mov       rx_t, rx_head
              add       rx_t, #1
              cmp       rx_t, #rx_end wz
        if_z  mov       rx_t, #rx_buf
              cmp       rx_t, rx_tail wz        ' full: the byte is lost
        if_z  jmp       #rx_idle
:store        mov       0-0, rx_byte
              mov       rx_head, rx_t
              jmp       #rx_idle                ' the line is in its stop bit: high
' At a faster rate the receiver takes a byte whole, each bit on its time, without handing the cog
' back: the main loop's turns would move the samples too far. VIRK sends nothing while an answer
' comes, so nothing goes out meanwhile.
rx_whole      waitcnt   rx_time, bit_time
              test      rx_mask, ina wc
              rcr       rx_byte, #1
              djnz      rx_bits, #rx_whole
              jmp       #rx_done

' At a faster rate a broken frame is a line that does not carry it: the main loop falls back.
rx_broken     cmp       bit_time, base_bit wz
        if_nz mov       rx_fault, #1
              jmp       #rx_idle

' Instructions for the stub; the monitor fills in their fields.
t_read        mov       s_scratch, 0-0
t_give        wrlong    s_scratch, s_data
t_take        rdlong    0-0, s_data
t_jump        jmp       #0-0
t_return      wrlong    s_return, s_data
t_muxc        muxc      s_scratch, #2
t_muxz        muxz      s_scratch, #1
t_set_wait    rdlong    s_wait, s_data
t_wait        waitcnt   s_wait, #0

' The handler of each letter from "b" on; 0 for a letter that is not a command.
letters       long      do_break, do_coglongs, do_dump, do_stepword, 0, 0, do_high, do_info
              long      0, do_coglongs | $200, do_low, do_hub, do_rate, 0, do_stop, 0
              long      do_run, do_step, 0, 0, do_probe, do_write, do_hubbytes

' Set by the Spin code before the monitor starts.
program       long      0                       ' hub address of the debugged cog's code
program_par   long      0
bit_time      long      0                       ' clocks a bit lasts
report_time   long      0                       ' clocks between pin reports
base_bit      long      0                       ' clocks a bit lasts at the standard rate
rate_0        long      0                       ' the same at each faster rate
rate_1        long      0
rate_2        long      0
rate_3        long      0
rate_4        long      0
confirm_time  long      0                       ' clocks a new rate waits for its confirmation

c512          long      512
stop_bits     long      $300
break_long    long      BREAK_INSTRUCTION
break_mark    long      $7F06
probe_sig     long      $4B524956               ' "VIRK"
probe_word    long      VERSION | FEATURES << 16
rate_mark     long      $4E52 << 16
confirming    long      0
rx_fault      long      0
cond_mask     long      $003C0000
tx_mask       long      |< TX_PIN
rx_mask       long      |< RX_PIN
pin_mask      long      !(|< TX_PIN | |< RX_PIN)
state         long      ST_STARTING
rx_head       long      rx_buf
rx_tail       long      rx_buf
rx_buf        long      0[16]
rx_end

mbox          res       1
data_ptr      res       1
cog_ptr       res       1
start_word    res       1
rx_offset     res       1
four_bytes    res       1
wait          res       1
main_pc       res       1
rx_pc         res       1
rx_data       res       1
handler       res       1
arg           res       1
addr          res       1
reg           res       1
count         res       1
sum           res       0                       ' shares rate_new: a rate is never asked for then
rate_new      res       1

rate_expect   res       1
confirm_by    res       1
ins           res       1
value         res       1
report        res       1
latch_low     res       1
latch_high    res       1
pins_seen     res       1
pin_time      res       1
pins_value    res       1
tx_byte       res       1
tx_time       res       1
bits          res       1
bytes         res       1
t             res       1
rx_time       res       1
rx_bits       res       1
rx_byte       res       1
rx_t          res       1
              fit       496

'' MIT License
''
'' Copyright (c) 2026-2027 The VIRK developers
''
'' Permission is hereby granted, free of charge, to any person obtaining a copy
'' of this software and associated documentation files (the "Software"), to deal
'' in the Software without restriction, including without limitation the rights
'' to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
'' copies of the Software, and to permit persons to whom the Software is
'' furnished to do so, subject to the following conditions:
''
'' The above copyright notice and this permission notice shall be included in all
'' copies or substantial portions of the Software.
''
'' THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
'' IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
'' FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
'' AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
'' LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
'' OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
'' SOFTWARE.
