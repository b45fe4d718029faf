; Runs CTRLC.COM I (from the current folder), which puts its own Ctrl+C
; handler at INT 23h, reads a key and ends; then reads a key itself: a
; Ctrl+C now finds DOS's own handler again, put back as the child ended.
; Exits 0 when its key is not Ctrl+C.
        org 100h
start:  mov sp, stack_top
        mov bx, 100h                 ; keep 4 KB, give the rest back
        mov ah, 4Ah
        int 21h
        mov [block + 4], cs
        mov dx, child
        mov bx, block
        mov ax, 4B00h
        int 21h
        mov ah, 01h
        int 21h
        mov ax, 4C00h
        int 21h

child   db 'CTRLC.COM', 0
block   dw 0
        dw tail, 0
        dw 0FFFFh, 0FFFFh
        dw 0FFFFh, 0FFFFh
tail    db 2, ' I', 13
        times 256 db 0
stack_top:
