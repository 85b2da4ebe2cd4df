; MOVE.COM - moves a file into a directory by renaming it.
;
;   MOVE FILE DIR
;
; FILE (which may carry a drive and directories, e.g. C:\IN\DEMO.ZIP) is
; renamed into DIR (e.g. \VORLANX\ERROR, with or without a trailing
; backslash) under its own name, with DOS function 56h: on one drive this is
; a rename, nothing is copied. When DIR already holds that name, the file
; takes the first free name BASE~N.EXT (N = 1, 2, ...), BASE cut short so
; that the name stays 8.3, so an earlier file of the same name is kept too.
;
; Exit code 0 when the file was moved; 1 on any failure (wrong number of
; arguments, FILE missing or a directory, DIR missing, no free name, the
; rename refused), and the file is then left where it was.
;
;   MOVE /E FILE
;
; moves nothing: exit code 0 when FILE is there as a file, 1 when it is
; not (missing, a directory, a name with wildcards). DOS get-attributes
; looks the one name up, where a batch's IF EXIST (find-first) has DOSBox
; copy the entries of the whole folder.
;
; Built with: nasm -f bin -o MOVE.COM move.asm

        cpu     8086
        org     100h

TAIL_LEN        equ     80h             ; PSP: length of the command tail
TAIL            equ     81h             ; PSP: the command tail itself
TAIL_MAX        equ     127             ; at most this many tail bytes exist
CR              equ     0Dh
LF              equ     0Ah
ATTR_DIR        equ     10h
ATTR_VOLUME     equ     08h

section .text

start:
        cld

; --- Copy the command tail --------------------------------------------------
; The tail ends at its CR or after the count of the length byte, whichever
; comes first; a CR is put at its end so that the parser needs no count.

        mov     si, TAIL
        mov     di, tail
        mov     cl, [TAIL_LEN]
        xor     ch, ch
        cmp     cx, TAIL_MAX
        jbe     .copy
        mov     cx, TAIL_MAX
.copy:  jcxz    .copied
        lodsb
        cmp     al, CR
        je      .copied
        stosb
        loop    .copy
.copied:
        mov     al, CR
        stosb

; --- Split it into exactly two words -----------------------------------------
; Words are separated by any run of blanks and tabs.

        mov     si, tail
        mov     di, src
        call    next_word
        jc      fail_usage
        mov     di, dir
        call    next_word
        jc      fail_usage
        call    skip_blanks
        cmp     byte [si], CR           ; anything after the second word?
        jne     fail_usage

; --- MOVE /E FILE: is FILE there? --------------------------------------------

        cmp     byte [src], '/'
        jne     .move
        mov     al, [src + 1]
        or      al, 20h                 ; lower case
        cmp     al, 'e'
        jne     .move
        cmp     byte [src + 2], 0
        jne     .move
        mov     si, dir
        call    has_wildcard
        jc      .absent
        mov     dx, dir
        mov     ax, 4300h               ; get attributes
        int     21h
        jc      .absent
        test    cl, ATTR_DIR | ATTR_VOLUME
        jnz     .absent
        mov     ax, 4C00h
        int     21h
.absent:
        mov     ax, 4C01h
        int     21h
.move:

; --- FILE must be one existing file ------------------------------------------
; A name with wildcards could reach another file than the one named.

        mov     si, src
        call    has_wildcard
        jc      fail_wild
        mov     dx, src
        mov     ax, 4300h               ; get attributes
        int     21h
        jc      fail_source
        test    cl, ATTR_DIR | ATTR_VOLUME
        jnz     fail_source

; --- Split FILE's own name into BASE and EXT ---------------------------------
; The name is what follows the last backslash or drive colon. BASE keeps up
; to 8 characters, EXT up to 3 (DOS reads a longer name the same way).

        mov     si, src
        mov     bx, si                  ; bx: start of the name
.find:  lodsb
        or      al, al
        jz      .found
        cmp     al, '\'
        je      .sep
        cmp     al, ':'
        jne     .find
.sep:   mov     bx, si
        jmp     .find
