; EXEC: runs CHILD.BAT through COMMAND.COM /C, then HELLO.COM as a child of
; its own, and exits with the child's return code plus 10 (13 for HELLO's 3).
        org 100h
        mov sp, stack_top
        mov bx, (100h + stack_top - $$ + 15) / 16  ; keep only this program's memory
        mov ah, 4Ah
        int 21h
        mov word [block + 2], tail_bat
        mov [block + 4], cs
        mov dx, comspec
        mov bx, block
        mov ax, 4B00h
        int 21h
        jc .failed
        mov word [block + 2], tail_none
        mov [block + 4], cs
        mov dx, hello
        mov bx, block
        mov ax, 4B00h
        int 21h
        jc .failed
        mov ah, 4Dh
        int 21h
        add al, 10
        mov ah, 4Ch
        int 21h
.failed:
        mov ax, 4CFEh
        int 21h
comspec   db 'C:\COMMAND.COM', 0
hello     db 'A:\HELLO.COM', 0
tail_bat  db 9, ' /C CHILD', 13
tail_none db 0, 13
block     dw 0, 0, 0, 0FFFFh, 0FFFFh, 0FFFFh, 0FFFFh
          align 2
          times 256 db 0
stack_top:
