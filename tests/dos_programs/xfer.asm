; XFER: reads and writes by handle, each answer printed on a line: the count,
; or E and the error code with the carry, then " kept" when every other
; register and the direction flag came back as they went in (else " lost").
; The carry goes into each call the other way round from its answer. In
; turn: a read of a handle that is not open (E6), a write to IN.TXT opened
; for reading (E5), a read of its 3 bytes (3), their write into a new
; OUT.TXT (3), a read at the end of IN.TXT (0). Exits 0, or 1 when a file
; cannot be opened.
        org 100h
        mov dx, in_name
        mov ax, 3D00h
        int 21h
        jc fail
        mov [in_handle], ax
        mov dx, out_name
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc fail
        mov [out_handle], ax

        mov bx, 99
        mov cx, 3
        mov dx, buffer
        mov ax, 3F00h                ; carry clear before
        call call21                  ; "E6 kept"
        mov bx, [in_handle]
        mov ax, 4000h
        call call21                  ; "E5 kept"
        mov ax, 3F01h                ; carry set before
        call call21                  ; "3 kept"
        mov bx, [out_handle]
        mov ax, 4001h
        call call21                  ; "3 kept"
        mov bx, [in_handle]
        mov ax, 3F01h
        call call21                  ; "0 kept"

        mov bx, [out_handle]
        mov ah, 3Eh
        int 21h
        jc fail
        mov ax, 4C00h
        int 21h
fail:   mov ax, 4C01h
        int 21h

; INT 21h with AH, BX, CX and DX as given, the carry from AL's low bit,
; the direction flag set and SI, DI, BP and ES holding markers; prints the
; answer and whether the rest was kept.
call21: mov [before_bx], bx
        mov [before_cx], cx
        mov [before_dx], dx
        push es
        mov si, marker_es
        mov es, [si]
        mov si, 0A5A5h
        mov di, 5A5Ah
        mov bp, 1234h
        std
        shr al, 1                    ; AL's low bit into the carry
        int 21h
        pushf
        pop word [after_flags]
        mov [after_ax], ax
        cld
        mov ax, es
        pop es
        mov byte [kept], 1
        cmp ax, [marker_es]
        jne .lost
        cmp si, 0A5A5h
        jne .lost
        cmp di, 5A5Ah
        jne .lost
        cmp bp, 1234h
        jne .lost
        cmp bx, [before_bx]
        jne .lost
        cmp cx, [before_cx]
        jne .lost
        cmp dx, [before_dx]
        jne .lost
        test word [after_flags], 0400h
        jnz .print
.lost:  mov byte [kept], 0
.print: push bx
        push cx
        push dx
        test word [after_flags], 1
        jz .count
        mov dl, 'E'
        mov ah, 02h
        int 21h
.count: mov ax, [after_ax]
        call decimal_digits
        mov dx, kept_text
        cmp byte [kept], 1
        je .say
        mov dx, lost_text
.say:   mov ah, 09h
        int 21h
        call newline
        pop dx
        pop cx
        pop bx
        ret

%include "print.inc"

in_name     db 'IN.TXT', 0
out_name    db 'OUT.TXT', 0
kept_text   db ' kept$'
lost_text   db ' lost$'
marker_es   dw 4321h
in_handle   dw 0
out_handle  dw 0
before_bx   dw 0
before_cx   dw 0
before_dx   dw 0
after_ax    dw 0
after_flags dw 0
kept        db 0
buffer      times 16 db 0