.found:
        cmp     byte [bx], 0            ; FILE ends in a separator: no name
        je      fail_source
        mov     si, bx
        mov     di, base
        mov     cx, 8
        call    copy_part
        mov     [base_len], dx
.skip:  lodsb                           ; skip the rest of an overlong base
        or      al, al
        jz      .no_ext
        cmp     al, '.'
        jne     .skip
        mov     di, ext
        mov     cx, 3
        call    copy_part
        mov     [ext_len], dx
        jmp     .parts_done
.no_ext:
        mov     word [ext_len], 0
.parts_done:

; --- DIR must be an existing directory ---------------------------------------
; The root ("\", "C:\") and a bare drive ("C:", its current directory) always
; exist; any other DIR is tested without its trailing backslashes. It is
; tested before any name inside it is tried, so that a missing DIR (or one
; that is a file) is reported as such and never mistaken for a free name.

        mov     si, dir
        mov     di, check
        call    copy_z                  ; di: at the terminating 0
        mov     bx, check
        cmp     byte [check + 1], ':'   ; bx: past the drive, if any
        jne     .trim
        add     bx, 2
.trim:  cmp     di, bx
        je      .dir_ok                 ; nothing but a drive: it exists
        cmp     byte [di - 1], '\'
        jne     .test
        dec     di
        mov     byte [di], 0
        jmp     .trim
.test:  mov     dx, check
        mov     ax, 4300h
        int     21h
        jc      fail_dir
        test    cl, ATTR_DIR
        jz      fail_dir
.dir_ok:

; --- The target's directory part: DIR with one trailing backslash ------------

        mov     si, dir
        mov     di, dest
        call    copy_z
        cmp     byte [di - 1], '\'
        je      .have_sep
        cmp     byte [di - 1], ':'
        je      .have_sep
        mov     al, '\'
        stosb
.have_sep:
        mov     [dest_name], di

; --- Find the first free name ------------------------------------------------
; First BASE.EXT itself, then BASE~1.EXT, BASE~2.EXT, ... A name counts as
; taken when anything (file or directory) answers to it.

        mov     word [number], 0
.try:   call    make_name
        mov     dx, dest
        mov     ax, 4300h
        int     21h
        jc      .free
        inc     word [number]
        jnz     .try
        jmp     fail_full               ; all 65535 numbers taken
.free:

; --- Rename ------------------------------------------------------------------

        mov     dx, src                 ; ds:dx old name
        mov     di, dest                ; es:di new name (es = ds in a .COM)
        mov     ah, 56h
        int     21h
        jc      fail_rename

        mov     si, msg_moved
        call    print_z
        mov     si, src
        call    print_z
        mov     si, msg_to
        call    print_z
        mov     si, dest
        call    print_z
        mov     si, crlf
        call    print_z
        mov     ax, 4C00h
        int     21h

; --- Failures: a message, exit code 1 ----------------------------------------

fail_usage:
        mov     si, msg_usage
        jmp     fail
fail_wild:
        mov     si, msg_wild
        jmp     fail
fail_source:
        mov     si, msg_source
        call    print_z
        mov     si, src
        jmp     fail_named
fail_dir:
        mov     si, msg_dir
        call    print_z
        mov     si, dir
        jmp     fail_named
fail_full:
        mov     si, msg_full
        call    print_z
        mov     si, dir
        jmp     fail_named
fail_rename:
        mov     si, msg_rename
        call    print_z
        mov     si, src
fail_named:
        call    print_z
        mov     si, crlf
fail:   call    print_z
        mov     ax, 4C01h
        int     21h

; --- Subroutines -------------------------------------------------------------

; Skips blanks and tabs at ds:si.
skip_blanks:
        cmp     byte [si], ' '
        je      .next
        cmp     byte [si], 9
        jne     .done
.next:  inc     si
        jmp     skip_blanks
.done:  ret

; Copies the next word at ds:si to es:di as an ASCIIZ string and leaves si
; after it. Carry set when only blanks are left before the CR.
next_word:
        call    skip_blanks
        cmp     byte [si], CR
        je      .none
.copy:  lodsb
        stosb
        cmp     byte [si], ' '
        je      .end
        cmp     byte [si], 9
        je      .end
        cmp     byte [si], CR
        jne     .copy
.end:   mov     byte [di], 0
        clc
        ret
.none:  stc
        ret

; Carry set when the ASCIIZ string at ds:si holds a '*' or a '?'.
has_wildcard:
        lodsb
        or      al, al
        jz      .no
        cmp     al, '*'
        je      .yes
        cmp     al, '?'
        jne     has_wildcard
.yes:   stc
        ret
.no:    clc
        ret

; Copies characters from ds:si to es:di until a 0 or a '.' (si is left on
; it) or until cx characters are copied. dx: the number copied.
copy_part:
        xor     dx, dx
.next:  jcxz    .done
        mov     al, [si]
        or      al, al
        jz      .done
        cmp     al, '.'
        je      .done
        movsb
        inc     dx
        dec     cx
        jmp     .next
.done:  ret

; Copies the ASCIIZ string ds:si to es:di, 0 included; di is left on the 0.
copy_z:
        lodsb
        stosb
        or      al, al
        jnz     copy_z
        dec     di
        ret

; Writes candidate number [number] at [dest_name]: BASE.EXT for 0, else
; BASE cut to 8 minus the length of "~N", then "~N", then .EXT.
make_name:
        mov     di, suffix              ; suffix = "~N" (empty for 0)
        mov     ax, [number]
        or      ax, ax
        jz      .suffix_done
        mov     byte [di], '~'
        inc     di
        xor     cx, cx                  ; digits, least significant first, on the stack
        mov     bx, 10
.digit: xor     dx, dx
        div     bx
        push    dx
        inc     cx
        or      ax, ax
        jnz     .digit
.pop:   pop     ax
        add     al, '0'
        stosb
        loop    .pop
.suffix_done:
        mov     cx, di
        sub     cx, suffix
        mov     [suffix_len], cx

        mov     di, [dest_name]
        mov     si, base
        mov     cx, 8
        sub     cx, [suffix_len]        ; room left for BASE
        cmp     cx, [base_len]
        jbe     .cut
        mov     cx, [base_len]
.cut:   rep     movsb
        mov     si, suffix
        mov     cx, [suffix_len]
        rep     movsb
        mov     cx, [ext_len]
        jcxz    .end
        mov     al, '.'
        stosb
        mov     si, ext
        rep     movsb
.end:   mov     byte [di], 0
        ret

; Writes the ASCIIZ string at ds:si to standard output.
print_z:
        mov     dx, si
        xor     cx, cx
.len:   lodsb
        or      al, al
        jz      .write
        inc     cx
        jmp     .len
.write: mov     bx, 1
        mov     ah, 40h
        int     21h
        ret

section .data

msg_usage       db      'Usage: MOVE FILE DIR', CR, LF, 0
msg_wild        db      'MOVE: wildcards are not allowed', CR, LF, 0
msg_source      db      'MOVE: file not found: ', 0
msg_dir         db      'MOVE: directory not found: ', 0
msg_full        db      'MOVE: no free name in ', 0
msg_rename      db      'MOVE: cannot rename ', 0
msg_moved       db      'Moved ', 0
msg_to          db      ' to ', 0
crlf            db      CR, LF, 0

section .bss

tail            resb    TAIL_MAX + 1    ; the command tail, ended by CR
src             resb    TAIL_MAX + 1    ; FILE
dir             resb    TAIL_MAX + 1    ; DIR
check           resb    TAIL_MAX + 1    ; DIR without trailing backslashes
dest            resb    TAIL_MAX + 16   ; DIR\ and the candidate name
dest_name       resw    1               ; where the name starts in dest
base            resb    8
base_len        resw    1
ext             resb    3
ext_len         resw    1
suffix          resb    8               ; "~" and up to 5 digits
suffix_len      resw    1
number          resw    1               ; candidate number, 0 = own name
