; WRITE NAME: creates the file named by the command tail and writes "x" into
; it. Exits 0 when written, else with the DOS error code.
        org 100h
        mov si, 81h
.skip:  lodsb
        cmp al, ' '
        je .skip
        cmp al, 9
        je .skip
        lea dx, [si - 1]
.end:   cmp al, 13
        je .cut
        cmp al, ' '
        je .cut
        lodsb
        jmp .end
.cut:   mov byte [si - 1], 0
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc .failed
        mov bx, ax
        mov dx, x
        mov cx, 1
        mov ah, 40h
        int 21h
        jc .failed
        mov ah, 3Eh
        int 21h
        jc .failed
        mov ax, 4C00h
        int 21h
.failed:
        mov ah, 4Ch
        int 21h
x       db 'x'
