; The handle calls in a row, each result printed: MD SUB, create SUB\A.TXT
; and write "abc", reopen it and seek to its end (the length), read it back,
; find it by SUB\*.TXT, rename it to B.TXT, open the old name (error 2),
; delete B.TXT, RD SUB, close a handle that is not open (error 6). Exits 0.
        org 100h
        mov dx, sub_dir
        mov ah, 39h
        int 21h
        call status                  ; "0"
        mov dx, file_a
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc fail
        mov bx, ax
        mov dx, abc
        mov cx, 3
        mov ah, 40h
        int 21h
        call count                   ; bytes written: "3"
        mov ah, 3Eh
        int 21h
        mov dx, file_a
        mov ax, 3D00h
        int 21h
        jc fail
        mov bx, ax
        xor cx, cx
        xor dx, dx
        mov ax, 4202h
        int 21h
        call count                   ; length: "3"
        xor cx, cx
        xor dx, dx
        mov ax, 4200h
        int 21h
        mov dx, buffer
        mov cx, 10
        mov ah, 3Fh
        int 21h
        call count                   ; bytes read: "3"
        mov byte [buffer + 3], '$'
        mov dx, buffer
        mov ah, 09h
        int 21h
        call newline
        mov ah, 3Eh
        int 21h
        mov dx, pattern
        xor cx, cx
        mov ah, 4Eh
        int 21h
        jc fail
        mov si, 80h + 1Eh            ; the name in the DTA at PSP:0080h
.name:  lodsb
        or al, al
        jz .named
        mov dl, al
        mov ah, 02h
        int 21h
        jmp .name
.named: call newline
        mov ah, 4Fh
        int 21h
        call status                  ; no more files: "18"
        mov dx, file_a
        mov di, file_b
        mov ah, 56h
        int 21h
        call status                  ; "0"
        mov dx, file_a
        mov ax, 3D00h
        int 21h
        call status                  ; "2"
        mov dx, file_b
        mov ah, 41h
        int 21h
        call status                  ; "0"
        mov dx, sub_dir
        mov ah, 3Ah
        int 21h
        call status                  ; "0"
        mov bx, 15
        mov ah, 3Eh
        int 21h
        call status                  ; "6"
        mov ax, 4C00h
        int 21h
fail:   mov ax, 4C01h
        int 21h

; Prints 0 for a call that succeeded, else its error code (AX).
status: pushf
        push ax
        jc .error
        xor ax, ax
.error: call decimal
        pop ax
        popf
        ret

; Prints AX, the count or position a call answered, or E and the error.
count:  pushf
        push ax
        push dx
        jnc .good
        push ax
        mov dl, 'E'
        mov ah, 02h
        int 21h
        pop ax
.good:  call decimal
        pop dx
        pop ax
        popf
        ret

%include "print.inc"

sub_dir db 'SUB', 0
file_a  db 'SUB\A.TXT', 0
file_b  db 'SUB\B.TXT', 0
pattern db 'SUB\*.TXT', 0
abc     db 'abc'
buffer  times 16 db 0
