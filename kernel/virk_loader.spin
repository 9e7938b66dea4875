'' VIRK second-stage loader: VIRK loads it through the chip's boot loader, then sends the image
'' through it at a fast line rate (P31 receives, P30 sends, 8 data bits, no parity, 1 stop bit).
''
'' VIRK writes the image's clock into this image's header and the line rate into `rate`, so that
'' the loader runs at the clock the image runs at and times its bits from clkfreq.
''
'' On the line, after the loader has started:
''   VIRK sends HELLO until the loader answers READY; late HELLOs are ignored.
''   VIRK sends BEGIN, then longs, lowest byte first: the command (1 load RAM and run, 2 program
''   the EEPROM and stop, 3 program the EEPROM and run), the length in longs (1 to 8192), the
''   longs, and two sums over them: a, the sum of the longs, and b, the sum of the a's.
''   The loader answers BAD_FRAME, BAD_SUM or BAD_RAM and waits for HELLO again, or OK once RAM
''   holds the image and checks against the sums; for the EEPROM commands it then answers
''   PROGRAMMED or BAD_PROGRAM, and VERIFIED or BAD_VERIFY. Then it boots hub RAM as the chip's
''   own loader does, or shuts the cog down for command 2.
'' Part of VIRK and under its MIT licence.

CON
  _clkmode = xtal1 + pll16x
  _xinfreq = 5_000_000

  HELLO = $A5
  BEGIN = $5A
  READY = $A6
  OK = $A7
  PROGRAMMED = $A8
  VERIFIED = $A9
  BAD_FRAME = $E1
  BAD_SUM = $E2
  BAD_RAM = $E3
  BAD_PROGRAM = $E4
  BAD_VERIFY = $E5

PUB main
  bit_ticks := clkfreq / rate
  i2c_ticks := clkfreq / 1_600_000 #> 20
  coginit(0, @entry, 0)

DAT
              org       0
entry         or        outa, tx_mask           ' high before driven: the line idles high
              or        dira, tx_mask
              mov       first_bit, bit_ticks    ' from the start bit's edge to bit 0's middle
              shr       first_bit, #1
              add       first_bit, bit_ticks

sync          call      #rx_byte
              shr       acc, #24
              cmp       acc, #HELLO wz
        if_z  mov       tx_data, #READY
        if_z  call      #tx_byte
              cmp       acc, #BEGIN wz
        if_nz jmp       #sync

              call      #rx_long
              mov       command, acc
              call      #rx_long
              mov       count, acc
              mov       t, command
              sub       t, #1
              cmp       t, #3 wc                ' commands 1 to 3
        if_c  cmp       count, #0 wz
  if_c_and_nz cmp       max_longs, count wc     ' C: more than hub RAM holds
  if_c_or_z   jmp       #frame_fault

' The longs go straight into hub RAM while the next byte comes in: the work after each long fits
' in the last data bit's second half and the stop bit.
              mov       ptr, #0
              mov       sum_a, #0
              mov       sum_b, #0
              mov       left, count
:image        call      #rx_long
              wrlong    acc, ptr
              add       ptr, #4
              add       sum_a, acc
              add       sum_b, sum_a
              djnz      left, #:image
              call      #rx_long
              mov       u, acc                  ' rx_byte keeps its time in t
              call      #rx_long
              cmp       u, sum_a wz
        if_z  cmp       acc, sum_b wz
        if_nz mov       tx_data, #BAD_SUM
        if_nz jmp       #refuse

' Reads back what hub RAM holds.
              mov       ptr, #0
              mov       t, #0
              mov       u, #0
              mov       left, count
:verify       rdlong    acc, ptr
              add       ptr, #4
              add       t, acc
              add       u, t
              djnz      left, #:verify
              cmp       t, sum_a wz
        if_z  cmp       u, sum_b wz
        if_nz mov       tx_data, #BAD_RAM
        if_nz jmp       #refuse

' Hub RAM as the chip's loader leaves it: zeros above the image, the stack marks below the stack.
:clear        cmp       ptr, hub_end wc
        if_c  wrlong    zero, ptr
        if_c  add       ptr, #4
        if_c  jmp       #:clear
              rdword    ptr, #10
              sub       ptr, #8
              wrlong    stack_mark, ptr
              add       ptr, #4
              wrlong    stack_mark, ptr
              mov       tx_data, #OK
              call      #tx_byte

              cmp       command, #1 wz
        if_nz call      #program
              cmp       command, #2 wz
              cogid     t
        if_z  cogstop   t
              coginit   boot_word               ' the Spin interpreter on hub RAM, in this cog

frame_fault   mov       tx_data, #BAD_FRAME
refuse        call      #tx_byte
              jmp       #sync

' The EEPROM at P28 (SCL) and P29 (SDA): all 32 KB of hub RAM in 64-byte pages, then read back.
program       mov       ptr, #0
:page         call      #i2c_select             ' waits while the EEPROM writes the last page
              mov       left, #64
:byte         rdbyte    i2c_data, ptr
              add       ptr, #1
              call      #i2c_write
        if_c  jmp       #program_fail
              djnz      left, #:byte
              call      #i2c_stop
              cmp       ptr, hub_end wz
        if_nz jmp       #:page
              mov       ptr, #0                 ' the last page's write ends before the read
              call      #i2c_select
              call      #i2c_stop
              mov       tx_data, #PROGRAMMED
              call      #tx_byte

              mov       ptr, #0
              call      #i2c_select
              call      #i2c_start              ' a repeated start, for reading
              mov       i2c_data, #$A1
              call      #i2c_write
        if_c  jmp       #verify_fail
