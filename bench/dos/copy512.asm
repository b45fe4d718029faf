; COPY512 copies BIG.DAT to OUT.DAT in reads and writes of 512 bytes, as
; DOS tools of its time copy. Exits 0, or 1 on any failure.
        org 100h
        mov dx, source
        mov ax, 3D00h
        int 21h
        jc .failed
        mov [in_handle], ax
        mov dx, target
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc .failed
        mov [out_handle], ax
.next:  mov bx, [in_handle]
        mov dx, buffer
        mov cx, 512
        mov ah, 3Fh
        int 21h
        jc .failed
        or ax, ax
        jz .done
        mov cx, ax
        mov bx, [out_handle]
        mov dx, buffer
        mov ah, 40h
        int 21h
        jc .failed
        cmp ax, cx
        jne .failed
        jmp .next
.done:  mov bx, [out_handle]
        mov ah, 3Eh
        int 21h
        jc .failed
        mov ax, 4C00h
        int 21h
.failed:
        mov ax, 4C01h
        int 21h
source     db 'BIG.DAT', 0
target     db 'OUT.DAT', 0
in_handle  dw 0
out_handle dw 0
buffer     times 512 db 0
