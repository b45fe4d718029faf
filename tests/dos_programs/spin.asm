; Never ends and never calls DOS: only a signal stops it.
        org 100h
        mov ah, 09h
        mov dx, message
        int 21h
forever:
        jmp forever
message db 'Spinning', 13, 10, '$'
