; A stand-in for a DOS archiver or scanner in the end-to-end tests. It
; appends a line NAME + its command tail to C:\RAN.TXT, so that a test sees
; which programs the batch ran and with what arguments, optionally waits
; WAIT timer ticks (18.2 a second), and ends with exit code CODE:
;
;   nasm -f bin "-DNAME='PKUNZIP'" -DCODE=1 -DWAIT=55 -o PKUNZIP.EXE fake.asm
;
; The image is a .COM program; the tests put it behind an MZ header as an
; .EXE, which is what the preflight asks of a program named .EXE.
;
; A scanner that reports a find is just CODE=4. The other defines below
; make the fake touch files as well, so that a test sees the batch's
; folders change; without them it does nothing but the above. They act
; in this order, after the line in RAN.TXT and before the wait, whatever
; CODE is; "the record line" is that same line, NAME + tail + CR LF.
;
;   define         effect
;   EXTRACT=1      an extractor: creates A.TXT and B.TXT in the current
;                  folder (the one the batch has CD'd into), each holding
;                  the record line, so a test tells which run made them
;   PACK=1         a packer that packs nothing: appends PACK + the record
;                  line to C:\SEEN.TXT, then SEEN <name.ext> + CR LF for
;                  each file in the current folder (FindFirst *.*: no
;                  folders, hidden or system files; the first MAX_FOUND),
;                  then deletes those files. Run it outside C:\, or it
;                  deletes RAN.TXT and SEEN.TXT too
;   KEEP=1         with PACK: lists the files but leaves them in place
;   MAKE=n         creates the archive: the file named by the n-th word
;                  of the tail (words are split by blanks; 1 is the
;                  first), MAKEEXT appended, holding the record line.
;                  After PACK's deletion, so it is not listed. No n-th
;                  word: no archive
;   MAKEEXT='.X'   what MAKE appends to the word; none unless given
;   EXTRACTED=...  with EXTRACT: the names to create instead of A.TXT and
;                  B.TXT, as a list of ASCIIZ strings, e.g.
;                  -DEXTRACTED='Z1.TXT',0,'Z2.TXT',0
;   FAILIF='N.X'   ends with exit code FAILCODE (1 unless given) instead
;                  of CODE when the current folder holds N.X as the
;                  program starts (before EXTRACT or PACK touch it): one
;                  packer or scanner that fails for one archive of a batch
;                  and succeeds for the others
;   FAILUNLESS=1   with FAILIF: fails when N.X is not there instead
;   MAKEDIR='D'    makes the folder D (e.g. '..\2', beside the current
;                  one) before EXTRACT, so that EXTRACTED can put a file
;                  into it ('..\2\X.TXT'): an extractor that follows an
;                  archive's member paths out of its folder
;   PLANT='P'      creates (or truncates) the file P after MAKE, and
;                  writes PLANTTEXT into it PLANTREP times (1 unless
;                  given): an extractor that honours a member path such
;                  as '..\..\THEBATCH.BAT' or a drive letter
;   PLANTTEXT=...  PLANT's bytes, e.g. '@DEL C:\IN\OTHER.ZIP',13,10
;                  (none unless given)
;   FOREVER=1      never ends, once the above is done: a hung archiver
;                  (only ending DOSBox stops it)
;
; E.g. a packer that deletes what it saw and leaves C:\OUT\DOC.ARJ from
; the command ARJ a C:\OUT\DOC *.*, and fails:
;
;   nasm -f bin "-DNAME='ARJ'" -DCODE=1 -DPACK=1 -DMAKE=2
;        "-DMAKEEXT='.ARJ'" -o ARJ.EXE fake.asm
;
; Program segment prefix, as DOS hands it over (all in one segment):
;
;   offset  size  field
;   80h     1     length of the command tail, without the CR
;   81h     127   the command tail: the text after the program name, then CR
;
; DOS's own disk transfer area is at 80h too, so FindFirst would overwrite
; the tail there: PACK sets its own (AH=1Ah). After FindFirst or FindNext:
;
;   offset  size  field
;   00h     21    DOS's state for FindNext
;   15h     1     attributes of the file found
;   16h     2     its time
;   18h     2     its date
;   1Ah     4     its size
;   1Eh     13    its name.ext, ASCIIZ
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
%ifndef EXTRACT
%define EXTRACT 0
%endif
%ifndef PACK
%define PACK 0
%endif
%ifndef KEEP
%define KEEP 0
%endif
%ifndef MAKE
%define MAKE 0
%endif
%ifndef MAKEEXT
%define MAKEEXT ''
%endif
%ifdef FAILIF
%define FAILIF_USED 1
%else
%define FAILIF_USED 0
%endif
%ifndef FAILCODE
%define FAILCODE 1
%endif
%ifndef FAILUNLESS
%define FAILUNLESS 0
%endif
%ifndef EXTRACTED
%define EXTRACTED 'A.TXT', 0, 'B.TXT', 0
%endif

TAIL_LENGTH equ 80h
TAIL_TEXT   equ 81h
TAIL_MAX    equ 127
BIOS_TICKS  equ 46Ch
DTA_SIZE    equ 43
DTA_NAME    equ 1Eh
NAME_SLOT   equ 13     ; name.ext + NUL, as in the DTA
MAX_FOUND   equ 64     ; files PACK lists and deletes at most
TAB         equ 9

OPEN_WRITE  equ 3D01h  ; open an existing file for writing
CREATE      equ 3Ch    ; create or truncate a file
MKDIR       equ 39h    ; make a folder
SEEK_END    equ 4202h  ; move the file pointer to the end
WRITE       equ 40h
CLOSE       equ 3Eh
SET_DTA     equ 1Ah
FIND_FIRST  equ 4Eh
FIND_NEXT   equ 4Fh
DELETE      equ 41h
EXIT        equ 4Ch

; Opens the ASCIIZ file at DX for appending, creating it if it is not
; there: BX is its handle. Jumps to %1 if neither works.
%macro open_append 1
  mov ax, OPEN_WRITE
  int 21h
  jnc %%opened
  mov ah, CREATE
  xor cx, cx
  int 21h
  jc %1
%%opened:
  mov bx, ax
  mov ax, SEEK_END
  xor cx, cx
  xor dx, dx
  int 21h
%endmacro

; Writes the record line to handle BX: NAME, the tail as DOS passed it,
; CR LF.
%macro write_record 0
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
  mov cx, line_end_size
  mov dx, line_end
  int 21h
%endmacro

start:
%ifdef FAILIF
  ; Whether this run fails: FindFirst for the name, with a DTA of its own
  ; (DOS's would overwrite the command tail).
  mov dx, dta
  mov ah, SET_DTA
  int 21h
  mov dx, fail_name
  xor cx, cx
  mov ah, FIND_FIRST
  int 21h
%if FAILUNLESS
  jnc .passes
%else
  jc .passes
%endif
  mov byte [exit_code], FAILCODE
.passes:
%endif

  ; Open the record, or create it on the first run.
  mov dx, record_name
  open_append recorded  ; no record: the exit code still counts
  write_record
  mov ah, CLOSE
  int 21h
recorded:

%ifdef MAKEDIR
  mov dx, made_dir
  mov ah, MKDIR
  int 21h             ; already there or refused: the extraction goes on
%endif

%if EXTRACT
extract:
  ; Each name in the list, which ends with an empty one, becomes a file
  ; with the record line in it.
  cld
  mov si, extracted_names
.file:
  cmp byte [si], 0
  je .done
  mov dx, si
  mov ah, CREATE
  xor cx, cx
  int 21h
  jc .skip
  mov bx, ax
  write_record
  mov ah, CLOSE
  int 21h
.skip:
  lodsb               ; past the name's NUL
  test al, al
  jnz .skip
  jmp .file
.done:
%endif

%if PACK
pack:
  ; First collect the names, then list and delete them: deleting while
  ; FindNext is under way might make it skip files.
  cld
  mov dx, dta
  mov ah, SET_DTA
  int 21h
  mov di, found
  mov dx, all_files
  xor cx, cx          ; normal files only
  mov ah, FIND_FIRST
.find:
  int 21h
  jc .found_all
  cmp di, found + MAX_FOUND * NAME_SLOT
  jae .found_all
  mov si, dta + DTA_NAME
  mov cx, NAME_SLOT
  rep movsb
  mov ah, FIND_NEXT
  jmp .find
.found_all:
  mov [found_end], di

  mov dx, seen_name
  open_append .listed
  mov ah, WRITE
  mov cx, pack_size
  mov dx, pack_text
  int 21h
  write_record
  mov si, found
.list:
  cmp si, [found_end]
  jae .close
  mov ah, WRITE
  mov cx, seen_size
  mov dx, seen_text
  int 21h
  mov di, si          ; the name's length: up to its NUL
  mov cx, NAME_SLOT
  xor al, al
  repne scasb
  mov cx, di
  sub cx, si
  dec cx
  mov dx, si
  mov ah, WRITE
  int 21h
  mov ah, WRITE
  mov cx, line_end_size
  mov dx, line_end
  int 21h
  add si, NAME_SLOT
  jmp .list
.close:
  mov ah, CLOSE
  int 21h
.listed:

%if KEEP == 0
  mov dx, found
.delete:
  cmp dx, [found_end]
  jae .deleted
  mov ah, DELETE
  int 21h             ; one that will not go stays; the rest still go
  add dx, NAME_SLOT
  jmp .delete
.deleted:
%endif
%endif

%if MAKE > 0
make:
  ; Copy the MAKE-th word of the tail to archive_name, MAKEEXT after it.
  cld
  mov si, TAIL_TEXT
  xor ch, ch
  mov cl, [TAIL_LENGTH]
  mov dx, MAKE        ; words still to reach, this one included
.blanks:
  jcxz .done          ; the tail has fewer words
  mov al, [si]
  cmp al, ' '
  je .blank
  cmp al, TAB
  jne .word
.blank:
  inc si
  dec cx
  jmp .blanks
.word:
  mov di, archive_name
.letter:
  mov al, [si]
  cmp al, ' '
  je .word_end
  cmp al, TAB
  je .word_end
  stosb
  inc si
  loop .letter
.word_end:
  dec dx
  jnz .blanks
  mov si, make_ext
  mov cx, make_ext_size
  rep movsb
  mov byte [di], 0

  mov dx, archive_name
  mov ah, CREATE
  xor cx, cx
  int 21h
  jc .done
  mov bx, ax
  write_record
  mov ah, CLOSE
  int 21h
.done:
%endif

%ifdef PLANT
%ifndef PLANTREP
%define PLANTREP 1
%endif
%ifndef PLANTTEXT
%define PLANTTEXT ''
%endif
plant:
  ; A file outside the extraction, written as an extractor would write a
  ; member: created anew, whatever was there.
  mov dx, plant_name
  mov ah, CREATE
  xor cx, cx
  int 21h
  jc .done
  mov bx, ax
  mov si, PLANTREP
.again:
  mov ah, WRITE
  mov cx, plant_text_size
  mov dx, plant_text
  int 21h
  dec si
  jnz .again
  mov ah, CLOSE
  int 21h
.done:
%endif

%ifdef FOREVER
  ; FOREVER=1: never ends, after all of the above: an archiver that hangs.
  ; Interrupts stay on, as in a program caught in a loop.
forever:
  sti
  jmp forever
%endif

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

%ifdef FAILIF
  mov al, [exit_code]
  mov ah, EXIT
%else
  mov ax, (EXIT << 8) | CODE
%endif
  int 21h

record_name db 'C:\RAN.TXT', 0
name_text   db NAME
name_size   equ $ - name_text
line_end    db 13, 10
line_end_size equ $ - line_end

%if EXTRACT
extracted_names db EXTRACTED, 0
%endif

%ifdef MAKEDIR
made_dir    db MAKEDIR, 0
%endif

%ifdef FAILIF
fail_name   db FAILIF, 0
exit_code   db CODE
%endif

%if PACK
seen_name   db 'C:\SEEN.TXT', 0
all_files   db '*.*', 0
pack_text   db 'PACK '
pack_size   equ $ - pack_text
seen_text   db 'SEEN '
seen_size   equ $ - seen_text
%endif

%if MAKE > 0
make_ext    db MAKEEXT
make_ext_size equ $ - make_ext
%endif

%ifdef PLANT
plant_name  db PLANT, 0
plant_text  db PLANTTEXT
plant_text_size equ $ - plant_text
%endif

; Not part of the image: the rest of the 64 KB segment DOS gives a .COM.
image_end:
absolute image_end

%if PACK
found       resb MAX_FOUND * NAME_SLOT  ; the names, NAME_SLOT bytes apart
found_end   resw 1                      ; past the last name in found
%endif
%if PACK || FAILIF_USED
dta         resb DTA_SIZE
%endif

%if MAKE > 0
archive_name resb TAIL_MAX + make_ext_size + 1
%endif
