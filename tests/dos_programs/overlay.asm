; Runs a routine, reads new code over it from a file, and runs it again,
; three times: the first read changes one byte of it, the second gives it a
; whole new body, the third a body again at the end of a long read that
; begins in the data before it. Prints the routine's four answers ("1234"
; when each run ran what was in memory then) and exits 0, or 255 when a
; file is missing.
        org 100h
        call routine                 ; "1"
        call digit
        mov dx, one_byte
        mov di, routine + 21         ; the immediate of MOV AL
        mov cx, 1
        call read_over
        call routine                 ; "2"
        call digit
        mov dx, whole
        mov di, routine
        mov cx, 32
        call read_over
        call routine                 ; "3"
        call digit
        mov dx, long_read
        mov di, pad
        mov cx, routine + 32 - pad
        call read_over
        call routine                 ; "4"
        call digit
        mov ax, 4C00h
        int 21h

; Reads CX bytes of the file named at DX to DI.
read_over:
        push cx
        mov ax, 3D00h
        int 21h
        pop cx
        jc failed
        mov bx, ax
        mov dx, di
        mov ah, 3Fh
        int 21h
        jc failed
        mov ah, 3Eh
        int 21h
        ret

digit:  mov dl, al
        add dl, '0'
        mov ah, 02h
        int 21h
        ret

failed: mov ax, 4CFFh
        int 21h

one_byte  db 'ONE.BIN', 0
whole     db 'WHOLE.BIN', 0
long_read db 'LONG.BIN', 0
        align 16
; Data that never runs, more grains of it than a word of their bits holds.
pad:    times 1024 db 0
; One block of code, its answer in its second 16 bytes.
routine:
        times 20 nop
        mov al, 1
        ret
        times 9 nop