:read         call      #i2c_read
              rdbyte    t, ptr
              cmp       t, i2c_data wz
        if_nz jmp       #verify_fail
              add       ptr, #1
              cmp       ptr, hub_end wz
        if_nz jmp       #:read
              call      #i2c_stop
              mov       tx_data, #VERIFIED
              call      #tx_byte
program_ret   ret
program_fail  call      #i2c_stop
              mov       tx_data, #BAD_PROGRAM
              jmp       #refuse
verify_fail   call      #i2c_stop
              mov       tx_data, #BAD_VERIFY
              jmp       #refuse

' Start, the device address for writing and the address `ptr`; repeats while the EEPROM does not
' acknowledge (it is busy writing a page), for about a second at most.
i2c_select    mov       tries, max_tries
:again        call      #i2c_start
              mov       i2c_data, #$A0
              call      #i2c_write
        if_nc jmp       #:address
              call      #i2c_stop
              djnz      tries, #:again
              jmp       #program_fail
:address      mov       i2c_data, ptr
              shr       i2c_data, #8
              call      #i2c_write
              mov       i2c_data, ptr
              and       i2c_data, #$FF
              call      #i2c_write
i2c_select_ret ret

' The lines are pulled up: a line is low while driven and high while let go.
i2c_start     andn      dira, sda_mask          ' SDA, then SCL high
              call      #i2c_wait
              andn      dira, scl_mask
              call      #i2c_wait
              or        dira, sda_mask          ' SDA falls while SCL is high
              call      #i2c_wait
              or        dira, scl_mask
              call      #i2c_wait
i2c_start_ret ret

i2c_stop      or        dira, sda_mask
              call      #i2c_wait
              andn      dira, scl_mask
              call      #i2c_wait
              andn      dira, sda_mask          ' SDA rises while SCL is high
              call      #i2c_wait
i2c_stop_ret  ret

' Writes i2c_data's low byte, highest bit first; C set when the device did not acknowledge.
i2c_write     shl       i2c_data, #24
              mov       bits, #8
:bit          shl       i2c_data, #1 wc
        if_c  andn      dira, sda_mask
        if_nc or        dira, sda_mask
              call      #i2c_clock
              djnz      bits, #:bit
              andn      dira, sda_mask          ' the device's acknowledgement
              call      #i2c_wait
              andn      dira, scl_mask
              call      #i2c_wait
              test      sda_mask, ina wc
              or        dira, scl_mask
              call      #i2c_wait
i2c_write_ret ret

' Reads a byte into i2c_data; acknowledges it unless it is the last of hub RAM, so that the
' EEPROM lets SDA go for the stop.
i2c_read      andn      dira, sda_mask
              mov       bits, #8
              mov       i2c_data, #0
:bit          call      #i2c_wait
              andn      dira, scl_mask
              call      #i2c_wait
              test      sda_mask, ina wc
              rcl       i2c_data, #1
              or        dira, scl_mask
              djnz      bits, #:bit
              cmp       ptr, last_byte wz
        if_nz or        dira, sda_mask
              call      #i2c_clock
              andn      dira, sda_mask
i2c_read_ret  ret

i2c_clock     call      #i2c_wait
              andn      dira, scl_mask
              call      #i2c_wait
              or        dira, scl_mask
              call      #i2c_wait
i2c_clock_ret ret

' A quarter of the clock's period, about 400 kHz at most: the start method sets i2c_ticks.
i2c_wait      mov       t, i2c_ticks
              add       t, cnt
              waitcnt   t, #0
i2c_wait_ret  ret

' The next byte into acc's highest byte: four of them make a long, lowest byte first.
rx_byte       mov       bits, #8
              waitpeq   rx_mask, rx_mask        ' the stop bit, then the next start bit
              waitpne   rx_mask, rx_mask
              mov       t, cnt
              add       t, first_bit
:bit          waitcnt   t, bit_ticks
              test      rx_mask, ina wc
              rcr       acc, #1
              djnz      bits, #:bit
rx_byte_ret   ret

rx_long       call      #rx_byte
              call      #rx_byte
              call      #rx_byte
              call      #rx_byte
rx_long_ret   ret

tx_byte       or        tx_data, #$100          ' the stop bit
              shl       tx_data, #1             ' and the start bit
              mov       bits, #10
              mov       t, bit_ticks
              add       t, cnt
:bit          shr       tx_data, #1 wc
              muxc      outa, tx_mask
              waitcnt   t, bit_ticks
              djnz      bits, #:bit
tx_byte_ret   ret

rx_mask       long      |< 31
tx_mask       long      |< 30
scl_mask      long      |< 28
sda_mask      long      |< 29
max_longs     long      8192
hub_end       long      $8000
last_byte     long      $7FFF
zero          long      0
stack_mark    long      $FFF9FFFF
boot_word     long      ($0004 >> 2) << 18 | ($F004 >> 2) << 4
max_tries     long      20_000
i2c_ticks     long      20
bit_ticks     long      0
' VIRK writes the line rate here and finds it by the text after it.
rate          long      1_000_000
              byte      "VIRK second-stage loader", 0

' Registers.
first_bit     res       1
acc           res       1
t             res       1
u             res       1
bits          res       1
tx_data       res       1
command       res       1
count         res       1
ptr           res       1
left          res       1
sum_a         res       1
sum_b         res       1
tries         res       1
i2c_data      res       1
