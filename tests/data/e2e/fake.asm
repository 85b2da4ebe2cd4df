; A stand-in for a DOS archiver or scanner in the end-to-end tests. It
; appends a line NAME + its command tail to C:\RAN.TXT, so that a test sees
; which programs the batch ran and with what arguments, optionally waits
; WAIT timer ticks (18.2 a second), and ends with exit code CODE:
;
;   nasm -f bin -DNAME='PKUNZIP' -DCODE=1 -DWAIT=55 -o PKUNZIP.EXE fake.asm
;
; The image is a .COM program. DOS runs it under a .EXE name too: it tells
; the two kinds apart by the "MZ" signature, not by the name.
;
; Program segment prefix, as DOS hands it over (all in one segment):
;
;   offset  size  field
;   80h     1     length of the command tail, without the CR
;   81h     127   the command tail: the text after the program name, then CR
;
; BIOS data area, segment 0:
;
;   offset  size  field
;   46Ch    4     timer ticks since midnight, counted by IRQ 0

cpu 8086
org 100h

%ifndef NAME
%define NAME 'FAKE'
%endif
%ifndef CODE
%define CODE 0
%endif
%ifndef WAIT
%define WAIT 0
%endif

TAIL_LENGTH equ 80h
TAIL_TEXT   equ 81h
BIOS_TICKS  equ 46Ch

OPEN_WRITE  equ 3D01h  ; open an existing file for writing
CREATE      equ 3Ch    ; create or truncate a file
SEEK_END    equ 4202h  ; move the file pointer to the end
WRITE       equ 40h
CLOSE       equ 3Eh
EXIT        equ 4Ch

start:
  ; Open the record, or create it on the first run.
  mov dx, record_name
  mov ax, OPEN_WRITE
  int 21h
  jnc .opened
  mov ah, CREATE
  xor cx, cx
  int 21h
  jc pause            ; no record: the exit code still counts
.opened:
  mov bx, ax
  mov ax, SEEK_END
  xor cx, cx
  xor dx, dx
  int 21h

  ; NAME, the tail as DOS passed it, CR LF.
  mov ah, WRITE
  mov cx, name_size
  mov dx, name_text
  int 21h
  mov ah, WRITE
  xor ch, ch
  mov cl, [TAIL_LENGTH]
  mov dx, TAIL_TEXT
  int 21h
  mov ah, WRITE
  mov cx, 2
  mov dx, line_end
  int 21h
  mov ah, CLOSE
  int 21h

pause:
%if WAIT > 0
  ; Wait by the BIOS clock, not by a loop count: DOSBox runs with
  ; cycles=max, so the speed of a loop is unknown. HLT sleeps until the
  ; next interrupt. The low word of the tick counter is enough for a short
  ; wait (one across midnight ends early).
  xor ax, ax
  mov es, ax
  mov bx, [es:BIOS_TICKS]
.again:
  sti
  hlt
  mov ax, [es:BIOS_TICKS]
  sub ax, bx
  cmp ax, WAIT
  jb .again
%endif

  mov ax, (EXIT << 8) | CODE
  int 21h

record_name db 'C:\RAN.TXT', 0
name_text   db NAME
name_size   equ $ - name_text
line_end    db 13, 10
